#include "StateBackendFixture.h"
#include "HttpWatch.h"

#include "ManualClock.h"
#include "platform/appleid/AppleIDProvider.h"
#include "platform/settings/SettingsStore.h"
#include "platform/storage/AtomicFile.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <chrono>

using namespace std::chrono_literals;

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kAnn = "ann@example.com";
const QString kPassword = "correct horse";

class MirrorTest : public StateBackendTest {
protected:
    // A new process, its retries waiting for runPlannedRetries().
    AppState &restart()
    {
        AppState &s = StateBackendTest::restart();
        s.cloudMirror()->setRetryScheduler([this](std::chrono::milliseconds delay, std::function<void()> fire) {
            retryDelays.append(delay);
            plannedRetries.append(std::move(fire));
        });
        return s;
    }

    // The backend is given time to answer each planned retry in turn.
    void runPlannedRetries()
    {
        for (auto &fire : std::exchange(plannedRetries, {}))
            fire();
        ASSERT_TRUE(settled());
    }

    bool unsynced(const QString &email) const { return state->hasUnconfirmedChanges(email); }

    // The "libraries" row as the backend holds it, as this device's playlists.
    QJsonValue backendPlaylists(const QString &email) const
    {
        const auto row = backend.row("libraries", email);
        return row ? row->value("playlists") : QJsonValue();
    }

    QList<std::chrono::milliseconds> retryDelays;
    QList<std::function<void()>> plannedRetries;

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

    // A change of both rows: a like and a day more of streak, one push.
    auto changeBoth = [&](const QString &id) {
        s.cloudMirror()->mute();
        s.toggleLike(sampleSong(id));
        s.setListeningStreak(s.listeningStreak() + 1);
        s.cloudMirror()->unmute();
        s.syncToCloud();
    };
    // One push out (its answer held back), a newer one waiting behind it.
    backend.setDelay("/rest/v1/", 200);
    changeBoth("b");
    ASSERT_TRUE(waitUntil([&] { return pushes("users").size() == 2; }));
    changeBoth("c");
    s.logOut();
    QTest::qWait(400);

    EXPECT_EQ(pushes("users").size(), 2);
    EXPECT_EQ(pushes("libraries").size(), 1) << "neither the rest of the push in flight nor the waiting one";
    EXPECT_EQ(backend.row("users", kAnn)->value("name"), before.value("name")) << "the emptied profile is never mirrored";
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

    // The first change went out at once, both rows (the backend had none); the next four were
    // folded into the newest, which changes the library alone: the users row, which the
    // backend holds as it is, is not written again.
    QStringList order;
    for (const RecordedRequest &r : backend.requests())
        if (r.method == "POST" && r.path.startsWith("/rest/v1/"))
            order.append(r.path.mid(9));
    EXPECT_EQ(order.join(' ').toStdString(), "users libraries libraries");
    const QJsonObject last = bodyObject(pushes("libraries").last());
    EXPECT_EQ(last.value("playlists"), QJsonValue(columnText(s.playlists())));
    EXPECT_EQ(backend.row("libraries", kAnn)->value("playlists"), QJsonValue(columnText(s.playlists())));
    EXPECT_EQ(songIds(s.likedPlaylist().songs), (QStringList{"5", "4", "3", "2", "1"}));
}

TEST_F(MirrorTest, PullReplacesWhatTheBackendHoldsThenPushesOnce)
{
    test::ManualClock clock("UTC");
    AppState &s = restart();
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
    // The unreadable column may be one garbled answer: the library is read twice more first.
    EXPECT_TRUE(s.isLibraryUnread());
    runPlannedRetries();
    runPlannedRetries();
    EXPECT_TRUE(plannedRetries.isEmpty());
    EXPECT_EQ(requests("GET", "/rest/v1/libraries").size(), 3);
    EXPECT_FALSE(s.isLibraryUnread());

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

    // Read before anything was written, then the row that differs from what was read is
    // written back once, whole; the users row took the backend's values as they are.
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
    EXPECT_EQ(pushes("users").size(), 0);
    ASSERT_EQ(pushes("libraries").size(), 1);
    const QJsonObject pushed = bodyObject(pushes("libraries").first());
    EXPECT_EQ(pushed.value("recently_played"), QJsonValue(columnText(QList<Song>{sampleSong("remote")})));
    EXPECT_FALSE(pushed.contains("playlists")) << "a column that could not be read is not written over";
    EXPECT_EQ(backend.row("libraries", kAnn)->value("playlists"), "not json");
    EXPECT_EQ(pushed.value("followed_artists"), QJsonValue(columnText(QList<ArtistItem>{sampleArtist(7)})));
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
    s.logIn(kAnn, kPassword, &screen);
    // The log-in's read of the row is on its way.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo("/rest/v1/libraries").size() == 1; }));
    ASSERT_TRUE(s.cloudMirror()->isMuted()) << "the pull still waits for the library row";

    HttpWatch watch;
    s.logOut();
    s.setSavedAlbums({sampleAlbum(2)});
    ASSERT_TRUE(watch.waitHandled(1, "/rest/v1/libraries"));

    EXPECT_EQ(s.savedAlbums(), QList<AlbumItem>{sampleAlbum(2)});
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_TRUE(s.user().isEmpty());
    EXPECT_FALSE(s.cloudMirror()->isMuted());
    EXPECT_EQ(pushCount(), 0);
}

