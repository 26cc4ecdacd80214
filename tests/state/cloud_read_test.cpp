#include "StateBackendFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include <chrono>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kMika = "mika@example.com";
const QString kPassword = "roadtrip42";

// A listener whose backend holds a profile and a library, signing in on a new device.
class CloudReadTest : public StateBackendTest {
protected:
    void SetUp() override
    {
        StateBackendTest::SetUp();
        backend.addConfirmedUser(kMika, kPassword);
        likedThere = samplePlaylist("Liked songs", {"l1"}, true);
        roadTrip = samplePlaylist("Road Trip", {"r1", "r2"});
        backend.putRow("users", usersRow);
        backend.putRow("libraries", librariesRow());
        startDevice();
    }

    // The app starting; its planned reads wait for runPlannedReads().
    AppState &startDevice()
    {
        planned.clear();
        AppState &s = start();
        s.cloudMirror()->setRetryScheduler([this](std::chrono::milliseconds, std::function<void()> fire) {
            planned.append(std::move(fire));
        });
        return s;
    }

    QJsonObject librariesRow(const QJsonArray &foreign = {}) const
    {
        QJsonArray playlists = toJsonArray(QList<Playlist>{likedThere, roadTrip});
        for (const QJsonValue &v : foreign)
            playlists.append(v);
        return {{"email", kMika},
                {"recently_played", columnText(QList<Song>{sampleSong("r1")})},
                {"playlists", QString::fromUtf8(QJsonDocument(playlists).toJson(QJsonDocument::Compact))},
                {"saved_albums", "[]"},
                {"followed_artists", "[]"}};
    }

    // Reads planned after a failure run now, as their delays had passed.
    void runPlannedReads()
    {
        for (auto &fire : std::exchange(planned, {}))
            fire();
        ASSERT_TRUE(settled());
    }

    QStringList playlistNames() const
    {
        QStringList out;
        for (const Playlist &p : state->playlists())
            out.append(p.name);
        return out;
    }
    QStringList backendPlaylistNames() const
    {
        QStringList out;
        const QJsonValue text = backend.row("libraries", kMika)->value("playlists");
        for (const QJsonValue &p : QJsonDocument::fromJson(text.toString().toUtf8()).array())
            out.append(p.toObject().value("name").toString());
        return out;
    }

    const QJsonObject usersRow{{"email", kMika},  {"name", "Mika Tester"},     {"username", "mika"},
                               {"bio", "Songs for long drives."}, {"streak", 42}, {"last_listened", 0},
                               {"avatar_url", ""}};
    Playlist likedThere;
    Playlist roadTrip;
    QList<std::function<void()>> planned;
};

FakeResponse answer(int status, const QByteArray &body)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", "application/json"}};
    return r;
}

} // namespace

