#include "StateBackendFixture.h"

#include "ManualClock.h"
#include "platform/appleid/AppleIDProvider.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kAnn = "ann@example.com";
const QString kPassword = "correct horse";

class MirrorTest : public StateBackendTest {
protected:
    // The list columns of a pushed "libraries" row, decoded.
    static QJsonArray column(const QJsonObject &row, const char *name)
    {
        const QJsonValue text = row.value(name);
        EXPECT_TRUE(text.isString()) << name;
        return QJsonDocument::fromJson(text.toString().toUtf8()).array();
    }
};

} // namespace

TEST_F(MirrorTest, RowsCarryTheProfileStreakAndListsInTheirColumnForms)
{
    test::ManualClock clock("UTC");
    AppState &s = start();
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(pushCount(), 0) << "signing in with no rows on the backend changes nothing, so sends nothing";

    s.setListeningStreak(4);
    s.setLastListenedDate(std::nullopt);
    s.toggleFollow(sampleArtist(7));
    s.toggleSaveAlbum(sampleAlbum(3));
    s.recordPlay(sampleSong("a")); // streak 1 after no date, and today's date
    ASSERT_TRUE(settled());

    const QJsonObject users = bodyObject(pushes("users").last());
    const double today = double(clock.now().toMSecsSinceEpoch()) / 1000.0;
    EXPECT_EQ(users, (QJsonObject{{"email", kAnn}, {"name", "Listener"}, {"username", ""}, {"bio", ""},
                                  {"streak", 1}, {"last_listened", today}, {"avatar_url", ""}}));
    const QJsonObject library = bodyObject(pushes("libraries").last());
    EXPECT_EQ(library.keys(), (QStringList{"email", "followed_artists", "playlists", "recently_played", "saved_albums"}));
    EXPECT_EQ(library.value("email"), kAnn);
    EXPECT_EQ(column(library, "recently_played"), toJsonArray(s.recentlyPlayed()));
    EXPECT_EQ(column(library, "playlists"), toJsonArray(s.playlists()));
    EXPECT_EQ(column(library, "saved_albums"), toJsonArray(s.savedAlbums()));
    EXPECT_EQ(column(library, "followed_artists"), toJsonArray(s.followedArtists()));
    EXPECT_EQ(backend.row("libraries", kAnn)->value("playlists"), library.value("playlists"));

    // A moment with a fraction of a second goes out as seconds with their fraction; no
    // moment at all as the whole number 0.
    clock.set(QDateTime(QDate(2024, 6, 12), QTime(10, 0, 0, 250), Qt::UTC));
    s.setLastListenedDate(clock.now());
    ASSERT_TRUE(settled());
    EXPECT_EQ(bodyObject(pushes("users").last()).value("last_listened").toDouble(), 1718186400.25);
    s.setLastListenedDate(std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pushes("users").last().body.contains("\"last_listened\":0,")
                || pushes("users").last().body.contains("\"last_listened\":0}"));
}

TEST_F(MirrorTest, NothingGoesOutWithoutTheListenersOwnBackendSession)
{
    AppleIDProvider::setCurrent(nullptr);
    AppState &s = start();

    // Signed out.
    s.toggleLike(sampleSong("a"));
    s.toggleSaveAlbum(sampleAlbum(1));
    s.setListeningStreak(3);

    // Signed in with Apple: no backend session at all.
    ASSERT_FALSE(s.signInWithApple(AppleIDCredential{"001.apple.id", QString("ann@example.com"), {}, {}}));
    s.toggleLike(sampleSong("b"));
    s.setUser(s.user());

    // Signed in on this device while the backend holds somebody else's session.
    backend.addConfirmedUser("bob@example.com", kPassword);
    bool bobIn = false;
    service.signIn("bob@example.com", kPassword, &screen, [&](const auto &) { bobIn = true; });
    ASSERT_TRUE(waitUntil([&] { return bobIn; }));
    s.logOut();
    ASSERT_FALSE(s.signInWithApple(AppleIDCredential{"001.apple.id", {}, {}, {}}));
    s.toggleLike(sampleSong("c"));
    QTest::qWait(100);

    EXPECT_EQ(pushCount(), 0);
    EXPECT_FALSE(service.hasAccessToken()) << "a session of somebody else is let go at sign-in";
}

TEST_F(MirrorTest, LogOutSendsNothingAndDropsWhatWaited)
{
    AppState &s = start();
    logInThroughBackend(kAnn, kPassword);
    s.toggleLike(sampleSong("a"));
    ASSERT_TRUE(settled());
    const QJsonObject before = *backend.row("users", kAnn);

    // One push out (its answer held back), a newer one waiting behind it.
    backend.setDelay("/rest/v1/", 200);
    s.toggleLike(sampleSong("b"));
    ASSERT_TRUE(waitUntil([&] { return pushes("users").size() == 2; }));
    s.toggleLike(sampleSong("c"));
    s.logOut();
    QTest::qWait(400);

    EXPECT_EQ(pushes("users").size(), 2);
    EXPECT_EQ(pushes("libraries").size(), 1) << "neither the rest of the push in flight nor the waiting one";
    EXPECT_EQ(*backend.row("users", kAnn), before) << "the emptied profile is never mirrored";
    EXPECT_FALSE(s.cloudMirror()->isBusy());
}

