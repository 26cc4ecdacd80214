// The device's synced state across a hard death: each step of the mirror is run with the stores
// (the settings files and the account store) stopped after its k-th file write, for every k, then
// the app starts again from what reached the disk and the listeners sign in. Nothing of either listener may be lost, nothing may land
// in the other's row, and no edit another device made may be undone.
//
// The writer commits each Step, and each write made outside one, on its own: batched as the app
// batches them, whatever was queued after a step's first write went in one commit anyway, and a
// Step left out went unseen.
#include "ManualClock.h"
#include "StateBackendFixture.h"
#include "StoreCrash.h"

#include "platform/settings/SettingsStore.h"
#include "services/BackendRows.h"
#include "state/Account.h"
#include "state/PersistWriter.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>
#include <functional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kAna = "ana@example.com";
const QString kBen = "ben@example.com";
const QString kCleo = "cleo@example.com";
const QString kPassword = "roadtrip42";

class CloudCrashTest : public StateBackendTest {
public: // the cases' steps call these
    void seed(const QString &email, const QString &name, const QList<Playlist> &playlists)
    {
        backend.addConfirmedUser(email, kPassword);
        backend.putRow("users", QJsonObject{{"email", email}, {"name", name}, {"username", name.toLower()}});
        putPlaylists(email, playlists);
    }
    void putPlaylists(const QString &email, const QList<Playlist> &playlists)
    {
        backend.putRow("libraries", QJsonObject{{"email", email}, {"playlists", columnText(playlists)}});
    }
    QList<Playlist> backendPlaylists(const QString &email) const
    {
        const auto row = backend.row("libraries", email);
        return LibraryRow::fromRow(row.value_or(QJsonObject())).playlists.value_or(QList<Playlist>());
    }
    static QStringList names(const QList<Playlist> &playlists)
    {
        QStringList out;
        for (const Playlist &p : playlists)
            out.append(p.name);
        out.sort();
        return out;
    }
    void signIn(const QString &email) { logInThroughBackend(email, kPassword); }
    // A restart leaves the listener signed in without a backend session: what they do then
    // waits on the device.
    void makeOffline(const QString &playlist)
    {
        restart();
        state->createPlaylist(playlist);
        ASSERT_TRUE(settled());
    }
    // Another device of the listener's rewrites their playlists.
    void elsewhere(const QString &email, const std::function<void(QList<Playlist> &)> &edit)
    {
        QList<Playlist> lists = backendPlaylists(email);
        edit(lists);
        putPlaylists(email, lists);
    }
    void renameElsewhere(const QString &name)
    {
        backend.putRow("users", QJsonObject{{"email", kAna}, {"name", name}, {"username", "ana"}});
    }

    // The process dies: what its stores hold on disk is all a new one finds.
    void die()
    {
        state.reset(); // its last flush is refused too
        StoreCrash::startFromDisk();
    }

    // Restored whatever the test's outcome: the other tests run with the app's batching.
    struct CommitEachUnit {
        CommitEachUnit() { PersistWriter::setBatching(PersistWriter::Batching::eachUnit); }
        ~CommitEachUnit() { PersistWriter::setBatching(PersistWriter::Batching::everything); }
    } commitEachUnit;
    StoreCrash crash;
    using StateBackendTest::backend;
    using StateBackendTest::dbPath;
    using StateBackendTest::finished;
    using StateBackendTest::restart;
    using StateBackendTest::screen;
    using StateBackendTest::settled;
    using StateBackendTest::state;
};

struct Case {
    const char *name;
    std::function<void(CloudCrashTest &)> before; // the device and the backend before the step;
                                                  // it may end with the process dead
    std::function<void(CloudCrashTest &)> step;
    std::function<void(CloudCrashTest &)> after;  // once the device is back, before the sign-ins
    QString first;                                // who signs in first after the restart
    QStringList ana, ben;                         // what each one's row and library hold at the end
    QString anaName = "Ana";                      // Ana's name and streak at the end, on both sides
    qint64 anaStreak = 0;
    // What reached the disk, before the next start reads it: one moment, not a mix of two.
    std::function<bool(const SettingsStore &)> onDisk = {};
};

} // namespace