TEST_F(MirrorTest, ChangesMadeAfterARestartReachTheBackendAtTheNextSignIn)
{
    AppState &first = restart();
    logInThroughBackend(kAnn, kPassword);
    first.toggleLike(sampleSong("old"));
    ASSERT_TRUE(settled());
    const qsizetype pushed = pushCount();

    // The device restores the session; the backend knows nothing of it.
    AppState &s = restart();
    ASSERT_TRUE(s.isLoggedIn());
    s.toggleLike(sampleSong("new"));
    s.createPlaylist("Road trip");
    ASSERT_TRUE(settled());
    EXPECT_EQ(pushCount(), pushed);
    const QList<Playlist> local = s.playlists();

    // They outlive another restart.
    restart().logOut();
    ASSERT_TRUE(unsynced(kAnn));
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(state->playlists(), local) << "the backend's older rows do not replace the device's";
    EXPECT_EQ(backendPlaylists(kAnn), QJsonValue(columnText(local)));
    EXPECT_FALSE(unsynced(kAnn));

    // From now on the backend's copy is the reference again: what another device wrote
    // there reaches this one, and nothing of this device's is written back.
    state->logOut();
    QList<Playlist> elsewhere = local;
    elsewhere.append(samplePlaylist("Made elsewhere", {"e1"}));
    backend.putRow("libraries", QJsonObject{{"email", kAnn}, {"playlists", columnText(elsewhere)}});
    const qsizetype before = pushCount();
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(state->playlists(), elsewhere);
    EXPECT_EQ(pushCount(), before);
}

