#pragma once

#include "model/Records.h"
#include "platform/json/Json.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sorvane {

// The listener's "users" row as read back from the backend.
struct UserRow {
    QString name;
    QString username;
    QString bio;
    qint64 streak = 0;
    std::optional<QDateTime> lastListened;
    QString avatarURL;

    bool operator==(const UserRow &) const = default;

    // Missing or mistyped text columns read as empty, see the .cpp for streak and date.
    static UserRow fromRow(const QJsonObject &row);
};

// The listener's "libraries" row as read back. A column that is missing or cannot be decoded
// is absent rather than empty, so the caller keeps its own list instead of wiping it.
struct LibraryRow {
    std::optional<QList<Song>> recentlyPlayed;
    std::optional<QList<Playlist>> playlists;
    std::optional<QList<AlbumItem>> savedAlbums;
    std::optional<QList<ArtistItem>> followedArtists;

    bool operator==(const LibraryRow &) const = default;

    static LibraryRow fromRow(const QJsonObject &row);
};

namespace backend {

// The "users" row as written: seven columns keyed by the e-mail address.
QJsonObject usersRow(const QString &email, const UserRow &profile);

// The "libraries" row as written: the e-mail plus four columns of JSON text.
QJsonObject librariesRow(const QString &email, const QList<Song> &recentlyPlayed, const QList<Playlist> &playlists,
                         const QList<AlbumItem> &savedAlbums, const QList<ArtistItem> &followedArtists);

// A list column's JSON text: the records' coded forms, compact, with "/" escaped.
template <typename T>
QString encodeListColumn(const QList<T> &items)
{
    return QString::fromUtf8(json::compactWithEscapedSlashes(QJsonDocument(toJsonArray(items))));
}

// Reads a list column: text holding a JSON array whose every element decodes. Anything else
// (missing, null, another JSON type, invalid JSON, one bad element) is absent.
template <typename T>
std::optional<QList<T>> decodeArrayColumn(const QJsonObject &row, const QString &column)
{
    const QJsonValue value = row.value(column);
    if (!value.isString())
        return std::nullopt;
    const auto doc = json::parse(value.toString().toUtf8());
    if (!doc || !doc->isArray())
        return std::nullopt;
    return fromJsonArray<T>(doc->array());
}

// "+7", "-12", "42": an optional sign and one or more ASCII digits within 64 bits.
std::optional<qint64> parseDecimalInteger(const QString &text);

// The storage object name of a listener's avatar: a readable prefix (every code point other
// than a-z and 0-9 becomes "_"), then "-" and the first 8 hex digits of the SHA-256 of the
// exact address, so that addresses with the same prefix ("a.b@x", "a_b@x") never share a picture.
QString avatarObjectName(const QString &email);

} // namespace backend
} // namespace sorvane
