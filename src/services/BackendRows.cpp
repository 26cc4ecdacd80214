#include "services/BackendRows.h"

#include <QCryptographicHash>

#include <cmath>
#include <limits>

namespace sorvane {

UserRow UserRow::fromRow(const QJsonObject &row)
{
    UserRow out;
    // Missing and null are the column's default; any other kind of value is one this
    // version cannot read.
    auto absent = [](const QJsonValue &v) { return v.isUndefined() || v.isNull(); };
    for (const backend::columns::Text &column : backend::columns::profile) {
        const QJsonValue v = row.value(column.name);
        if (v.isString())
            out.*column.row = v.toString();
        else if (!absent(v))
            out.unreadable.insert(column.name);
    }

    // A whole JSON number is taken as is; otherwise the column may hold the count as text.
    const QJsonValue streak = row.value(backend::columns::streak);
    if (auto whole = json::wholeNumber(streak)) {
        out.streak = *whole;
    } else {
        const auto parsed = backend::parseDecimalInteger(streak.isString() ? streak.toString() : QStringLiteral("0"));
        out.streak = parsed.value_or(0);
        if (!parsed || (!streak.isString() && !absent(streak)))
            out.unreadable.insert(backend::columns::streak);
    }

    const QJsonValue last = row.value(backend::columns::lastListened);
    if (last.isDouble()) {
        const double seconds = last.toDouble();
        // Beyond this the moment is no real listening day and would overflow the conversion.
        constexpr double maxSeconds = 1e11;
        if (std::isfinite(seconds) && seconds > 0 && seconds < maxSeconds)
            out.lastListened = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
    } else if (!absent(last)) {
        out.unreadable.insert(backend::columns::lastListened);
    }
    // The streak counts days up to the last one: one is no use without the other.
    if (out.unreadable.contains(backend::columns::streak) || out.unreadable.contains(backend::columns::lastListened))
        out.unreadable += QSet<QString>{backend::columns::streak, backend::columns::lastListened};
    return out;
}

namespace {

template <typename T>
std::optional<QList<T>> readColumn(const QJsonObject &row, const QString &column, LibraryRow &out)
{
    backend::ArrayColumn<T> read = backend::decodeArrayColumn<T>(row, column);
    using State = typename backend::ArrayColumn<T>::State;
    if (read.state == State::Unreadable)
        out.unreadable.insert(column);
    if (read.state != State::Read)
        return std::nullopt;
    if (!read.foreign.isEmpty())
        out.foreign.insert(column, read.foreign);
    return std::move(read.items);
}

// A list column's elements as written; a playlist's songs that could not be decoded go back
// after its own.
template <typename T>
QJsonArray columnArray(const QList<T> &items, const QHash<QString, QJsonArray> &)
{
    return toJsonArray(items);
}

QJsonArray columnArray(const QList<Playlist> &playlists, const QHash<QString, QJsonArray> &foreign)
{
    QJsonArray playlistArray = toJsonArray(playlists);
    for (qsizetype i = 0; i < playlistArray.size(); ++i) {
        const auto songs = foreign.constFind(LibraryRow::songsKey(playlists[i].idText()));
        if (songs == foreign.cend())
            continue;
        QJsonObject p = playlistArray[i].toObject();
        QJsonArray all = p.value(QLatin1String("songs")).toArray();
        for (const QJsonValue &song : *songs)
            all.append(song);
        p.insert(QLatin1String("songs"), all);
        playlistArray[i] = p;
    }
    return playlistArray;
}

// A playlist another version wrote with songs this one cannot decode: the playlist with the
// songs that decode, the others kept as received. Absent when the playlist itself is not one.
std::optional<Playlist> salvagePlaylist(const QJsonValue &element, QJsonArray &unreadableSongs)
{
    const QJsonObject o = element.toObject();
    const QJsonValue songs = o.value(QLatin1String("songs"));
    QJsonObject shell = o;
    shell.insert(QLatin1String("songs"), QJsonArray());
    std::optional<Playlist> playlist = songs.isArray() ? Playlist::fromJson(shell) : std::nullopt;
    if (!playlist)
        return std::nullopt;
    for (const QJsonValue &song : songs.toArray()) {
        if (auto decoded = Song::fromJson(song))
            playlist->songs.append(std::move(*decoded));
        else
            unreadableSongs.append(song);
    }
    return playlist;
}

} // namespace

QString LibraryRow::songsKey(const QString &playlistId)
{
    return backend::columns::playlists.name + QLatin1Char('/') + playlistId;
}

LibraryRow LibraryRow::fromRow(const QJsonObject &row)
{
    LibraryRow out;
    backend::forEachListColumn([&]<typename T>(const backend::columns::List<T> &column, auto) {
        out.*column.row = readColumn<T>(row, column.name, out);
    });
    // A playlist one of whose songs another version wrote is still the listener's playlist:
    // the songs that decode are used, in its place, the others go back inside it.
    const QString playlistsColumn = backend::columns::playlists.name;
    if (out.playlists && out.foreign.contains(playlistsColumn)) {
        QJsonArray stillForeign;
        QList<Playlist> inOrder;
        const auto doc = json::parse(row.value(playlistsColumn).toString().toUtf8());
        for (const QJsonValue &element : doc->array()) {
            QJsonArray unreadableSongs;
            if (std::optional<Playlist> playlist = Playlist::fromJson(element)) {
                inOrder.append(std::move(*playlist));
            } else if (std::optional<Playlist> salvaged = salvagePlaylist(element, unreadableSongs)) {
                out.foreign.insert(songsKey(salvaged->idText()), unreadableSongs);
                inOrder.append(std::move(*salvaged));
            } else {
                stillForeign.append(element);
            }
        }
        out.playlists = std::move(inOrder);
        if (stillForeign.isEmpty())
            out.foreign.remove(playlistsColumn);
        else
            out.foreign.insert(playlistsColumn, stillForeign);
    }
    return out;
}

namespace backend {

QJsonObject usersRow(const QString &email, const UserRow &profile)
{
    // Seconds with their fraction when there is a day; the whole number 0 when there is none.
    const QJsonValue lastListened = profile.lastListened
        ? QJsonValue(double(profile.lastListened->toMSecsSinceEpoch()) / 1000.0)
        : QJsonValue(qint64(0));
    QJsonObject out{
        {columns::email, email},
        {columns::streak, profile.streak},
        {columns::lastListened, lastListened},
    };
    for (const columns::Text &column : columns::profile)
        out.insert(column.name, profile.*column.row);
    return out;
}

QJsonObject librariesRow(const QString &email, const LibraryRow &lists)
{
    QJsonObject out{{columns::email, email}};
    forEachListColumn([&]<typename T>(const columns::List<T> &column, auto) {
        if (const std::optional<QList<T>> &items = lists.*column.row)
            out.insert(column.name, encodeColumn(columnArray(*items, lists.foreign), lists.foreign.value(column.name)));
    });
    return out;
}

QJsonObject librariesRow(const QString &email, const QList<Song> &recentlyPlayed, const QList<Playlist> &playlists,
                         const QList<AlbumItem> &savedAlbums, const QList<ArtistItem> &followedArtists,
                         const QHash<QString, QJsonArray> &foreign)
{
    return librariesRow(email, LibraryRow{recentlyPlayed, playlists, savedAlbums, followedArtists, {}, foreign});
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
