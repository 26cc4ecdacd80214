#pragma once

#include "model/Records.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

namespace sorvane::LibraryRules {

// The sort choices of the library, in menu order; the first is the initial one.
inline const QString kRecentlyAdded = QStringLiteral("Recently added");
inline const QString kAlphabetical = QStringLiteral("Alphabetical");
inline const QString kCreator = QStringLiteral("Creator");
QStringList sortOrders();

// The filter chips, in order; the first is the initial one.
QStringList filters();

// Liked-songs playlists first in stored order, then the others: newest first ("Recently
// added"), by name ("Alphabetical") or as stored (anything else).
QList<Playlist> sortedPlaylists(const QList<Playlist> &playlists, const QString &sort);
// By name for "Alphabetical", otherwise as stored (newest first).
QList<ArtistItem> sortedArtists(const QList<ArtistItem> &artists, const QString &sort);
// By title for "Alphabetical", by artist for "Creator", otherwise as stored.
QList<AlbumItem> sortedAlbums(const QList<AlbumItem> &albums, const QString &sort);

// The locale's case-insensitive order: true when `a` sorts strictly before `b`. Texts that
// differ only in letter case compare equal, so a stable sort keeps their stored order.
class TextOrder {
public:
    TextOrder();
    bool operator()(const QString &a, const QString &b) const;

private:
    QCollator m_collator;
};

// The new-playlist alert's name: spaces and tabs trimmed at both ends, line breaks kept.
QString trimmedPlaylistName(const QString &typed);

// "12 songs": the same word for every count.
QString songCountText(qsizetype count);

// Seeding: the first two of the listener's genres in stored order, or "indie" and "jazz".
inline constexpr int kSeedGenreCount = 2;
inline constexpr int kSeedLimit = 3;
QStringList seedGenres(const QStringList &selectedGenres);
// What two genres' searches gathered, each album and artist once (by id, the first one kept):
// one artist or album often answers for both genres.
QList<AlbumItem> uniqueSeedAlbums(const QList<AlbumItem> &albums);
QList<ArtistItem> uniqueSeedArtists(const QList<ArtistItem> &artists);

} // namespace sorvane::LibraryRules
