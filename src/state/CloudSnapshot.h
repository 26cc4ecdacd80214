#pragma once

#include "model/Records.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace sorvane {

// What a backend mirror sends: the profile, the streak and the four mirrored lists, copied
// at the moment the mirror was asked for.
struct CloudSnapshot {
    UserProfile profile;
    qint64 listeningStreak = 0;
    std::optional<QDateTime> lastListenedDate;
    QList<Song> recentlyPlayed;
    QList<Playlist> playlists;
    QList<AlbumItem> savedAlbums;
    QList<ArtistItem> followedArtists;
};

} // namespace sorvane
