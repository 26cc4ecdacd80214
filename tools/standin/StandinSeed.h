#pragma once

#include "StandinCatalogue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace sorvane::standin {

// A listener whose backend already holds a profile and a library, as another device of theirs
// left them: for trying by hand, and testing end to end, what the app does with rows it did not
// write (signing in on a new device, a read that fails, an element it cannot decode).
//
// The account signs in with the password grant. Its "users" row is a profile with a long
// streak last kept up yesterday; its "libraries" row holds, as JSON text the way the app writes
// it, a liked-songs playlist with one song, a "Road Trip" playlist with two, one recently played
// song and no saved albums or followed artists, every song one of the catalogue's. With
// `foreign`, the playlists also hold a third, written by another client, whose "songs" is text:
// this version of the app cannot decode it.
class StandinSeed {
public:
    static constexpr const char *kEmail = "mika@example.com";
    static constexpr const char *kPassword = "roadtrip42";
    static constexpr const char *kName = "Mika Tester";
    static constexpr const char *kUsername = "mika";
    static constexpr const char *kBio = "Songs for long drives.";
    static constexpr int kStreak = 42;
    // The songs, by catalogue track id.
    static constexpr qint64 kLikedSong = 9300002;                  // "Tin Roof Rain"
    static constexpr qint64 kRoadTripSongs[] = {9300003, 9300009}; // "Northbound Letters", "Night Bus Cartography"
    static constexpr qint64 kRecentlyPlayedSong = 9300007;         // "Porchlight Static"

    // The playlists' ids, the same on every seeding (upper case, as the app writes them).
    static QString likedSongsId();
    static QString roadTripId();
    static QString foreignPlaylistId();

    // Yesterday at 12:00:00.250 local time, by the clock `now` reads; in the "users" row as
    // seconds since 1970 with their fraction.
    static QDateTime lastListened(const QDateTime &now);

    // The whole "users" row.
    static QJsonObject usersRow(const QDateTime &now);
    // The whole "libraries" row; the songs' artwork addresses start at `base`, as the
    // catalogue's own answers do.
    static QJsonObject librariesRow(const StandinCatalogue &catalogue, const QString &base, bool foreign);
};

} // namespace sorvane::standin
