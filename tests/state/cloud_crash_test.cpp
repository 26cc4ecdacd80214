// The device's synced state across a hard death: each step of the mirror is run with the store
// stopped after its k-th file write, for every k, then the app starts again from what reached
// the disk and the listeners sign in. Nothing of either listener may be lost, nothing may land
// in the other's row, and no edit another device made may be undone.
#include "StateBackendFixture.h"
#include "StoreCrash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kAna = "ana@example.com";
const QString kBen = "ben@example.com";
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

    // The process dies: a new one starts from the files as they are on disk.
    void dieAndStart()
    {
        state.reset(); // its last flush is refused too
        StoreCrash::startFromDisk();
        restart();
    }

    StoreCrash crash;
    using StateBackendTest::settled;
    using StateBackendTest::state;
    using StateBackendTest::backend;
};

struct Case {
    const char *name;
    std::function<void(CloudCrashTest &)> before; // the device and the backend before the step
    std::function<void(CloudCrashTest &)> step;
    std::function<void(CloudCrashTest &)> after;  // once the device is back, before the sign-ins
    QString first;                                // who signs in first after the restart
    QStringList ana, ben;                         // what each one's row and library hold at the end
    QString anaName = "Ana";                      // Ana's name at the end, on both sides
};

} // namespace

TEST_F(CloudCrashTest, EveryStepOfTheMirrorReachesTheDiskWholeOrNotAtAll)
{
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
    const Case cases[] = {
        {"Ana takes the device from Ben", bothUsedIt, [](T &t) { t.signIn(kAna); }, {}, kAna, ana, ben},
        {"Ben takes it back from Ana",
         [&](T &t) {
             bothUsedIt(t);
             t.signIn(kAna);
             t.state->logOut();
         },
         [](T &t) { t.signIn(kBen); }, {}, kBen, ana, ben},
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
         kAna, {"Ana offline", "Gym 2", "Liked songs"}, {"Ben mix", "Liked songs"}},
        // A push the backend took; another device then adds Gym.
        {"an accepted push",
         [](T &t) { t.signIn(kAna); },
         [](T &t) { t.state->createPlaylist("Ana new"); },
         [&](T &t) { t.elsewhere(kAna, [&](QList<Playlist> &l) { l.append(gym); }); }, kAna,
         {"Ana mix", "Ana new", "Gym", "Liked songs"}, {"Ben mix", "Liked songs"}},
        // Another device renames Ana before the read and again after it.
        {"a read's merge of the profile",
         [](T &t) {
             t.signIn(kAna);
             t.state->logOut();
             t.backend.putRow("users", QJsonObject{{"email", kAna}, {"name", "Ana B"}, {"username", "ana"}});
         },
         [](T &t) { t.signIn(kAna); },
         [](T &t) { t.backend.putRow("users", QJsonObject{{"email", kAna}, {"name", "Ana C"}, {"username", "ana"}}); },
         kAna, {"Ana mix", "Liked songs"}, {"Ben mix", "Liked songs"}, "Ana C"},
        {"a log-out with changes the backend never got",
         [](T &t) {
             t.signIn(kAna);
             t.makeOffline("Ana offline");
         },
         [](T &t) { t.state->logOut(); }, {}, kBen, ana, {"Ben mix", "Liked songs"}},
    };

    for (const Case &c : cases) {
        for (int writes = 0;; ++writes) {
            SCOPED_TRACE(testing::Message() << c.name << ", the store stopped after " << writes << " writes");
            backend.clearOverrides();
            freshSettings();
            dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
            seed(kAna, "Ana", {anaLiked, anaMix});
            seed(kBen, "Ben", {benLiked, benMix});
            restart();
            auto &t = static_cast<T &>(*this);
            c.before(t);
            ASSERT_TRUE(settled());
            state->flushPending();

            crash.stopAfter(writes);
            c.step(t);
            ASSERT_TRUE(settled());
            state->flushPending();
            const bool whole = !crash.stopped();
            dieAndStart();
            if (c.after)
                c.after(t);

            // Each listener signs in, the one named first, then the other, then the first again.
            const QString second = c.first == kAna ? kBen : kAna;
            for (const QString &who : {c.first, second, c.first}) {
                if (state->isLoggedIn())
                    state->logOut();
                signIn(who);
                EXPECT_EQ(names(state->playlists()), who == kAna ? c.ana : c.ben) << who.toStdString();
                if (who == kAna)
                    EXPECT_EQ(state->user().name, c.anaName);
            }
            EXPECT_EQ(backend.row("users", kAna)->value("name").toString(), c.anaName);
            EXPECT_EQ(names(backendPlaylists(kAna)), c.ana);
            EXPECT_EQ(names(backendPlaylists(kBen)), c.ben);
            if (whole || writes > 40)
                break;
        }
    }
}