// Each way a read can end, for each row: what the device shows and what is written
// afterwards, once the listener has made a playlist.
TEST_F(CloudReadTest, AFailedReadIsNeverWrittenOver)
{
    FakeResponse dropped;
    dropped.dropConnection = true;
    FakeResponse cut = answer(200, "[{\"email\":\"mika@example.com\",\"name\":\"Mika Tester\",\"playl");
    cut.truncate = true;
    const QJsonObject foreign{{"id", "8C1F7E52-3D2A-4E6B-9A0F-5B7C3D2E1F00"}, {"name", "Shared by Jo"},
                              {"songs", "see the other app"}, {"isLikedSongs", false}};
    // Kept: nothing written, read again. Mistyped: every column of a kind this version does
    // not read; read twice more, as one garbled answer would be, then they stay the
    // backend's: nothing written, nothing owed.
    enum class Then { Written, Kept, Mistyped, WrittenWithForeign };
    struct Case {
        const char *what;
        std::optional<FakeResponse> fault; // absent: the backend's own answer
        bool foreignElement = false;
        Then users;
        Then libraries;
    };
    const Case cases[] = {
        {"no row", answer(200, "[]"), false, Then::Written, Then::Written},
        {"503", answer(503, "Service Unavailable"), false, Then::Kept, Then::Kept},
        {"no answer", dropped, false, Then::Kept, Then::Kept},
        {"cut off", cut, false, Then::Kept, Then::Kept},
        {"not JSON", answer(200, "<html><body>Sign in to the Wi-Fi</body></html>"), false, Then::Kept, Then::Kept},
        {"wrong type", answer(200, R"({"email":"mika@example.com"})"), false, Then::Kept, Then::Kept},
        {"mistyped columns", std::nullopt, false, Then::Mistyped, Then::Mistyped},
        {"one bad element", std::nullopt, true, Then::Written, Then::WrittenWithForeign},
    };
    // The backend's rows with every text a number and every number text, as a garbling
    // proxy would give them.
    const FakeResponse mistyped[] = {
        answer(200, R"([{"email":1,"name":2,"username":3,"bio":4,"streak":"42","last_listened":"0","avatar_url":5}])"),
        answer(200, R"([{"email":1,"recently_played":2,"playlists":3,"saved_albums":4,"followed_artists":5}])"),
    };
    for (const QString table : {"users", "libraries"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(table.toStdString() + ": " + c.what);
            const Then then = table == "users" ? c.users : c.libraries;
            backend.clearOverrides();
            backend.http().clearRequests();
            backend.putRow("users", usersRow);
            backend.putRow("libraries", librariesRow(c.foreignElement ? QJsonArray{foreign} : QJsonArray{}));
            freshSettings();
            dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
            AppState &s = startDevice();
            if (c.fault)
                backend.http().route("GET", "/rest/v1/" + table, *c.fault);
            if (then == Then::Mistyped)
                backend.http().route("GET", "/rest/v1/" + table, mistyped[table == "users" ? 0 : 1]);

            logInThroughBackend(kMika, kPassword);
            if (then == Then::Mistyped) {
                EXPECT_TRUE(table == "users" ? s.isProfileUnread() : s.isLibraryUnread());
                runPlannedReads();
                runPlannedReads();
                EXPECT_EQ(requests("GET", "/rest/v1/" + table).size(), 3) << "the first read and two more";
            }
            s.createPlaylist("Chill");
            ASSERT_TRUE(settled());

            const bool failed = then == Then::Kept;
            const bool owed = failed;
            const bool noRow = c.fault && !failed;
            EXPECT_EQ(s.isProfileUnread(), table == "users" && owed);
            EXPECT_EQ(s.isLibraryUnread(), table == "libraries" && owed);
            EXPECT_EQ(!planned.isEmpty(), owed) << "a failed read is read again";
            // None of the mistyped columns is written (the users row's streak came as text,
            // which reads, but its last day did not, and the two go together).
            const bool written = !failed && then != Then::Mistyped;
            // A users row read as it is has nothing new to take: only the playlist is news.
            const bool changed = table == "libraries" || noRow;
            EXPECT_EQ(!pushes(table).isEmpty(), written && changed) << "nothing written over what was not read";

            // The device shows what it read; the backend keeps what was not read.
            if (table == "users") {
                EXPECT_EQ(s.user().name, owed || noRow || then == Then::Mistyped ? "Listener" : "Mika Tester");
                EXPECT_EQ(backend.row("users", kMika)->value("name"), noRow ? "Listener" : "Mika Tester");
                EXPECT_EQ(backend.row("users", kMika)->value("bio"), noRow ? "" : "Songs for long drives.");
                EXPECT_EQ(backend.row("users", kMika)->value("streak"), noRow ? 0 : 42);
            } else {
                EXPECT_EQ(playlistNames().contains("Road Trip"), !c.fault && !owed && then != Then::Mistyped);
                EXPECT_EQ(backendPlaylistNames().contains("Road Trip"), !noRow);
                EXPECT_EQ(backendPlaylistNames().contains("Chill"), written);
                EXPECT_EQ(backendPlaylistNames().contains("Shared by Jo"), then == Then::WrittenWithForeign);
            }
            // What was read is written, changes and all; the playlist made while the library
            // was unread is still to be written.
            EXPECT_EQ(s.hasUnconfirmedChanges(kMika), table == "libraries" && failed);
        }
    }
}

