/*
 * Converts the catalogue records (songs, albums, artists, playlists) to and from JSON, and gives
 * them hashes and a name's initials. Each fromJson reads every field through one json::Reader and
 * checks its ok flag once at the end, returning nullopt if anything failed. Optional fields are
 * left out when writing and read back as absent. A playlist's song list is decoded in parallel
 * slices, and any bad song rejects the whole playlist.
 */
#include "model/Records.h"

#include "platform/json/Json.h"

#include <QHashFunctions>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace sorvane {
namespace {

// A missing key gives nullopt without touching r.ok. A present value that QUrl rejects in strict
// mode, or an empty string, clears r.ok so the record fails. An empty string counts as a failure
// even though QUrl accepts it as valid.
std::optional<QUrl> readUrl(json::Reader &r, const QString &key)
{
    auto text = r.string(key);
    if (!text)
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || text->isEmpty()) {
        r.ok = false;
        return std::nullopt;
    }
    return url;
}

// Written fully percent-encoded, so the stored text reparses under StrictMode in readUrl.
QString urlText(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

} // namespace

QJsonObject Song::toJson() const
{
    QJsonObject o{{"id", id}, {"title", title}, {"artist", artist}, {"album", album},
                  {"duration", duration}, {"genre", genre}};
    if (artworkURL)
        o.insert("artworkURL", urlText(*artworkURL));
    if (artistId)
        o.insert("artistId", *artistId);
    if (collectionId)
        o.insert("collectionId", *collectionId);
    return o;
}

std::optional<Song> Song::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    json::Reader r{obj};
    Song s;
    s.id = r.requiredString("id");
    s.title = r.requiredString("title");
    s.artist = r.requiredString("artist");
    s.album = r.requiredString("album");
    s.artworkURL = readUrl(r, "artworkURL");
    s.duration = r.requiredInteger("duration");
    s.genre = r.requiredString("genre");
    s.artistId = r.integer("artistId");
    s.collectionId = r.integer("collectionId");
    if (!r.ok)
        return std::nullopt;
    return s;
}

QJsonObject AlbumItem::toJson() const
{
    QJsonObject o{{"id", id}, {"title", title}, {"artist", artist}, {"year", year}, {"trackCount", trackCount}};
    if (artworkURL)
        o.insert("artworkURL", urlText(*artworkURL));
    if (artistId)
        o.insert("artistId", *artistId);
    return o;
}

std::optional<AlbumItem> AlbumItem::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    json::Reader r{obj};
    AlbumItem a;
    a.id = r.requiredInteger("id");
    a.title = r.requiredString("title");
    a.artist = r.requiredString("artist");
    a.artworkURL = readUrl(r, "artworkURL");
    a.year = r.requiredString("year");
    a.trackCount = r.requiredInteger("trackCount");
    a.artistId = r.integer("artistId");
    if (!r.ok)
        return std::nullopt;
    return a;
}

QJsonObject ArtistItem::toJson() const
{
    return QJsonObject{{"id", id}, {"name", name}, {"genre", genre}};
}

std::optional<ArtistItem> ArtistItem::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    json::Reader r{obj};
    ArtistItem a;
    a.id = r.requiredInteger("id");
    a.name = r.requiredString("name");
    a.genre = r.requiredString("genre");
    if (!r.ok)
        return std::nullopt;
    return a;
}

// Uppercase and without braces: the 36-character form that Playlist::fromJson accepts.
QString Playlist::idText() const
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Durations are summed as qint64 and floored to whole minutes. For example, 125 s gives "2 min"
// and 3599 s gives "59 min". From 3600 s the hour form applies: 3600 gives "1 hr 0 min" and 5430
// gives "1 hr 30 min" (90 minutes, 90 % 60 = 30).
QString Playlist::summaryLine() const
{
    qint64 total = 0;
    for (const Song &s : songs)
        total += s.duration;
    const QString head = QStringLiteral("Playlist \u00B7 %1 songs \u00B7 ").arg(songs.size());
    if (total <= 3599)
        return head + QStringLiteral("%1 min").arg(total / 60);
    return head + QStringLiteral("%1 hr %2 min").arg(total / 3600).arg((total / 60) % 60);
}

QJsonObject Playlist::toJson() const
{
    return QJsonObject{{"id", idText()}, {"name", name}, {"songs", toJsonArray(songs)}, {"isLikedSongs", isLikedSongs}};
}

