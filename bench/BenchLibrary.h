#pragma once

// The 10,000-song library the state and mirror benchmarks measure against.
#include "model/Records.h"

#include <QString>
#include <QUrl>

namespace sorvane::bench {

constexpr int kLibrary = 10000;

// A catalogue-like song with every optional field set, so encoding costs what it would for real.
inline Song librarySong(int i)
{
    Song s;
    s.id = QString::number(1000000000 + i);
    s.title = QStringLiteral("Song title number %1").arg(i);
    s.artist = QStringLiteral("Performer %1").arg(i % 300);
    s.album = QStringLiteral("Album %1").arg(i % 900);
    s.artworkURL = QUrl(QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/Music/v4/%1/source/600x600bb.jpg").arg(i));
    s.duration = 180 + i % 120;
    s.genre = "Pop";
    s.artistId = 5000 + i % 300;
    s.collectionId = 9000 + i % 900;
    return s;
}

// The liked-songs playlist holding the whole library.
inline Playlist likedLibrary()
{
    Playlist liked;
    liked.name = "Liked songs";
    liked.isLikedSongs = true;
    liked.songs.reserve(kLibrary);
    for (int i = 0; i < kLibrary; ++i)
        liked.songs.append(librarySong(i));
    return liked;
}

} // namespace sorvane::bench
