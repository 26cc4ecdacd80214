#pragma once

#include "model/Records.h"
#include "platform/json/Json.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace sorvane {

// How a read of one row ended: the row, the backend's word that it holds none (a 200 with
// no rows), or no usable answer (no answer, an error status, a body that is not rows). A
// failed read says nothing about the row, so nothing may be written over it on its account.
enum class ReadOutcome { Found, Missing, Failed };

template <typename Row>
struct RowRead {
    using Outcome = ReadOutcome;
    Outcome outcome = Outcome::Failed;
    Row row; // Found only

    bool operator==(const RowRead &) const = default;
    bool found() const { return outcome == Outcome::Found; }
    bool failed() const { return outcome == Outcome::Failed; }
    static RowRead failure() { return {}; }
    static RowRead missing() { return {Outcome::Missing, Row()}; }
    static RowRead of(Row row) { return {Outcome::Found, std::move(row)}; }
};

// The listener's "users" row as read back from the backend.
struct UserRow {
    QString name;
    QString username;
    QString bio;
    qint64 streak = 0;
    std::optional<QDateTime> lastListened;
    QString avatarURL;
    // Columns that hold a value of a kind this version does not read (a number for a name,
    // text for the last listening time): their values above are the defaults, and neither
    // the device nor a push may take them for the backend's.
    QSet<QString> unreadable;

    bool operator==(const UserRow &) const = default;

    // Missing or mistyped text columns read as empty, see the .cpp for streak and date.
    static UserRow fromRow(const QJsonObject &row);
};

// The listener's "libraries" row as read back. A column that is missing, or that is not a
// JSON array's text, is absent rather than empty, so the caller keeps its own list instead
// of wiping it; an unreadable one is also named in `unreadable`. Elements of a readable
// column that do not decode (written by another version) are left out of the list and kept
// in `foreign`, as received, so that a push can give them back.
struct LibraryRow {
    std::optional<QList<Song>> recentlyPlayed;
    std::optional<QList<Playlist>> playlists;
    std::optional<QList<AlbumItem>> savedAlbums;
    std::optional<QList<ArtistItem>> followedArtists;
    QSet<QString> unreadable;
    // By column; and the songs this version cannot decode of a playlist it can, by songsKey.
    QHash<QString, QJsonArray> foreign;

    bool operator==(const LibraryRow &) const = default;

    static QString songsKey(const QString &playlistId);

    static LibraryRow fromRow(const QJsonObject &row);
};

namespace backend {

// The rows' columns, each named here once. A column this version cannot read is named in a
// row's `unreadable` and left to the backend, so a misspelt name would silently write over it.
namespace columns {

// The key of both rows.
inline constexpr QLatin1String email("email");

// A text column of the "users" row: where a row read holds it and where the profile does.
struct Text {
    QLatin1String name;
    QString UserRow::*row;
    QString UserProfile::*profile;
};
inline constexpr Text profile[] = {
    {QLatin1String("name"), &UserRow::name, &UserProfile::name},
    {QLatin1String("username"), &UserRow::username, &UserProfile::username},
    {QLatin1String("bio"), &UserRow::bio, &UserProfile::bio},
    {QLatin1String("avatar_url"), &UserRow::avatarURL, &UserProfile::avatarURL},
};
inline constexpr QLatin1String streak("streak");
inline constexpr QLatin1String lastListened("last_listened");

// A list column of the "libraries" row: JSON text holding an array of T.
template <typename T>
struct List {
    QLatin1String name;
    std::optional<QList<T>> LibraryRow::*row;
};
inline constexpr List<Song> recentlyPlayed{QLatin1String("recently_played"), &LibraryRow::recentlyPlayed};
inline constexpr List<Playlist> playlists{QLatin1String("playlists"), &LibraryRow::playlists};
inline constexpr List<AlbumItem> savedAlbums{QLatin1String("saved_albums"), &LibraryRow::savedAlbums};
inline constexpr List<ArtistItem> followedArtists{QLatin1String("followed_artists"), &LibraryRow::followedArtists};

} // namespace columns

// Calls f(column, listOf) for each list column of the "libraries" row, listOf(lists) being the
// column's list in a record that holds the four as plain lists under LibraryRow's member names
// (the listener's values, which this layer does not know).
template <typename F>
void forEachListColumn(F &&f)
{
    f(columns::recentlyPlayed, [](auto &lists) -> auto & { return lists.recentlyPlayed; });
    f(columns::playlists, [](auto &lists) -> auto & { return lists.playlists; });
    f(columns::savedAlbums, [](auto &lists) -> auto & { return lists.savedAlbums; });
    f(columns::followedArtists, [](auto &lists) -> auto & { return lists.followedArtists; });
}

// The "users" row as written: seven columns keyed by the e-mail address.
QJsonObject usersRow(const QString &email, const UserRow &profile);

// The "libraries" row as written: the e-mail plus a column of JSON text for each list `lists`
// holds. Its `foreign` elements (by column) follow the column's own records unchanged; a
// playlist's own songs that could not be decoded follow its songs.
QJsonObject librariesRow(const QString &email, const LibraryRow &lists);

// The same with all four columns.
QJsonObject librariesRow(const QString &email, const QList<Song> &recentlyPlayed, const QList<Playlist> &playlists,
                         const QList<AlbumItem> &savedAlbums, const QList<ArtistItem> &followedArtists,
                         const QHash<QString, QJsonArray> &foreign = {});

// A list column's JSON text: `array`, then `foreign` elements as they came, compact, with "/"
// escaped.
inline QString encodeColumn(QJsonArray array, const QJsonArray &foreign = {})
{
    for (const QJsonValue &element : foreign)
        array.append(element);
    return QString::fromUtf8(json::compactWithEscapedSlashes(QJsonDocument(array)));
}

// A list column as read.
template <typename T>
struct ArrayColumn {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    QList<T> items;     // the elements that decode
    QJsonArray foreign; // the elements that do not, as received
};

// Reads a list column: text holding a JSON array. Missing or null is Missing; another JSON
// type or text that is not a JSON array is Unreadable. Elements that do not decode are kept
// aside rather than spoiling the column.
template <typename T>
ArrayColumn<T> decodeArrayColumn(const QJsonObject &row, const QString &column)
{
    ArrayColumn<T> out;
    const QJsonValue value = row.value(column);
    if (value.isUndefined() || value.isNull())
        return out;
    out.state = ArrayColumn<T>::State::Unreadable;
    if (!value.isString())
        return out;
    const auto doc = json::parse(value.toString().toUtf8());
    if (!doc || !doc->isArray())
        return out;
    out.state = ArrayColumn<T>::State::Read;
    const QJsonArray array = doc->array();
    out.items.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (auto item = T::fromJson(element))
            out.items.append(std::move(*item));
        else
            out.foreign.append(element);
    }
    return out;
}

// "+7", "-12", "42": an optional sign and one or more ASCII digits within 64 bits.
std::optional<qint64> parseDecimalInteger(const QString &text);

// The storage object name of a listener's avatar: a readable prefix (every code point other
// than a-z and 0-9 becomes "_"), then "-" and the first 8 hex digits of the SHA-256 of the
// exact address, so that addresses with the same prefix ("a.b@x", "a_b@x") never share a picture.
QString avatarObjectName(const QString &email);

} // namespace backend
} // namespace sorvane
