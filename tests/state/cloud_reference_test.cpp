#include "StateBackendFixture.h"

#include "ManualClock.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <tuple>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kMika = "mika@example.com";
const QString kPassword = "roadtrip42";

class CloudReferenceTest : public StateBackendTest {
protected:
    QStringList names(const QList<Playlist> &playlists) const
    {
        QStringList out;
        for (const Playlist &p : playlists)
            out.append(p.name);
        return out;
    }
    QStringList backendNames() const
    {
        const auto row = backend.row("libraries", kMika);
        const QJsonValue text = row ? row->value("playlists") : QJsonValue();
        QList<Playlist> lists;
        for (const QJsonValue &p : QJsonDocument::fromJson(text.toString().toUtf8()).array())
            lists.append(*Playlist::fromJson(p));
        return names(lists);
    }
    void putPlaylists(const QList<Playlist> &playlists)
    {
        backend.putRow("libraries", QJsonObject{{"email", kMika}, {"playlists", columnText(playlists)}});
    }
    // Mika, whose backend holds a profile and these playlists, signs in on a new device while
    // the tables named answer 503 to every read.
    AppState &signInWhileDown(const QStringList &tables, const QList<Playlist> &playlists)
    {
        backend.addConfirmedUser(kMika, kPassword);
        backend.putRow("users", QJsonObject{{"email", kMika}, {"name", "Mika"}, {"username", "mika"}, {"bio", "Hi"}});
        putPlaylists(playlists);
        AppState &s = restart();
        FakeResponse down;
        down.status = 503;
        down.body = "down";
        for (const QString &table : tables)
            backend.http().route("GET", "/rest/v1/" + table, down);
        logInThroughBackend(kMika, kPassword);
        return s;
    }
};

} // namespace

