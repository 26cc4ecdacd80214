#pragma once

#include "model/Records.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace sorvane {

// Client of the catalogue search service, plus the chart feed of most-played albums and the
// artist-metadata filter that narrows an artist's albums to studio albums.
//
// Every operation is asynchronous: the completion runs later on the owner's thread, and never
// runs once the owner is gone. Nothing fails loudly: any transport or decoding failure gives an
// empty list (no song, no title set). Status codes are not looked at; a body that decodes is used.
// The operations a screen loads from also have a `...Fetched` form that says beside the (then
// empty) result that the service could not be reached or read.
namespace ITunesAPI {

template <typename T>
using Done = std::function<void(T)>;

// A result that also says whether the catalogue failed (no answer, or a body that does not
// decode), for screens that tell "nothing found" from "could not ask". `value` is then empty.
template <typename T>
struct Fetched {
    T value;
    bool failed = false;
};

// ---- Catalogue answers ---------------------------------------------------------------------

// One result of the catalogue. Every key is optional; a present key of another JSON type makes
// the whole answer unreadable.
struct Item {
    std::optional<QString> wrapperType;
    std::optional<QString> kind;
    std::optional<qint64> trackId;
    std::optional<qint64> collectionId;
    std::optional<qint64> artistId;
    std::optional<QString> trackName;
    std::optional<QString> collectionName;
    std::optional<QString> artistName;
    std::optional<QString> artworkUrl100;
    std::optional<qint64> trackTimeMillis;
    std::optional<QString> primaryGenreName;
    std::optional<QString> releaseDate;
    std::optional<qint64> trackCount;
};

// The `results` of a catalogue answer, in the service's order; nothing when the body does not
// decode (not JSON, no `results`, a wrong type anywhere).
std::optional<QList<Item>> decodeSearchResponse(const QByteArray &body);

// Each needs its identifying keys (track: trackId, trackName, artistName; album: collectionId,
// collectionName, artistName; artist: artistId, artistName) and gives nothing without them.
std::optional<Song> songFromItem(const Item &item);
std::optional<AlbumItem> albumFromItem(const Item &item);
std::optional<ArtistItem> artistFromItem(const Item &item);

// Every mappable song of an answer, in order (what a song search returns).
QList<Song> songsFrom(const QList<Item> &items);

// The large artwork address: "100x100bb" becomes "600x600bb"; text that is not an absolute
// address gives none.
std::optional<QUrl> artworkURL(const std::optional<QString> &artworkUrl100);

// The first four characters of a release date, the whole text when shorter.
QString yearOf(const std::optional<QString> &releaseDate);

// Comparison key of a title: lower-cased, edition and format markers removed, cut before the
// first " (", " [" and " - ". Never shown.
QString normalizedTitle(const QString &title);

// ---- Catalogue operations ------------------------------------------------------------------
// A negative limit counts as 0. `owner` must not be null.

void searchSongs(const QString &term, int limit, const QObject *owner, Done<QList<Song>> done);
void searchAlbums(const QString &term, int limit, const QObject *owner, Done<QList<AlbumItem>> done);
// Asks for twice the limit, keeps the first artist of each name (case and outer blanks ignored).
void searchArtists(const QString &term, int limit, const QObject *owner, Done<QList<ArtistItem>> done);
// The same three searches, telling a failure apart from an empty answer.
void searchSongsFetched(const QString &term, int limit, const QObject *owner, Done<Fetched<QList<Song>>> done);
void searchAlbumsFetched(const QString &term, int limit, const QObject *owner, Done<Fetched<QList<AlbumItem>>> done);
void searchArtistsFetched(const QString &term, int limit, const QObject *owner, Done<Fetched<QList<ArtistItem>>> done);
// The first song of the answer, or none.
void lookupSong(const QString &trackId, const QObject *owner, Done<std::optional<Song>> done);
void albumTracks(qint64 collectionId, const QObject *owner, Done<QList<Song>> done);
void albumTracksFetched(qint64 collectionId, const QObject *owner, Done<Fetched<QList<Song>>> done);
// Asks for twice the limit; one song per normalised title.
void artistTopSongs(qint64 artistId, int limit, const QObject *owner, Done<QList<Song>> done);
void artistTopSongsFetched(qint64 artistId, int limit, const QObject *owner, Done<Fetched<QList<Song>>> done);
// One album per normalised title. With a name (even an empty one) the albums are narrowed to the
// artist's studio albums when that set matches any of them; otherwise all are kept. Only the
// catalogue's failure counts as one: without the studio-album titles every album is kept.
void artistAlbums(qint64 artistId, const std::optional<QString> &artistName, int limit, const QObject *owner,
                  Done<QList<AlbumItem>> done);
void artistAlbumsFetched(qint64 artistId, const std::optional<QString> &artistName, int limit, const QObject *owner,
                         Done<Fetched<QList<AlbumItem>>> done);

// ---- Chart feed ----------------------------------------------------------------------------

struct RSSItem {
    QString id;            // the album's catalogue id in decimal
    QString name;
    QString artistName;
    QString artworkUrl100;
    std::optional<QString> releaseDate;
};

// `feed.results`; nothing when any required key is missing or any value has the wrong type.
std::optional<QList<RSSItem>> decodeChartResponse(const QByteArray &body);

// id read as a signed decimal (0 when it does not read), no track count, no artist id.
AlbumItem albumFromChartItem(const RSSItem &item);

// The `count` most-played albums, one per feed entry, in feed order.
void topAlbums(int count, const QObject *owner, Done<QList<AlbumItem>> done);
// The same; failed when the feed gave no answer or one that does not decode.
void topAlbumsFetched(int count, const QObject *owner, Done<Fetched<QList<AlbumItem>>> done);

// ---- Studio-album filter -------------------------------------------------------------------

// Lower-cased, trimmed titles of an artist's album release groups.
using TitleSet = QSet<QString>;

// Sent with every artist-metadata request; that service asks clients to identify themselves.
extern const QByteArray musicBrainzUserAgent;

// The first matching artist's album titles; no set on any failure or when no artist matches.
void studioAlbumTitles(const QString &artistName, const QObject *owner, Done<std::optional<TitleSet>> done);

// The albums whose plain or normalised title is in the set, one per normalised title; when none
// passes (or there is no set), every album, one per normalised title. Catalogue order is kept.
QList<AlbumItem> selectAlbums(const QList<AlbumItem> &albums, const std::optional<TitleSet> &titles);

} // namespace ITunesAPI
} // namespace sorvane