namespace {

// A list as long as a whole library decodes in slices on the thread pool, the calling thread
// taking the first: the same list, in the same order, as one pass, in a fraction of the time.
std::optional<QList<Song>> songsFromJson(const QJsonArray &songs)
{
    // Each slice reads its own (shared, never written) copy of the array.
    const auto slice = [](const QJsonArray &array, qsizetype from, qsizetype to) -> std::optional<QList<Song>> {
        QList<Song> out;
        out.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            auto song = Song::fromJson(array.at(i));
            if (!song)
                return std::nullopt;
            out.append(std::move(*song));
        }
        return out;
    };
    constexpr qsizetype kSlice = 2000;
    const qsizetype n = songs.size();
    // The slice count is one per 2000 songs, rounded up and capped by the thread count; slices are
    // then evened out. For example, 5000 songs with 8 threads gives 3 slices of 1667: 0–1667 here,
    // then 1667–3334 and 3334–5000 on the pool. With 0 songs, slices is 0 and an empty list comes
    // back.
    const qsizetype slices = std::min<qsizetype>((n + kSlice - 1) / kSlice, QThread::idealThreadCount());
    if (slices <= 1)
        return slice(songs, 0, n);
    const qsizetype per = (n + slices - 1) / slices;
    QList<QFuture<std::optional<QList<Song>>>> rest;
    for (qsizetype k = 1; k < slices; ++k)
        rest.append(QtConcurrent::run(slice, songs, k * per, std::min(n, (k + 1) * per)));
    // The caller's own slice runs while the others are in flight, and the result is then grown to
    // hold all n songs.
    std::optional<QList<Song>> all = slice(songs, 0, per);
    if (all)
        all->reserve(n);
    // Futures are taken in slice order, so the songs keep their array order. After a failure the
    // loop still takes every remaining result, so no worker is left running.
    for (QFuture<std::optional<QList<Song>>> &future : rest) {
        std::optional<QList<Song>> part = future.takeResult(); // every slice is waited for
        if (all && part)
            all->append(std::move(*part));
        else
            all.reset();
    }
    return all;
}

} // namespace

// The header fields and the id are checked before any songs are decoded, so a bad header never
// pays for a large list.
std::optional<Playlist> Playlist::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    json::Reader r{obj};
    Playlist p;
    const QString idText = r.requiredString("id");
    p.name = r.requiredString("name");
    const QJsonArray songs = r.requiredArray("songs");
    p.isLikedSongs = r.requiredBool("isLikedSongs");
    if (!r.ok)
        return std::nullopt;
    // Only the plain 8-4-4-4-12 form, either case.
    if (idText.size() != 36)
        return std::nullopt;
    // fromString gives a null id for text it cannot parse; the next check turns that into a
    // rejection.
    p.id = QUuid::fromString(idText);
    if (p.id.isNull() && idText != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    auto list = songsFromJson(songs);
    if (!list)
        return std::nullopt;
    p.songs = std::move(*list);
    return p;
}

// Takes the first grapheme of at most the first two space-separated words and uppercases them, so
// "ada lovelace byron" gives "AL". Grapheme boundaries keep a base letter and its combining marks
// together. Only the space character splits words, and runs of spaces produce no empty pieces.
QString initials(const QString &name)
{
    const QStringList pieces = name.split(QChar(u' '), Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i) {
        const QString &piece = pieces.at(i);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
        const qsizetype end = finder.toNextBoundary();
        out += piece.left(end > 0 ? end : piece.size());
    }
    return out.toUpper();
}

namespace {
// The presence flag is hashed too, so an absent value and a present one hash differently.
size_t hashOptional(const std::optional<qint64> &v, size_t seed)
{
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}
size_t hashOptional(const std::optional<QUrl> &v, size_t seed)
{
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}
} // namespace

// Every field is chained in declaration order, with each optional field going through
// hashOptional.
size_t qHash(const Song &s, size_t seed)
{
    size_t h = qHashMulti(seed, s.id, s.title, s.artist, s.album);
    h = hashOptional(s.artworkURL, h);
    h = qHashMulti(h, s.duration, s.genre);
    h = hashOptional(s.artistId, h);
    return hashOptional(s.collectionId, h);
}

size_t qHash(const AlbumItem &a, size_t seed)
{
    size_t h = qHashMulti(seed, a.id, a.title, a.artist);
    h = hashOptional(a.artworkURL, h);
    h = qHashMulti(h, a.year, a.trackCount);
    return hashOptional(a.artistId, h);
}

size_t qHash(const ArtistItem &a, size_t seed) { return qHashMulti(seed, a.id, a.name, a.genre); }

// Songs are folded in list order, so the same songs in another order hash differently. The count
// and the liked flag are mixed in last.
size_t qHash(const Playlist &p, size_t seed)
{
    size_t h = qHashMulti(seed, p.id, p.name);
    for (const Song &s : p.songs)
        h = qHash(s, h);
    return qHashMulti(h, p.songs.size(), p.isLikedSongs);
}

size_t qHash(const Mix &m, size_t seed) { return qHashMulti(seed, m.title, m.subtitle, m.searchTerm, m.numeral); }

} // namespace sorvane
