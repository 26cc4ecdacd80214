#pragma once

#include "model/Records.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace sorvane {

class AppState;
class PlayerController;

// The rules the browse screens draw and act by, free of any view so they can be tested.
namespace BrowseRules {

// ---- Home ----

// "Good morning" (5–11), "Good afternoon" (12–17), "Good evening" (18–22), "Still up?" otherwise.
QString greeting(int hour);
// "Tuesday · March 4" in the given locale.
QString dateLine(const QDate &date, const QLocale &locale);
// The avatar disc's letter: the name's first character upper-cased, "•" for an empty name.
QString avatarLetter(const QString &name);
// The first genre, "Jazz" without any.
QString becauseSeed(const QStringList &genres);
// The jump-back-in search used while nothing has been played: the second genre, else "indie".
QString fallbackTerm(const QStringList &genres);
// One to four generated mixes from the genres and the recently played songs (newest first).
QList<Mix> homeMixes(const QStringList &genres, const QList<Song> &recentlyPlayed);

// ---- Detail screens ----

// "12 songs · 47 min"; empty for no tracks.
QString albumSummary(const QList<Song> &tracks);
// "Album · Artist · 2019", the year left out when empty.
QString albumSubtitle(const AlbumItem &album);
// The mix's own subtitle while nothing is found, else "Playlist · N songs".
QString mixSubtitle(const Mix &mix, qsizetype trackCount);
// The artist screen's line under the name: the genre, "Artist" when it is empty.
QString artistGenreLine(const ArtistItem &artist);

// Placeholder tint keys, shared by every screen that shows the thing.
QString albumKey(qint64 albumId);
QString artistKey(qint64 artistId);
QString mixKey(const Mix &mix);
QString playlistKey(const QUuid &playlistId);

// The playlist with this id in stored order, else an unstored placeholder named "Playlist".
Playlist lookUpPlaylist(const QList<Playlist> &playlists, const QUuid &id);

// ---- Search ----

// The query without leading and trailing spaces (category Zs) and tabs; line breaks stay.
QString trimmedQuery(const QString &query);
// Playlists in stored order whose name contains the term, letter case ignored.
QList<Playlist> matchingPlaylists(const QList<Playlist> &playlists, const QString &term);

struct BrowseGenre {
    QString name;
    QColor tile;
    QColor glyph;
};
// The eight browse tiles, in display order; fixed colours, whatever the theme.
const QList<BrowseGenre> &browseGenres();

// ---- Radio ----

struct StationColors {
    QColor background;
    QColor accent;
};
const QList<StationColors> &radioStationPalette();
const QStringList &radioDefaultGenres();
// The chosen genres, then the defaults not already there (exact text); at most 8 when 9 or more.
QStringList radioStations(const QStringList &genres);

// ---- Playback from lists ----

// A random index below `size`, from the system's generator unless a test installs another.
using RandomIndex = std::function<qsizetype(qsizetype size)>;
void setRandomSource(RandomIndex source);
qsizetype randomIndex(qsizetype size);
// A uniformly random permutation (Fisher–Yates over randomIndex).
template <typename T>
QList<T> shuffled(QList<T> items)
{
    for (qsizetype i = items.size() - 1; i > 0; --i)
        items.swapItemsAt(i, randomIndex(i + 1));
    return items;
}

// The play-all button: the first song with the whole list as the queue; nothing when empty.
void playAll(PlayerController &player, const QList<Song> &songs);
// The shuffle button: flips shuffle, then starts a random song with the list, in its order,
// as the queue (the player shuffles it when shuffle is now on).
void shuffle(PlayerController &player, const QList<Song> &songs);
// A radio station's result: a random song, and the songs in a second random order as the queue.
void startStation(PlayerController &player, const QList<Song> &songs);
// The like action of every track row outside the library.
void toggleLikeAction(AppState &state, const Song &song);

// Songs out of whatever QML hands over: a song list model, a list of songs, or a JS array of songs.
QList<Song> songsFrom(const QVariant &value);

} // namespace BrowseRules
} // namespace sorvane