TEST_F(MirrorTest, OnePushAtATimeAndTheNewestSnapshotWins)
{
    AppState &s = start();
    logInThroughBackend(kAnn, kPassword);
    backend.setDelay("/rest/v1/", 150);

    const QStringList liked = {"1", "2", "3", "4", "5"};
    for (const QString &id : liked)
        s.toggleLike(sampleSong(id));
    ASSERT_TRUE(settled());

    // The first change went out at once; the next four were folded into the newest.
    QStringList order;
    for (const RecordedRequest &r : backend.requests())
        if (r.method == "POST" && r.path.startsWith("/rest/v1/"))
            order.append(r.path.mid(9));
    EXPECT_EQ(order.join(' ').toStdString(), "users libraries users libraries");
    const QJsonObject last = bodyObject(pushes("libraries").last());
    EXPECT_EQ(last.value("playlists"), QJsonValue(columnText(s.playlists())));
    EXPECT_EQ(backend.row("libraries", kAnn)->value("playlists"), QJsonValue(columnText(s.playlists())));
    EXPECT_EQ(songIds(s.likedPlaylist().songs), (QStringList{"5", "4", "3", "2", "1"}));
}

TEST_F(MirrorTest, PullReplacesWhatTheBackendHoldsThenPushesOnce)
{
    test::ManualClock clock("UTC");
    AppState &s = start();
    s.setListeningStreak(9);
    s.setLastListenedDate(clock.now());
    s.setRecentlyPlayed({sampleSong("local")});
    s.toggleLike(sampleSong("liked-here"));
    s.setSavedAlbums({sampleAlbum(1)});
    s.setFollowedArtists({sampleArtist(7)});
    const QList<Playlist> localPlaylists = s.playlists();

    backend.addConfirmedUser(kAnn, kPassword);
    backend.putRow("users", QJsonObject{{"email", kAnn}, {"name", "Ann B"}, {"username", "annb"}, {"bio", "hi"},
                                        {"streak", 2}, {"last_listened", QJsonValue()},
                                        {"avatar_url", "https://cdn.example.com/ann.jpg"}});
    backend.putRow("libraries", QJsonObject{{"email", kAnn},
                                            {"recently_played", columnText(QList<Song>{sampleSong("remote")})},
                                            {"playlists", "not json"},
                                            {"saved_albums", "[]"}});
    logInThroughBackend(kAnn, kPassword);

    EXPECT_EQ(s.user().name, "Ann B");
    EXPECT_EQ(s.user().username, "annb");
    EXPECT_EQ(s.user().bio, "hi");
    EXPECT_EQ(s.user().avatarURL, "https://cdn.example.com/ann.jpg");
    EXPECT_EQ(s.listeningStreak(), 2) << "the backend wins even with a lower streak";
    EXPECT_EQ(s.lastListenedDate(), std::nullopt);
    EXPECT_EQ(songIds(s.recentlyPlayed()), QStringList{"remote"});
    EXPECT_EQ(s.playlists(), localPlaylists) << "an unreadable column keeps the local list";
    EXPECT_TRUE(s.savedAlbums().isEmpty());
    EXPECT_EQ(s.followedArtists(), QList<ArtistItem>{sampleArtist(7)}) << "a missing column keeps the local list";

    // Read before anything was written, then written back once, whole.
    const QList<RecordedRequest> all = backend.requests();
    qsizetype lastLibraryRead = -1, firstLibraryWrite = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].path != "/rest/v1/libraries")
            continue;
        if (all[i].method == "GET")
            lastLibraryRead = i;
        else if (firstLibraryWrite < 0)
            firstLibraryWrite = i;
    }
    ASSERT_GE(firstLibraryWrite, 0);
    EXPECT_LT(lastLibraryRead, firstLibraryWrite);
    EXPECT_EQ(pushes("users").size(), 1);
    ASSERT_EQ(pushes("libraries").size(), 1);
    const QJsonObject pushed = bodyObject(pushes("libraries").first());
    EXPECT_EQ(pushed.value("recently_played"), QJsonValue(columnText(QList<Song>{sampleSong("remote")})));
    EXPECT_EQ(pushed.value("playlists"), QJsonValue(columnText(localPlaylists)));
    EXPECT_EQ(backend.row("users", kAnn)->value("streak"), 2);

    // The account took the row's profile fields and kept them on disk.
    start();
    EXPECT_TRUE(state->isLoggedIn());
    EXPECT_EQ(state->user().username, "annb");
    EXPECT_EQ(state->user().avatarURL, "https://cdn.example.com/ann.jpg");
}

TEST_F(MirrorTest, WithoutRowsTheLocalLibraryStaysAndTheNextChangeCarriesItUp)
{
    AppState &s = start();
    s.setSavedAlbums({sampleAlbum(1), sampleAlbum(2)});
    s.setListeningStreak(5);
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(s.savedAlbums().size(), 2);
    EXPECT_EQ(s.listeningStreak(), 5);
    EXPECT_EQ(pushCount(), 0);

    s.toggleFollow(sampleArtist(9));
    ASSERT_TRUE(settled());
    EXPECT_EQ(backend.row("libraries", kAnn)->value("saved_albums"),
              QJsonValue(columnText(QList<AlbumItem>{sampleAlbum(1), sampleAlbum(2)})));
    EXPECT_EQ(backend.row("users", kAnn)->value("streak"), 5);
}

TEST_F(MirrorTest, APullOvertakenByLogOutAppliesNothing)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    backend.putRow("libraries", QJsonObject{{"email", kAnn}, {"saved_albums", "[]"}});
    backend.setDelay("/rest/v1/libraries", 400);
    ASSERT_TRUE(finished(s.logIn(kAnn, kPassword, &screen))->result());
    ASSERT_TRUE(s.cloudMirror()->isMuted()) << "the pull still waits for the library row";

    s.logOut();
    s.setSavedAlbums({sampleAlbum(2)});
    QTest::qWait(700); // past the row's answer

    EXPECT_EQ(s.savedAlbums(), QList<AlbumItem>{sampleAlbum(2)});
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_TRUE(s.user().isEmpty());
    EXPECT_FALSE(s.cloudMirror()->isMuted());
    EXPECT_EQ(pushCount(), 0);
}