// The fault lasts through the sign-in and the listener goes on using the app; once the
// backend answers again, the next planned read puts the backend's library and the
// listener's new playlist together, on the device and on the backend.
TEST_F(CloudReadTest, ARowReadAgainLaterTakesTheBackendsCopyWithTheChangesMadeMeanwhile)
{
    AppState &s = *state;
    backend.http().route("GET", "/rest/v1/libraries", answer(503, "down"));
    logInThroughBackend(kMika, kPassword);
    EXPECT_EQ(s.user().name, "Mika Tester");
    EXPECT_TRUE(s.isLibraryUnread());
    s.createPlaylist("Chill");
    s.toggleLike(sampleSong("h1"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(backendPlaylistNames(), (QStringList{"Liked songs", "Road Trip"}));

    runPlannedReads(); // still down: planned again
    ASSERT_EQ(planned.size(), 1);
    EXPECT_TRUE(s.isLibraryUnread());

    backend.clearOverrides();
    runPlannedReads();
    EXPECT_FALSE(s.isLibraryUnread());
    EXPECT_TRUE(planned.isEmpty());
    EXPECT_EQ(playlistNames(), (QStringList{"Liked songs", "Road Trip", "Chill"}));
    EXPECT_EQ(songIds(s.likedPlaylist().songs), (QStringList{"h1", "l1"}));
    EXPECT_EQ(backendPlaylistNames(), playlistNames());
    EXPECT_FALSE(s.hasUnconfirmedChanges(kMika));
    EXPECT_EQ(backend.row("users", kMika)->value("streak"), 42);
}

// The owed read outlives a restart (which has no backend session, so reads nothing and
// writes nothing) and is taken at the next backend sign-in, even though the listener has
// unconfirmed changes.
TEST_F(CloudReadTest, AnOwedReadOutlivesARestartAndIsTakenAtTheNextSignIn)
{
    backend.http().route("GET", "/rest/v1/libraries", answer(503, "down"));
    logInThroughBackend(kMika, kPassword);
    state->createPlaylist("Chill");
    ASSERT_TRUE(settled());

    service.signOut();
    AppState &s = startDevice();
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_TRUE(s.isLibraryUnread()) << "still not the backend's library";
    s.createPlaylist("Later");
    ASSERT_TRUE(settled());
    EXPECT_EQ(backendPlaylistNames(), (QStringList{"Liked songs", "Road Trip"}));

    backend.clearOverrides();
    s.logOut();
    EXPECT_FALSE(s.isLibraryUnread());
    logInThroughBackend(kMika, kPassword);
    EXPECT_FALSE(s.isLibraryUnread());
    EXPECT_EQ(playlistNames(), (QStringList{"Liked songs", "Road Trip", "Chill", "Later"}));
    EXPECT_EQ(backendPlaylistNames(), playlistNames());
}

// While the profile could not be read the listener is not taken for a new one (profile set-up
// would put the device's placeholder over the username), not even for a moment; "Try again"
// reads at once.
TEST_F(CloudReadTest, AnUnreadProfileIsNoNewListenerAndTryAgainReadsAtOnce)
{
    AppState &s = *state;
    QSignalSpy setup(&s, &AppState::needsProfileSetupChanged);
    backend.http().route("GET", "/rest/v1/users", answer(503, "down"));
    logInThroughBackend(kMika, kPassword);
    EXPECT_TRUE(s.isProfileUnread());
    EXPECT_EQ(s.user().name, "Listener");
    EXPECT_FALSE(s.needsProfileSetup());
    backend.clearOverrides();
    s.retryCloudRead();
    ASSERT_TRUE(waitUntil([&] { return !s.isProfileUnread(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(s.user().name, "Mika Tester");
    EXPECT_EQ(s.listeningStreak(), 42);
    EXPECT_EQ(setup.count(), 0);
}

// One answer with a column in a form this version cannot read may be a garbled one: the row is
// read again on the read back-off, at most twice in a sign-in, before the column is left to
// the backend. Each row counts its own; a failed read does not count; a new sign-in counts
// afresh. Only a library column left so is said on the Library.
TEST_F(CloudReadTest, AColumnUnreadableInOneAnswerIsReadAgainBeforeItIsLeftToTheBackend)
{
    enum Answer { Whole, Mistyped, Down };
    struct Case {
        const char *what;
        QList<Answer> answers; // the row's first answers in the sign-in; then the backend's own
        int reads;
        bool leftToBackend;
    };
    const Case cases[] = {
        {"mistyped once", {Mistyped}, 2, false},
        {"mistyped twice", {Mistyped, Mistyped}, 3, false},
        {"mistyped three times", {Mistyped, Mistyped, Mistyped}, 3, true},
        {"a failed read between", {Mistyped, Down, Mistyped, Mistyped}, 4, true},
    };
    const QString keptPlaylists = "Your playlists on the server are in a form this version can't show. "
                                  "Changes you make to them stay on this device.";
    for (const QString table : {"users", "libraries"}) {
        // One column of the row mistyped: the bio, or the playlists.
        const QJsonObject mistypedRow = [&] {
            QJsonObject row = table == "users" ? usersRow : librariesRow();
            row.insert(table == "users" ? "bio" : "playlists", 4);
            return row;
        }();
        for (const Case &c : cases) {
            SCOPED_TRACE(table.toStdString() + ": " + c.what);
            backend.clearOverrides();
            backend.http().clearRequests();
            freshSettings();
            dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
            AppState &s = startDevice();
            QList<Answer> answers = c.answers;
            backend.http().route("GET", "/rest/v1/" + table, [&](const RecordedRequest &) {
                const Answer next = answers.isEmpty() ? Whole : answers.takeFirst();
                if (next == Down)
                    return answer(503, "down");
                const QJsonObject row = next == Mistyped ? mistypedRow : *backend.row(table, kMika);
                return answer(200, QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact));
            });

            logInThroughBackend(kMika, kPassword);
            EXPECT_TRUE(table == "users" ? s.isProfileUnread() : s.isLibraryUnread()) << "read again first";
            for (int i = 0; i < 4 && !planned.isEmpty(); ++i)
                runPlannedReads();
            EXPECT_TRUE(planned.isEmpty());
            EXPECT_FALSE(s.isProfileUnread());
            EXPECT_FALSE(s.isLibraryUnread());
            EXPECT_EQ(requests("GET", "/rest/v1/" + table).size(), c.reads);
            EXPECT_EQ(requests("GET", "/rest/v1/" + QString(table == "users" ? "libraries" : "users")).size(), 1)
                << "the other row is read once";
            // Left to the backend, the column keeps the device's value; the rest is read.
            if (table == "users") {
                EXPECT_EQ(s.user().name, "Mika Tester");
                EXPECT_EQ(s.user().bio, c.leftToBackend ? "" : "Songs for long drives.");
                EXPECT_EQ(s.libraryKeptOnDevice(), "");
            } else {
                EXPECT_EQ(songIds(s.recentlyPlayed()), QStringList{"r1"});
                EXPECT_EQ(playlistNames().contains("Road Trip"), !c.leftToBackend);
                EXPECT_EQ(s.libraryKeptOnDevice(), c.leftToBackend ? keptPlaylists : "");
            }

            // The next sign-in counts afresh: one mistyped answer is read again, not left.
            answers = {Mistyped};
            s.logOut();
            EXPECT_EQ(s.libraryKeptOnDevice(), "") << "nobody signed in";
            backend.http().clearRequests();
            logInThroughBackend(kMika, kPassword);
            runPlannedReads();
            EXPECT_EQ(requests("GET", "/rest/v1/" + table).size(), 2);
            EXPECT_EQ(table == "users" ? s.user().bio : playlistNames().join(","),
                      table == "users" ? "Songs for long drives." : "Liked songs,Road Trip");
            EXPECT_EQ(s.libraryKeptOnDevice(), "");
        }
    }
}
