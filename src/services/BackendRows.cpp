#include "services/BackendRows.h"

#include <QCryptographicHash>

#include <cmath>
#include <limits>

namespace sorvane {

UserRow UserRow::fromRow(const QJsonObject &row)
{
    auto text = [&row](const char *key) {
        const QJsonValue v = row.value(QLatin1String(key));
        return v.isString() ? v.toString() : QString();
    };
    UserRow out;
    out.name = text("name");
    out.username = text("username");
    out.bio = text("bio");
    out.avatarURL = text("avatar_url");

    // A whole JSON number is taken as is; otherwise the column may hold the count as text.
    const QJsonValue streak = row.value("streak");
    if (auto whole = json::wholeNumber(streak))
        out.streak = *whole;
    else
        out.streak = backend::parseDecimalInteger(streak.isString() ? streak.toString() : QStringLiteral("0")).value_or(0);

    const QJsonValue last = row.value("last_listened");
    if (last.isDouble()) {
        const double seconds = last.toDouble();
        // Beyond this the moment is no real listening day and would overflow the conversion.
        constexpr double maxSeconds = 1e11;
        if (std::isfinite(seconds) && seconds > 0 && seconds < maxSeconds)
            out.lastListened = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
    }
    return out;
}

LibraryRow LibraryRow::fromRow(const QJsonObject &row)
{
    LibraryRow out;
    out.recentlyPlayed = backend::decodeArrayColumn<Song>(row, "recently_played");
    out.playlists = backend::decodeArrayColumn<Playlist>(row, "playlists");
    out.savedAlbums = backend::decodeArrayColumn<AlbumItem>(row, "saved_albums");
    out.followedArtists = backend::decodeArrayColumn<ArtistItem>(row, "followed_artists");
    return out;
}

namespace backend {

QJsonObject usersRow(const QString &email, const UserRow &profile)
{
    // Seconds with their fraction when there is a day; the whole number 0 when there is none.
    const QJsonValue lastListened = profile.lastListened
        ? QJsonValue(double(profile.lastListened->toMSecsSinceEpoch()) / 1000.0)
        : QJsonValue(qint64(0));
    return QJsonObject{
        {"email", email},
        {"name", profile.name},
        {"username", profile.username},
        {"bio", profile.bio},
        {"streak", profile.streak},
        {"last_listened", lastListened},
        {"avatar_url", profile.avatarURL},
    };
}

QJsonObject librariesRow(const QString &email, const QList<Song> &recentlyPlayed, const QList<Playlist> &playlists,
                         const QList<AlbumItem> &savedAlbums, const QList<ArtistItem> &followedArtists)
{
    return QJsonObject{
        {"email", email},
        {"recently_played", encodeListColumn(recentlyPlayed)},
        {"playlists", encodeListColumn(playlists)},
        {"saved_albums", encodeListColumn(savedAlbums)},
        {"followed_artists", encodeListColumn(followedArtists)},
    };
}

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate toward the sign so that the most negative value fits too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c.unicode() - '0';
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

QString avatarObjectName(const QString &email)
{
    QString prefix;
    for (char32_t codePoint : email.toUcs4()) {
        const bool keep = (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= '0' && codePoint <= '9');
        prefix += keep ? QChar(char16_t(codePoint)) : QChar('_');
    }
    const QByteArray digest = QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256).toHex();
    return prefix + '-' + QString::fromLatin1(digest.left(8)) + QStringLiteral(".jpg");
}

} // namespace backend
} // namespace sorvane
