/*
 * Checks the three-way merge of a listener's synced data: a base taken from a snapshot through the
 * ledger, the device's current snapshot, and the backend's row. `mergeLibrary` pairs playlists and
 * other lists by id and applies the device's changes since the base onto the backend's copy.
 * `mergeUsers` does the same for profile fields and joins the two listening streaks by day. A
 * missing base means every device value counts as a change, but nothing counts as removed.
 */
#include "StateBackendFixture.h"

#include "ManualClock.h"
#include "state/CloudLedger.h"
#include "state/CloudMerge.h"

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Keeps the merged order and each playlist's song ids, so a case checks both order and contents,
// e.g. "Road Trip:r1,r2".
QStringList names(const QList<Playlist> &playlists)
{
    QStringList out;
    for (const Playlist &p : playlists)
        out.append(p.name + ":" + songIds(p.songs).join(','));
    return out;
}

// Only the playlists are set, so base, local and remote differ in nothing else.
CloudSnapshot withPlaylists(const QList<Playlist> &playlists)
{
    CloudSnapshot s;
    s.playlists = playlists;
    return s;
}

} // namespace

// The backend's playlists with what the device did since the base, by id.
TEST(CloudMerge, PlaylistsTakeTheDevicesChangesOnTopOfTheBackendsCopy)
{
    const Playlist likedHere = samplePlaylist("Liked songs", {}, true);
    const Playlist likedThere = samplePlaylist("Liked songs", {"l1"}, true);
    const Playlist roadTrip = samplePlaylist("Road Trip", {"r1", "r2"});
    Playlist gym = samplePlaylist("Gym", {"g1"});
    Playlist chill = samplePlaylist("Chill", {"c1"});

    struct Case {
        const char *what;
        std::optional<QList<Playlist>> base;
        QList<Playlist> local;
        QList<Playlist> remote;
        QStringList expected;
    };
    // Each variant is a copy of `gym`, so it keeps its id and the merge pairs it with the other
    // side's `gym`. One side prepends g0 and the other appends g2, and the merge keeps both:
    // "Gym:g0,g1,g2".
    Playlist gymRenamed = gym;
    gymRenamed.name = "Gym 2";
    Playlist gymMoreThere = gym;
    gymMoreThere.songs.append(sampleSong("g2"));
    Playlist gymMoreHere = gym;
    gymMoreHere.songs.prepend(sampleSong("g0"));
    Playlist likedHereOne = likedHere;
    likedHereOne.songs = {sampleSong("h1")};
    // In every expected list the backend's playlists come first in its own order, and playlists
    // made here follow, as "Chill" does.
    const Case cases[] = {
        {"nothing changed here: the backend's copy", QList{likedHere}, {likedHere}, {likedThere, roadTrip},
         {"Liked songs:l1", "Road Trip:r1,r2"}},
        {"a playlist made here is added", QList{likedHere}, {likedHere, chill}, {likedThere, roadTrip},
         {"Liked songs:l1", "Road Trip:r1,r2", "Chill:c1"}},
        {"a like made here joins the backend's liked songs", QList{likedHere}, {likedHereOne}, {likedThere, roadTrip},
         {"Liked songs:h1,l1", "Road Trip:r1,r2"}},
        {"removed here", QList{likedThere, gym}, {likedThere}, {likedThere, gym, roadTrip},
         {"Liked songs:l1", "Road Trip:r1,r2"}},
        {"removed at the backend stays removed", QList{likedThere, gym}, {likedThere, gym}, {likedThere},
         {"Liked songs:l1"}},
        {"renamed here, filled there", QList{gym}, {gymRenamed}, {gymMoreThere}, {"Gym 2:g1,g2"}},
        {"filled on both sides", QList{gym}, {gymMoreHere}, {gymMoreThere}, {"Gym:g0,g1,g2"}},
        {"without a base nothing is removed and the device's version wins",
         std::nullopt, {likedHereOne, gymRenamed}, {likedThere, gym, roadTrip},
         {"Liked songs:h1,l1", "Gym 2:g1", "Road Trip:r1,r2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibraryRow remote;
        remote.playlists = c.remote;
        // With no base in the case, the merge gets nullopt rather than an empty library, so the
        // case tests the no-base rule and not "everything was removed".
        const std::optional<LibraryRow> base = c.base ? std::optional(ledger::libraryOf(withPlaylists(*c.base))) : std::nullopt;
        const LibraryRow merged = cloudmerge::mergeLibrary(base, withPlaylists(c.local), remote);
        ASSERT_TRUE(merged.playlists);
        EXPECT_EQ(names(*merged.playlists), c.expected);
        // The backend's liked-songs playlist keeps its id: one liked list, never two.
        if (c.remote.first().isLikedSongs)
            EXPECT_EQ(merged.playlists->first().id, c.remote.first().id);
    }
}

// recentlyPlayed: "new" was added here on top of the backend's "b","a", and "a" from the base
// appears once, giving "new","b","a". savedAlbums: the base had album 1, the device removed it and
// the backend added 2, leaving only 2.
TEST(CloudMerge, OtherListsGoByIdAndAbsentColumnsStayAbsent)
{
    CloudSnapshot base;
    base.recentlyPlayed = {sampleSong("a")};
    base.savedAlbums = {sampleAlbum(1)};
    CloudSnapshot local = base;
    local.recentlyPlayed.prepend(sampleSong("new"));
    local.savedAlbums = {};   // removed here
    LibraryRow remote;
    remote.recentlyPlayed = QList{sampleSong("b"), sampleSong("a")};
    remote.savedAlbums = QList{sampleAlbum(1), sampleAlbum(2)};

    const LibraryRow merged = cloudmerge::mergeLibrary(ledger::libraryOf(base), local, remote);
    EXPECT_EQ(songIds(*merged.recentlyPlayed), (QStringList{"new", "b", "a"}));
    EXPECT_EQ(merged.savedAlbums, QList<AlbumItem>{sampleAlbum(2)});
    EXPECT_EQ(merged.followedArtists, std::nullopt) << "a column the backend did not give stays the device's";
    EXPECT_EQ(merged.playlists, std::nullopt);

    // The history keeps its cap.
    for (int i = 0; i < 20; ++i)
        local.recentlyPlayed.prepend(sampleSong(QString::number(i)));
    // Twenty more entries here plus the backend's two exceed the cap, so the merged history is cut
    // to `kRecentlyPlayedMax`.
    EXPECT_EQ(cloudmerge::mergeLibrary(ledger::libraryOf(base), local, remote).recentlyPlayed->size(), AppState::kRecentlyPlayedMax);
}

TEST(CloudMerge, ProfileFieldsAndTheStreak)
{
    // A fixed UTC clock makes each `daysAgo(n)` exactly n calendar days before today.
    test::ManualClock clock("UTC");
    const QDateTime today = clock.now();
    const auto daysAgo = [&](int n) { return today.addDays(-n); };

    CloudSnapshot base;
    base.profile = {"Listener", "mika@example.com", "", "", ""};
    UserRow remote{"Mika Tester", "mika", "Songs for long drives.", 42, daysAgo(1), "", {}};

    // Nothing changed here: the backend's profile and streak.
    UserRow merged = cloudmerge::mergeUsers(ledger::usersOf(base), base, remote);
    EXPECT_EQ(merged.name, "Mika Tester");
    EXPECT_EQ(merged.streak, 42);

    // A bio written here wins; the rest stays the backend's.
    CloudSnapshot local = base;
    local.profile.bio = "Edited here";
    merged = cloudmerge::mergeUsers(ledger::usersOf(base), local, remote);
    EXPECT_EQ(merged.bio, "Edited here");
    EXPECT_EQ(merged.username, "mika");

    // Without a base the device's values count as its changes, but a field never set here
    // changes nothing.
    CloudSnapshot unsetHere = base;
    unsetHere.profile.name = "Mika";
    // With no base, "Mika" differs from the backend's name and wins. The username was never set
    // here, so the backend's "mika" stays.
    merged = cloudmerge::mergeUsers(std::nullopt, unsetHere, remote);
    EXPECT_EQ(merged.name, "Mika");
    EXPECT_EQ(merged.username, "mika");

    // A column this version cannot read keeps the device's value.
    UserRow odd = remote;
    // The name is marked unreadable and cleared, so the merge keeps the device's "Listener"
    // instead of taking the empty value.
    odd.unreadable = {"name"};
    odd.name.clear();
    EXPECT_EQ(cloudmerge::mergeUsers(ledger::usersOf(base), base, odd).name, "Listener");

    // Days listened here continue the backend's run when they follow it.
    struct Streak {
        const char *what;
        qint64 localStreak;
        int localDaysAgo;
        qint64 remoteStreak;
        std::optional<int> remoteDaysAgo;
        qint64 expected;
    };
    // A local run of n days ending d days ago extends the backend's run only if it starts the day
    // after the backend's last day. Three days here ending today cover days 2, 1 and 0, directly
    // after day 3, so 42+3=45. One day today after a last day three days ago leaves a gap, so 1.
    // If the backend's last day is the same as or later than the device's, its 42 stands.
    const Streak streaks[] = {
        {"played today after the backend's yesterday", 1, 0, 42, 1, 43},
        {"three days here right after the backend's run", 3, 0, 42, 3, 45},
        {"a gap between the runs", 1, 0, 42, 3, 1},
        {"played the same day on both", 1, 0, 42, 0, 42},
        {"the backend played later", 1, 2, 42, 0, 42},
        {"the backend never played", 2, 0, 0, std::nullopt, 2},
    };
    for (const Streak &s : streaks) {
        SCOPED_TRACE(s.what);
        CloudSnapshot played = base;
        played.listeningStreak = s.localStreak;
        played.lastListenedDate = daysAgo(s.localDaysAgo);
        UserRow r = remote;
        r.streak = s.remoteStreak;
        // nullopt means the backend never recorded a play, so the device's streak of 2 stands
        // alone.
        r.lastListened = s.remoteDaysAgo ? std::optional(daysAgo(*s.remoteDaysAgo)) : std::nullopt;
        EXPECT_EQ(cloudmerge::mergeUsers(ledger::usersOf(base), played, r).streak, s.expected);
    }
}