TEST_F(MirrorTest, ChangesWithoutABackendSessionArePushedAtTheNextBackendSignIn)
{
    AppState &s = restart();
    auto offlineSignUp = [&](const QString &email) {
        setBackendBase(unreachableBase());
        ASSERT_TRUE(finished(s.signUp("Ann", email, kPassword, &screen))->result());
        setBackendBase(backend.baseUrl());
    };
    struct Case {
        const char *how;
        std::function<void(const QString &email)> signIn;
    } const cases[] = {
        {"offline sign-up", offlineSignUp},
        {"local log-in",
         [&](const QString &email) {
             offlineSignUp(email);
             s.logOut();
             setBackendBase(unreachableBase());
             ASSERT_TRUE(finished(s.logIn(email, kPassword, &screen))->result());
             setBackendBase(backend.baseUrl());
         }},
        {"Apple", [&](const QString &email) {
             ASSERT_FALSE(s.signInWithApple(AppleIDCredential{"001." + email, email, {}, {}}));
         }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const QString email = QStringLiteral("listener%1@example.com").arg(++round);
        // The backend holds an older library of this listener.
        backend.addConfirmedUser(email, kPassword);
        backend.putRow("libraries", QJsonObject{{"email", email}, {"playlists", columnText(QList<Playlist>{})}});
        c.signIn(email);
        ASSERT_TRUE(s.isLoggedIn());
        ASSERT_FALSE(service.hasAccessToken());

        const Song song = sampleSong(QStringLiteral("liked-%1").arg(round));
        s.toggleLike(song);
        ASSERT_TRUE(settled());
        s.logOut();
        logInThroughBackend(email, kPassword);

        EXPECT_TRUE(s.isLiked(song));
        EXPECT_EQ(backendPlaylists(email), QJsonValue(columnText(s.playlists())));
        EXPECT_FALSE(unsynced(email));
        s.logOut();
    }
}

TEST_F(MirrorTest, ALikeDuringABackendOutageIsRetriedAndSurvivesTheNextPull)
{
    AppState &s = restart();
    logInThroughBackend(kAnn, kPassword);

    backend.setUnreachable(true);
    s.toggleLike(sampleSong("x"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(s.cloudMirror()->isRetryPlanned());
    EXPECT_TRUE(unsynced(kAnn));
    runPlannedRetries();   // still away
    EXPECT_EQ(retryDelays, (QList<std::chrono::milliseconds>{2s, 4s}));

    // A newer change goes out at once and takes the retry's place.
    s.toggleLike(sampleSong("y"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(retryDelays.size(), 3);
    EXPECT_EQ(plannedRetries.size(), 2) << "the older retry is no longer due";

    backend.setUnreachable(false);
    const qsizetype before = pushCount();
    runPlannedRetries();
    EXPECT_EQ(pushCount(), before + 2) << "one push, of the newest snapshot";
    EXPECT_EQ(backendPlaylists(kAnn), QJsonValue(columnText(s.playlists())));
    EXPECT_FALSE(s.cloudMirror()->isRetryPlanned());
    EXPECT_FALSE(unsynced(kAnn));

    s.logOut();
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(songIds(s.likedPlaylist().songs), (QStringList{"y", "x"}));

    // An outage that outlasts the session: the next sign-in sends what the device holds.
    backend.setUnreachable(true);
    s.toggleLike(sampleSong("z"));
    ASSERT_TRUE(settled());
    s.logOut();
    EXPECT_FALSE(s.cloudMirror()->isRetryPlanned());
    restart();
    backend.setUnreachable(false);
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(songIds(state->likedPlaylist().songs), (QStringList{"z", "y", "x"}));
    EXPECT_EQ(backendPlaylists(kAnn), QJsonValue(columnText(state->playlists())));
}

// The server refuses the session's token before its expiry (revoked, a rotated secret): a
// like still reaches the backend under the renewed session. When the renewal is refused too,
// the session ends but the listener stays signed in here; the likes made meanwhile stay
// marked and go up at the next backend sign-in instead of being replaced by the stale rows.
TEST_F(MirrorTest, LikesAfterAServerSideRefusalReachTheBackend)
{
    AppState &s = restart();
    logInThroughBackend(kAnn, kPassword);

    backend.revokeSessions();
    s.toggleLike(sampleSong("x"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(backendPlaylists(kAnn), QJsonValue(columnText(s.playlists())));
    EXPECT_FALSE(unsynced(kAnn));
    EXPECT_TRUE(service.hasAccessToken());

    backend.revokeSessions(true);
    s.toggleLike(sampleSong("y"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_TRUE(unsynced(kAnn));
    s.toggleLike(sampleSong("z"));
    ASSERT_TRUE(settled());
    runPlannedRetries();   // nothing to send them under
    EXPECT_EQ(songIds(s.likedPlaylist().songs), (QStringList{"z", "y", "x"}));

    s.logOut();
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(songIds(s.likedPlaylist().songs), (QStringList{"z", "y", "x"}));
    EXPECT_EQ(backendPlaylists(kAnn), QJsonValue(columnText(s.playlists())));
    EXPECT_FALSE(unsynced(kAnn));
}

TEST_F(MirrorTest, RetriesAreBoundedAndTheMarkStays)
{
    AppState &s = restart();
    s.cloudMirror()->setRetryPolicy({1s, 3s, 3});
    logInThroughBackend(kAnn, kPassword);
    backend.setUnreachable(true);
    s.toggleLike(sampleSong("x"));
    ASSERT_TRUE(settled());
    while (!plannedRetries.isEmpty())
        runPlannedRetries();
    EXPECT_EQ(retryDelays, (QList<std::chrono::milliseconds>{1s, 2s, 3s}));
    EXPECT_TRUE(logs.lines.contains("[AppState] Backend mirror failed 4 times; the next change or sign-in sends it"))
        << logs.lines.join('\n').toStdString();
    EXPECT_TRUE(unsynced(kAnn));

    // A later change that fails starts a fresh round of tries, not an instant give-up.
    retryDelays.clear();
    s.toggleLike(sampleSong("y"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(s.cloudMirror()->isRetryPlanned());
    EXPECT_EQ(retryDelays, (QList<std::chrono::milliseconds>{1s}));
    backend.setUnreachable(false);
    runPlannedRetries();
    EXPECT_FALSE(unsynced(kAnn));
    EXPECT_EQ(backendPlaylists(kAnn), QJsonValue(columnText(s.playlists())));
}

// Bob's like, made without a session, is Bob's: Ann's rows replace the device's library, Bob's
// row never receives Ann's, nor Ann's Bob's, and Bob gets his like back at his next sign-in.
TEST_F(MirrorTest, AnotherListenersRowsLeaveTheChangesOfTheListenerBeforeForHim)
{
    const QString kBob = "bob@example.com";
    restart();
    backend.addConfirmedUser(kBob, kPassword);
    logInThroughBackend(kBob, kPassword);
    AppState &s = restart(); // no backend session
    s.toggleLike(sampleSong("bobs"));
    s.logOut();
    ASSERT_TRUE(unsynced(kBob));

    backend.addConfirmedUser(kAnn, kPassword);
    backend.putRow("libraries", QJsonObject{{"email", kAnn}, {"playlists", columnText(QList<Playlist>{
                                                                 samplePlaylist("Liked songs", {"anns"}, true)})}});
    logInThroughBackend(kAnn, kPassword);
    EXPECT_EQ(songIds(s.likedPlaylist().songs), QStringList{"anns"});
    s.createPlaylist("Ann's mix");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(unsynced(kBob)) << "kept for Bob";
    s.logOut();

    logInThroughBackend(kBob, kPassword);
    EXPECT_EQ(songIds(s.likedPlaylist().songs), QStringList{"bobs"});
    EXPECT_EQ(backendPlaylists(kBob), QJsonValue(columnText(s.playlists())));
    EXPECT_FALSE(backendPlaylists(kBob).toString().contains("Ann's mix"));
    EXPECT_FALSE(backendPlaylists(kBob).toString().contains("anns"));
    EXPECT_FALSE(backendPlaylists(kAnn).toString().contains("bobs"));
    EXPECT_FALSE(unsynced(kBob));
}