TEST_F(CloudCrashTest, EveryStepOfTheMirrorReachesTheDiskWholeOrNotAtAll)
{
    ManualClock clock;
    const Playlist anaLiked = samplePlaylist("Liked songs", {"a1"}, true);
    const Playlist anaMix = samplePlaylist("Ana mix", {"a2"});
    const Playlist benLiked = samplePlaylist("Liked songs", {"b1"}, true);
    const Playlist benMix = samplePlaylist("Ben mix", {"b2"});
    const Playlist gym = samplePlaylist("Gym", {"g1"});
    using T = CloudCrashTest;
    // Ana, then Ben, each made a playlist the backend never got.
    auto bothUsedIt = [](T &t) {
        t.signIn(kAna);
        t.makeOffline("Ana offline");
        t.state->logOut();
        t.signIn(kBen);
        t.makeOffline("Ben offline");
        t.state->logOut();
    };
    const QStringList ana{"Ana mix", "Ana offline", "Liked songs"};
    const QStringList ben{"Ben mix", "Ben offline", "Liked songs"};
    const QStringList anaAsSeeded{"Ana mix", "Liked songs"};
    const QStringList benAsSeeded{"Ben mix", "Liked songs"};
    const Case cases[] = {
        {"Ana takes the device from Ben", bothUsedIt, [](T &t) { t.signIn(kAna); }, {}, kAna, ana, ben},
        {"Ben takes it back from Ana",
         [&](T &t) {
             bothUsedIt(t);
             t.signIn(kAna);
             t.state->logOut();
         },
         [](T &t) { t.signIn(kBen); }, {}, kBen, ana, ben},
        // Cleo, new here, signs up while the backend cannot be reached: the device is handed over
        // in the sign-in's own step, with her session.
        {"Cleo signs up on this device only", bothUsedIt,
         [](T &t) {
             t.backend.setUnreachable(true);
             AuthTask *task = t.finished(t.state->signUp("Cleo", kCleo, kPassword, &t.screen));
             ASSERT_TRUE(task->result()) << task->errorText().toStdString();
         },
         [](T &t) { t.backend.setUnreachable(false); }, kBen, ana, ben},
        // Another device adds Gym before the read, renames it and drops Ana mix after it.
        {"a read's merge",
         [&](T &t) {
             t.signIn(kAna);
             t.makeOffline("Ana offline");
             t.elsewhere(kAna, [&](QList<Playlist> &l) { l.append(gym); });
         },
         [](T &t) {
             t.state->logOut();
             t.signIn(kAna);
         },
         [](T &t) {
             t.elsewhere(kAna, [](QList<Playlist> &l) {
                 l.erase(std::remove_if(l.begin(), l.end(), [](const Playlist &p) { return p.name == "Ana mix"; }),
                         l.end());
                 for (Playlist &p : l)
                     if (p.name == "Gym")
                         p.name = "Gym 2";
             });
         },
         kAna, {"Ana offline", "Gym 2", "Liked songs"}, benAsSeeded},
        // A push the backend took; another device then adds Gym.
        {"an accepted push",
         [](T &t) { t.signIn(kAna); },
         [](T &t) { t.state->createPlaylist("Ana new"); },
         [&](T &t) { t.elsewhere(kAna, [&](QList<Playlist> &l) { l.append(gym); }); }, kAna,
         {"Ana mix", "Ana new", "Gym", "Liked songs"}, benAsSeeded},
        // Another device renames Ana before the read and again after it. The profile goes to the
        // account store between the read's first write and its commit.
        {"a read's merge of the profile",
         [](T &t) {
             t.signIn(kAna);
             t.state->logOut();
             t.renameElsewhere("Ana B");
         },
         [](T &t) { t.signIn(kAna); },
         [](T &t) { t.renameElsewhere("Ana C"); }, kAna, anaAsSeeded, benAsSeeded, "Ana C"},
        // The same read died once between the account store's save and its commit; the start
        // that rolls it forward dies too.
        {"the start that rolls a read's profile forward",
         [](T &t) {
             t.signIn(kAna);
             t.state->logOut();
             t.renameElsewhere("Ana B");
             t.crash.stopWhen([](int) { return StoreCrash::openFromDisk()->contains(AppState::kCloudProfileStepKey); });
             t.signIn(kAna);
             // The sign-in ends once the step is on disk; the write that finds it there (the
             // step's commit) comes from the lane after that.
             ASSERT_TRUE(waitUntil([&t] { return t.crash.stopped(); }));
             t.die();
         },
         [](T &t) { t.restart(); },
         [](T &t) { t.renameElsewhere("Ana C"); }, kAna, anaAsSeeded, benAsSeeded, "Ana C"},
        {"a log-out with changes the backend never got",
         [](T &t) {
             t.signIn(kAna);
             t.makeOffline("Ana offline");
         },
         [](T &t) { t.state->logOut(); }, {}, kBen, ana, benAsSeeded},
        // The streak and its day go together: a count without its day would count the day again
        // at the next play.
        {"a play the day after the last one",
         [&](T &t) {
             t.signIn(kAna);
             t.state->recordPlay(sampleSong("p1"));
             ASSERT_TRUE(t.settled());
             clock.setLocal("2024-06-13T10:00:00");
         },
         [](T &t) { t.state->recordPlay(sampleSong("p2")); },
         [](T &t) { t.state->recordPlay(sampleSong("p3")); }, kAna, anaAsSeeded, benAsSeeded, "Ana", 2},
        // The first start after an update from a release that kept "sorvane.unsynced" and
        // "sorvane.cloudRead": Ana made a playlist while the tables were down, then Ben signed in,
        // his read failed (the device's values, Ana's, became his base) and he made one. The start
        // migrates them into both listeners' records and the holder, and removes them.
        {"the start after an update",
         [](T &t) {
             // Both signed in here before: their accounts hold their profiles.
             const auto accounts = AccountStore::open(t.dbPath);
             for (const QString &name : {"Ana", "Ben"})
                 accounts->insert(std::make_shared<Account>(name.toLower() + "@example.com", name, name.toLower(),
                                                            QString(), QString(), QString(), std::nullopt, "email",
                                                            Clock::now()));
             ASSERT_FALSE(accounts->save());
             t.state->createPlaylist("Ana offline");
             const QList<Playlist> anas = t.state->playlists();
             t.state->createPlaylist("Ben offline");
             const QJsonObject read{
                 {"email", kBen},
                 {"users", true},
                 {"libraries", true},
                 {"baseUsers", backend::usersRow(kBen, UserRow{})},
                 {"baseLibraries", backend::librariesRow(kBen, {}, anas, {}, {})},
             };
             SettingsStore::shared().setBytes(AppState::kUnsyncedKey, QJsonDocument(QJsonArray{kAna, kBen}).toJson());
             SettingsStore::shared().setBytes(AppState::kCloudReadKey, QJsonDocument(read).toJson());
         },
         [](T &t) { t.restart(); }, {}, kAna, ana, ben, "Ana", 0,
         // The old keys and nothing migrated (the next start migrates), or the migration whole.
         [](const SettingsStore &disk) {
             const bool migrated = disk.contains(AppState::kCloudHolderKey);
             return disk.contains(AppState::kUnsyncedKey) != migrated && disk.contains(AppState::kCloudReadKey) != migrated
                 && disk.keys(AppState::kCloudRecordPrefix).size() == (migrated ? 2 : 0);
         }},
    };

    for (const Case &c : cases) {
        for (int writes = 0;; ++writes) {
            SCOPED_TRACE(testing::Message() << c.name << ", the stores stopped after " << writes << " writes");
            ASSERT_LT(writes, 100) << "the step never ran whole";
            backend.clearOverrides();
            clock.setLocal("2024-06-12T10:00:00");
            freshSettings();
            dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
            seed(kAna, "Ana", {anaLiked, anaMix});
            seed(kBen, "Ben", {benLiked, benMix});
            restart();
            auto &t = static_cast<T &>(*this);
            c.before(t);
            if (state) { // else it ended with the process dead: the step starts one
                ASSERT_TRUE(settled());
                state->flushPending();
            }

            crash.stopAfter(writes);
            c.step(t);
            ASSERT_TRUE(settled());
            state->flushPending();
            const bool whole = !crash.stopped();
            die();
            {
                const auto disk = StoreCrash::openFromDisk();
                // Whose session is kept and whose values the device holds go together (a tear
                // would be mended by the next start's hand-over, so only the disk shows it).
                if (const auto session = disk->stringValue(AppState::kSessionKey))
                    EXPECT_EQ(disk->stringValue(AppState::kCloudHolderKey).value_or(QString()), session->toLower());
                if (c.onDisk)
                    EXPECT_TRUE(c.onDisk(*disk));
            }
            restart();
            if (c.after)
                c.after(t);

            // Each listener signs in, the one named first, then the other, then the first again.
            const QString second = c.first == kAna ? kBen : kAna;
            for (const QString &who : {c.first, second, c.first}) {
                if (state->isLoggedIn())
                    state->logOut();
                signIn(who);
                EXPECT_EQ(names(state->playlists()), who == kAna ? c.ana : c.ben) << who.toStdString();
                if (who == kAna) {
                    EXPECT_EQ(state->user().name, c.anaName);
                    EXPECT_EQ(state->listeningStreak(), c.anaStreak);
                }
            }
            const UserRow anaRow = UserRow::fromRow(backend.row("users", kAna).value_or(QJsonObject()));
            EXPECT_EQ(anaRow.name, c.anaName);
            EXPECT_EQ(anaRow.streak, c.anaStreak);
            EXPECT_EQ(names(backendPlaylists(kAna)), c.ana);
            EXPECT_EQ(names(backendPlaylists(kBen)), c.ben);
            if (whole)
                break;
        }
    }
}