// The rule in one table: with a reference (the rows this device read before), the sign-in
// puts the device's changes on top of the backend's rows and writes back only when it did;
// without one the backend's rows replace the device's, and nothing goes back.
TEST_F(CloudReferenceTest, ASignInAppliesTheBackendsRowsWithTheListenersChangesAndPushesOnlyThem)
{
    const Playlist liked = samplePlaylist("Liked songs", {"l1"}, true);
    const Playlist roadTrip = samplePlaylist("Road Trip", {"r1"});
    const Playlist gym = samplePlaylist("Gym", {"g1"});
    struct Case {
        bool reference;
        bool deviceMadeChill;
        bool backendAddedGym;
        QStringList applied;
        bool pushed;
    };
    const QStringList both{"Liked songs", "Road Trip"};
    const Case cases[] = {
        {false, false, false, both, false},
        {false, true, false, both, false}, // not the listener's: made before they signed in here
        {false, false, true, both + QStringList{"Gym"}, false},
        {false, true, true, both + QStringList{"Gym"}, false},
        {true, false, false, both, false},
        {true, true, false, both + QStringList{"Chill"}, true},
        {true, false, true, both + QStringList{"Gym"}, false},
        {true, true, true, both + QStringList{"Gym", "Chill"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "reference " << c.reference << ", Chill made here " << c.deviceMadeChill
                                          << ", Gym added there " << c.backendAddedGym);
        backend.clearOverrides();
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        backend.addConfirmedUser(kMika, kPassword);
        backend.putRow("users", QJsonObject{{"email", kMika}, {"name", "Mika"}, {"username", "mika"}});
        putPlaylists({liked, roadTrip});
        AppState *s = &restart();
        if (c.reference) {
            logInThroughBackend(kMika, kPassword);
            s = &restart(); // no backend session: what is done now is not confirmed
        }
        if (c.deviceMadeChill)
            s->createPlaylist("Chill");
        if (s->isLoggedIn())
            s->logOut();
        if (c.backendAddedGym)
            putPlaylists({liked, roadTrip, gym});
        ASSERT_TRUE(settled());
        backend.http().clearRequests();

        logInThroughBackend(kMika, kPassword);
        EXPECT_EQ(names(s->playlists()), c.applied);
        EXPECT_EQ(!pushes("libraries").isEmpty(), c.pushed);
        EXPECT_TRUE(pushes("users").isEmpty()) << "the profile was not changed";
        EXPECT_EQ(backendNames(), c.pushed ? c.applied : (c.backendAddedGym ? both + QStringList{"Gym"} : both));
        EXPECT_FALSE(s->hasUnconfirmedChanges(kMika));
    }
}

// Two reads out at once would merge the same changes twice and the later, failing one would
// open the owed read again: "Try again" pressed while a read is out waits for it.
TEST_F(CloudReferenceTest, OneReadAtATime)
{
    AppState &s = signInWhileDown({"libraries"}, {samplePlaylist("Liked songs", {"l1"}, true)});
    ASSERT_TRUE(s.isLibraryUnread());
    s.createPlaylist("Chill");
    ASSERT_TRUE(settled());

    backend.clearOverrides();
    backend.setDelay("/rest/v1/libraries", 200);
    backend.http().clearRequests();
    for (int tap = 0; tap < 3; ++tap)
        s.retryCloudRead();
    ASSERT_TRUE(waitUntil([&] { return !s.isLibraryUnread(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(requests("GET", "/rest/v1/libraries").size(), 1);
    EXPECT_EQ(names(s.playlists()), (QStringList{"Liked songs", "Chill"}));
    EXPECT_EQ(backendNames(), names(s.playlists()));
}

// After a restart nothing can be read until the listener signs in again: the notice says so
// and its button signs out to the sign-in, where the read happens.
TEST_F(CloudReferenceTest, AnOwedReadAfterARestartWaitsForTheNextSignInAndSaysSo)
{
    AppState &first = signInWhileDown({"libraries"}, {samplePlaylist("Liked songs", {"l1"}, true),
                                                      samplePlaylist("Road Trip", {"r1"})});
    EXPECT_FALSE(first.cloudReadWaitsForSignIn());
    backend.clearOverrides();

    AppState &s = restart();
    EXPECT_TRUE(s.isLibraryUnread());
    EXPECT_TRUE(s.cloudReadWaitsForSignIn());
    s.createPlaylist("Offline Mix");
    s.retryCloudRead(); // nothing to read with
    EXPECT_TRUE(s.isLoggedIn());
    s.signInToReadCloud();
    EXPECT_FALSE(s.isLoggedIn());
    logInThroughBackend(kMika, kPassword);
    EXPECT_FALSE(s.isLibraryUnread());
    EXPECT_EQ(names(s.playlists()), (QStringList{"Liked songs", "Road Trip", "Offline Mix"}));
    EXPECT_EQ(backendNames(), names(s.playlists()));
}

// A read sent when the session has expired, and its renewal refused: the session ends and
// the read goes out without it (or is refused under it). Its "no row" is nobody's answer:
// nothing is taken, the read stays owed, and nothing is written.
TEST_F(CloudReferenceTest, AReadAnsweredAfterTheSessionEndedCountsForNothing)
{
    test::ManualClock clock("UTC");
    AppState &s = signInWhileDown({"users", "libraries"}, {samplePlaylist("Liked songs", {"l1"}, true),
                                                          samplePlaylist("Road Trip", {"r1"})});
    ASSERT_TRUE(s.isLibraryUnread());
    s.createPlaylist("Chill");
    ASSERT_TRUE(settled());

    // The users row's read ends the session; the library row's goes out after it.
    backend.clearOverrides();
    backend.revokeSessions(true);
    clock.advanceSecs(2 * 3600); // past the token's expiry: renewed before the read is sent
    backend.http().clearRequests();
    s.retryCloudRead();
    ASSERT_TRUE(waitUntil([&] { return !service.hasAccessToken(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(s.isLibraryUnread());
    EXPECT_EQ(names(s.playlists()), (QStringList{"Liked songs", "Chill"}));
    EXPECT_EQ(backendNames(), (QStringList{"Liked songs", "Road Trip"}));
    EXPECT_TRUE(pushes("libraries").isEmpty());
    EXPECT_TRUE(s.hasUnconfirmedChanges(kMika));
    EXPECT_TRUE(s.cloudReadWaitsForSignIn()) << "only a sign-in can read now";
}

// While the profile is unread its fields show the device's placeholders: saving them would
// replace the backend's profile, so neither Edit profile nor profile set-up saves, and the
// sheet says why instead of asking for a username.
TEST_F(CloudReferenceTest, NothingTypedOverAnUnreadProfileReplacesTheBackends)
{
    AppState &s = signInWhileDown({"users"}, {});
    ASSERT_TRUE(s.isProfileUnread());
    EXPECT_FALSE(s.needsProfileSetup());

    const ProfileResult edit = s.updateProfile("Listener", "typedtogetpast", "");
    EXPECT_FALSE(edit.ok());
    EXPECT_EQ(edit.error(), "Your profile hasn't loaded from the server yet. Try again once it has.");
    EXPECT_FALSE(s.completeProfile("typedtogetpast", "").ok());
    EXPECT_TRUE(s.user().username.isEmpty());

    backend.clearOverrides();
    s.retryCloudRead();
    ASSERT_TRUE(waitUntil([&] { return !s.isProfileUnread(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(s.user().username, "mika");
    EXPECT_EQ(backend.row("users", kMika)->value("username"), "mika");
    EXPECT_EQ(backend.row("users", kMika)->value("bio"), "Hi");
}

// The previous release's store with two listeners' unsent changes: Ana made two playlists while
// the tables were down, then Ben signed in (his read failed too, keeping the device's values as
// his base) and made one. Whichever signs in first, each listener's changes reach their own row
// and library only.
TEST_F(CloudReferenceTest, AnUpdateKeepsEachListenersUnsentChangesInTheirOwnRow)
{
    const QString ana = "ana@example.com";
    const QString ben = "ben@example.com";
    auto rowNames = [&](const QString &email) {
        QStringList out = names(LibraryRow::fromRow(backend.row("libraries", email).value_or(QJsonObject()))
                                    .playlists.value_or(QList<Playlist>()));
        out.sort();
        return out;
    };
    auto deviceNames = [&](const AppState &s) {
        QStringList out = names(s.playlists());
        out.sort();
        return out;
    };
    const QStringList anas{"Ana down 1", "Ana down 2", "Ana mix", "Liked songs"};
    const QStringList bens{"Ben down", "Ben mix", "Liked songs"};
    for (const bool anaFirst : {true, false}) {
        SCOPED_TRACE(anaFirst ? "Ana signs in first" : "Ben signs in first");
        backend.clearOverrides();
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        for (const auto &[email, name, mix, liked] :
             {std::tuple{ana, "Ana", "Ana mix", "a1"}, std::tuple{ben, "Ben", "Ben mix", "b1"}}) {
            backend.addConfirmedUser(email, kPassword);
            backend.putRow("users", QJsonObject{{"email", email}, {"name", name}, {"username", QString(name).toLower()}});
            backend.putRow("libraries", QJsonObject{{"email", email},
                                                    {"playlists", columnText(QList<Playlist>{
                                                                      samplePlaylist("Liked songs", {liked}, true),
                                                                      samplePlaylist(mix, {"m"})})}});
        }
        // The device as the previous release left it.
        AppState &before = restart();
        before.createPlaylist("Ana down 1");
        before.createPlaylist("Ana down 2");
        const QList<Playlist> anasPlaylists = before.playlists();
        before.createPlaylist("Ben down");
        before.flushPending();
        SettingsStore::shared().setBytes(AppState::kUnsyncedKey, QJsonDocument(QJsonArray{ana, ben}).toJson());
        const QJsonObject window{
            {"email", ben},
            {"users", true},
            {"libraries", true},
            {"baseUsers", backend::usersRow(ben, UserRow{})},
            {"baseLibraries", backend::librariesRow(ben, {}, anasPlaylists, {}, {})},
        };
        SettingsStore::shared().setBytes(AppState::kCloudReadKey, QJsonDocument(window).toJson());

        AppState &s = restart();
        for (const QString &who : anaFirst ? QStringList{ana, ben, ana} : QStringList{ben, ana, ben}) {
            if (s.isLoggedIn())
                s.logOut();
            logInThroughBackend(who, kPassword);
            EXPECT_EQ(deviceNames(s), who == ana ? anas : bens) << who.toStdString();
        }
        EXPECT_EQ(rowNames(ana), anas);
        EXPECT_EQ(rowNames(ben), bens);
    }
}

// What an earlier version left (a listener marked as owing changes, no reference) is read
// once: the marked listener's values are theirs, and their next sign-in loses none of them.
TEST_F(CloudReferenceTest, AnEarlierVersionsMarkKeepsTheListenersChanges)
{
    backend.addConfirmedUser(kMika, kPassword);
    backend.putRow("users", QJsonObject{{"email", kMika}, {"name", "Mika"}, {"username", "mika"}});
    putPlaylists({samplePlaylist("Liked songs", {"l1"}, true), samplePlaylist("Road Trip", {"r1"})});
    AppState &before = restart();
    before.createPlaylist("Made before the update");
    before.flushPending();
    SettingsStore::shared().setBytes(AppState::kUnsyncedKey, R"(["mika@example.com"])");

    AppState &s = restart();
    s.flushPending();
    EXPECT_FALSE(SettingsStore::shared().contains(AppState::kUnsyncedKey));
    logInThroughBackend(kMika, kPassword);
    EXPECT_EQ(names(s.playlists()), (QStringList{"Liked songs", "Road Trip", "Made before the update"}));
    EXPECT_EQ(backendNames(), names(s.playlists()));
}

// A value whose stored form cannot be read (its file gone or emptied, a wrong type) starts from
// its default, as at a first start; that is no edit of the listener's. The next sign-in fills
// the device from the backend's row, and only what the listener changed on top of the default
// goes up: nothing of the row is removed.
TEST_F(CloudReferenceTest, AValueThatCannotBeReadIsNoChangeOfTheListeners)
{
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many.append(QString("l%1").arg(i)); // large enough for a file of its own
    const QList<Playlist> rows{samplePlaylist("Liked songs", many, true), samplePlaylist("Road Trip", {"r1"}),
                               samplePlaylist("Gym", {"g1"})};
    auto valueFiles = [] {
        const QString ini = SettingsStore::shared().filePath();
        const QDir folder(ini.chopped(4) + ".values");
        QStringList out;
        for (const QString &name : folder.entryList({"sorvane.playlists*"}, QDir::Files))
            out.append(folder.filePath(name));
        return out;
    };
    struct Case {
        const char *name;
        std::function<void()> damage; // on the files of a stopped app
        bool likeOnTop;               // the listener likes a song before signing in again
    };
    const Case cases[] = {
        {"the playlists' file is gone", [&] { for (const QString &f : valueFiles()) QFile::remove(f); }, false},
        {"the playlists' file is empty", [&] { for (const QString &f : valueFiles()) QFile(f).resize(0); }, false},
        {"gone, and a like made since", [&] { for (const QString &f : valueFiles()) QFile::remove(f); }, true},
        {"the streak and its day hold text",
         [] {
             SettingsStore::shared().setString(AppState::kStreakKey, "five");
             SettingsStore::shared().setString(AppState::kLastListenedKey, "June");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearOverrides();
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        backend.addConfirmedUser(kMika, kPassword);
        backend.putRow("users", QJsonObject{{"email", kMika}, {"name", "Mika"}, {"username", "mika"},
                                            {"streak", 5}, {"last_listened", 1781049600.0}});
        putPlaylists(rows);
        restart();
        logInThroughBackend(kMika, kPassword);
        ASSERT_EQ(names(state->playlists()), names(rows));
        ASSERT_EQ(state->listeningStreak(), 5);
        state.reset(); // the app quits; its files are damaged before the next start
        ASSERT_FALSE(valueFiles().isEmpty());
        c.damage();

        AppState &s = restart();
        ASSERT_TRUE(s.isLoggedIn());
        if (c.likeOnTop) {
            ASSERT_EQ(names(s.playlists()), QStringList{"Liked songs"}); // the default
            s.toggleLike(sampleSong("new"));
        }
        s.logOut();
        logInThroughBackend(kMika, kPassword);
        ASSERT_TRUE(settled());
        QStringList liked = many;
        if (c.likeOnTop)
            liked.prepend("new");
        EXPECT_EQ(names(s.playlists()), names(rows));
        EXPECT_EQ(backendNames(), names(rows));
        const auto row = LibraryRow::fromRow(backend.row("libraries", kMika).value_or(QJsonObject()));
        ASSERT_TRUE(row.playlists && !row.playlists->isEmpty());
        EXPECT_EQ(songIds(row.playlists->first().songs), liked);
        EXPECT_EQ(songIds(s.playlists().first().songs), liked);
        EXPECT_EQ(s.listeningStreak(), 5);
        EXPECT_EQ(backend.row("users", kMika)->value("streak").toInt(), 5);
    }
}

// An earlier version's store with unsent changes of several listeners and nobody signed in:
// nothing tells whose values the device holds. They go to nobody's row, each listener signs in
// to their own rows, and the values stay on the device, said in the log. A saved session (its
// account gone from this device) does tell: that listener's.
TEST_F(CloudReferenceTest, AnUpdateThatCannotTellWhoseValuesTheDeviceHoldsSendsThemNowhere)
{
    const QString ana = "ana@example.com";
    const QString ben = "ben@example.com";
    auto rowNames = [&](const QString &email) {
        return names(LibraryRow::fromRow(backend.row("libraries", email).value_or(QJsonObject()))
                         .playlists.value_or(QList<Playlist>()));
    };
    for (const bool sessionSaved : {false, true}) {
        SCOPED_TRACE(sessionSaved ? "Ben's session saved" : "nobody's session saved");
        backend.clearOverrides();
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        for (const QString &email : {ana, ben}) {
            backend.addConfirmedUser(email, kPassword);
            backend.putRow("users", QJsonObject{{"email", email}, {"name", email.left(3)}, {"username", email.left(3)}});
            backend.putRow("libraries", QJsonObject{{"email", email},
                                                    {"playlists", columnText(QList<Playlist>{samplePlaylist(
                                                                      "Liked songs", {email.left(1)}, true)})}});
        }
        AppState &before = restart();
        before.createPlaylist("Made before the update");
        before.flushPending();
        SettingsStore::shared().setBytes(AppState::kUnsyncedKey, QJsonDocument(QJsonArray{ana, ben}).toJson());
        if (sessionSaved)
            SettingsStore::shared().setString(AppState::kSessionKey, ben);

        LogRecorder logs;
        AppState &s = restart();
        s.flushPending();
        EXPECT_EQ(SettingsStore::shared().contains(AppState::kCloudUnclaimedKey), !sessionSaved);
        EXPECT_EQ(logs.lines.filter(AppState::kCloudUnclaimedKey).size(), sessionSaved ? 0 : 1);
        for (const QString &who : {ana, ben}) {
            if (s.isLoggedIn())
                s.logOut();
            logInThroughBackend(who, kPassword);
            ASSERT_TRUE(settled());
        }
        EXPECT_EQ(rowNames(ana), QStringList{"Liked songs"});
        EXPECT_EQ(rowNames(ben), sessionSaved ? (QStringList{"Liked songs", "Made before the update"})
                                              : QStringList{"Liked songs"});
    }
}

// The account store lost (damaged and moved aside): the next sign-in makes the listener's
// account anew, and its placeholder name is no edit of theirs. What this device last knew of
// their profile stands in, the backend's profile fills it, and nothing of it is overwritten.
TEST_F(CloudReferenceTest, AnAccountMadeAnewAtSignInPutsNoPlaceholderOverTheProfile)
{
    backend.addConfirmedUser(kMika, kPassword);
    backend.putRow("users", QJsonObject{{"email", kMika}, {"name", "Mika"}, {"username", "mika"}, {"bio", "Hi"}});
    putPlaylists({samplePlaylist("Liked songs", {"l1"}, true)});
    restart();
    logInThroughBackend(kMika, kPassword);
    ASSERT_TRUE(settled());
    ASSERT_EQ(state->user().name, "Mika");
    state.reset();
    dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";

    AppState &s = restart();
    EXPECT_FALSE(s.isLoggedIn());
    logInThroughBackend(kMika, kPassword);
    ASSERT_TRUE(settled());
    EXPECT_EQ(s.user().name, "Mika");
    EXPECT_EQ(backend.row("users", kMika)->value("name").toString(), "Mika");
    EXPECT_EQ(backend.row("users", kMika)->value("bio").toString(), "Hi");
}

// An earlier version marked the listener whose values the device holds, and their account is
// gone from this device too: their unsent playlist still goes up, the placeholder name made for
// the new account does not.
TEST_F(CloudReferenceTest, AnEarlierVersionsMarkWithoutTheAccountSendsNoPlaceholderName)
{
    backend.addConfirmedUser(kMika, kPassword);
    backend.putRow("users", QJsonObject{{"email", kMika}, {"name", "Mika"}, {"username", "mika"}, {"bio", "Hi"}});
    putPlaylists({samplePlaylist("Liked songs", {"l1"}, true), samplePlaylist("Road Trip", {"r1"})});
    AppState &before = restart();
    before.createPlaylist("Made before the update");
    before.flushPending();
    SettingsStore::shared().setBytes(AppState::kUnsyncedKey, R"(["mika@example.com"])");

    AppState &s = restart();
    logInThroughBackend(kMika, kPassword);
    ASSERT_TRUE(settled());
    EXPECT_EQ(s.user().name, "Mika");
    EXPECT_EQ(backend.row("users", kMika)->value("name").toString(), "Mika");
    EXPECT_EQ(backend.row("users", kMika)->value("bio").toString(), "Hi");
    EXPECT_EQ(names(s.playlists()), (QStringList{"Liked songs", "Road Trip", "Made before the update"}));
    EXPECT_EQ(backendNames(), names(s.playlists()));
}
