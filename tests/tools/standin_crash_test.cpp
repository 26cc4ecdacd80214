// Hard deaths at the two moments that used to cost a listener's library, end to end through the
// stand-in's backend: the process dies right after the disk names the listener taking the
// device, or right after a sign-in's merged playlists are on disk. A new process starts from
// the files as they are and the listeners sign in as usual.
#include "StandinSeed.h"
#include "StandinStateTest.h"
#include "StoreCrash.h"

#include <QJsonArray>

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinSeed;

namespace {

const QString kMika = StandinSeed::kEmail;
const QString kMikaPassword = StandinSeed::kPassword;
const QString kAnn = "ann@example.com";
const QString kAnnPassword = "annspassword1";

class StandinCrashTest : public StandinStateTest {
protected:
    void SetUp() override
    {
        StandinStateTest::SetUp();
        services.seedListener(false);
    }
    void signIn(const QString &email, const QString &password)
    {
        if (state->isLoggedIn())
            state->logOut();
        AuthTask *task = finished(state->logIn(email, password, &screen));
        ASSERT_TRUE(task->result()) << task->errorText().toStdString();
        ASSERT_TRUE(settled());
    }
    // The process is killed where `crash` stopped the store (at the latest, at the next write
    // once everything waiting is on disk); a new one starts.
    void dieAndStart()
    {
        state->flushPending();
        state->addRecentSearch("one write more");
        state->flushPending();
        ASSERT_TRUE(crash.stopped()) << "the moment never came";
        state.reset();
        StoreCrash::startFromDisk();
        restart();
    }
    static std::optional<QString> onDisk(const char *key)
    {
        return StoreCrash::openFromDisk()->stringValue(QString::fromLatin1(key));
    }
    static QByteArray bytesOnDisk(const char *key)
    {
        return StoreCrash::openFromDisk()->bytesValue(QString::fromLatin1(key)).value_or(QByteArray());
    }

    QList<Playlist> rowPlaylists(const QString &email)
    {
        const auto row = services.backend().row("libraries", email);
        return LibraryRow::fromRow(row.value_or(QJsonObject())).playlists.value_or(QList<Playlist>());
    }
    static QStringList names(const QList<Playlist> &playlists)
    {
        QStringList out;
        for (const Playlist &p : playlists)
            out.append(p.name + QStringLiteral(" (%1)").arg(p.songs.size()));
        return out;
    }
    // Another device of the listener's rewrites their playlists.
    void elsewhere(const QString &email, const QString &password, const std::function<void(QList<Playlist> &)> &edit)
    {
        QList<Playlist> lists = rowPlaylists(email);
        edit(lists);
        services.backend().putListener(email, password, *services.backend().row("users", email),
                                       QJsonObject{{"email", email}, {"playlists", columnText(lists)}});
    }

    StoreCrash crash;
};

} // namespace

// Mika and Ann (300 liked songs) have both used the device, Ann last. Mika signs in and the
// process dies just after the disk names Mika as the holder of the device's values.
TEST_F(StandinCrashTest, KilledWhenTheDeviceIsHandedToAnotherListener)
{
    QStringList liked;
    for (int i = 0; i < 300; ++i)
        liked.append(QStringLiteral("ann-%1").arg(i));
    services.backend().putListener(
        kAnn, kAnnPassword, QJsonObject{{"email", kAnn}, {"name", "Ann"}, {"username", "ann"}},
        QJsonObject{{"email", kAnn},
                    {"playlists", columnText(QList<Playlist>{samplePlaylist("Liked songs", liked, true),
                                                             samplePlaylist("Ann's Gym", {"a2"})})}});
    restart();
    signIn(kMika, kMikaPassword);
    const QStringList mikas = names(state->playlists());
    signIn(kAnn, kAnnPassword);
    const QStringList anns = names(state->playlists());
    ASSERT_EQ(anns, (QStringList{"Liked songs (300)", "Ann's Gym (1)"}));

    crash.stopWhen([](int) { return onDisk(AppState::kCloudHolderKey) == kMika; });
    signIn(kMika, kMikaPassword);
    dieAndStart();

    signIn(kMika, kMikaPassword);
    EXPECT_EQ(names(state->playlists()), mikas);
    EXPECT_EQ(names(rowPlaylists(kMika)), mikas) << "Ann's library in Mika's row";
    signIn(kAnn, kAnnPassword);
    EXPECT_EQ(names(state->playlists()), anns);
    EXPECT_EQ(names(rowPlaylists(kAnn)), anns);
}

// Mika's sign-in merges Beta and Fresh, which another device added, and the process dies just
// after the merged playlists are on disk. The other device then renames Beta to Gamma and
// removes Fresh: the next sign-in keeps both edits and Mika's own playlist.
TEST_F(StandinCrashTest, KilledWhenASignInsMergedPlaylistsAreStored)
{
    restart();
    signIn(kMika, kMikaPassword);
    restart(); // no backend session: what Mika does now waits on the device
    state->createPlaylist("Made here");
    ASSERT_TRUE(settled());
    elsewhere(kMika, kMikaPassword, [](QList<Playlist> &lists) {
        lists.append(samplePlaylist("Beta", {"b1"}));
        lists.append(samplePlaylist("Fresh", {"f1"}));
    });

    crash.stopWhen([](int) { return bytesOnDisk(AppState::kPlaylistsKey).contains("Fresh"); });
    signIn(kMika, kMikaPassword);
    dieAndStart();
    elsewhere(kMika, kMikaPassword, [](QList<Playlist> &lists) {
        lists.removeIf([](const Playlist &p) { return p.name == "Fresh"; });
        for (Playlist &p : lists)
            if (p.name == "Beta")
                p.name = "Gamma";
    });

    signIn(kMika, kMikaPassword);
    const QStringList expected{"Liked songs (1)", "Road Trip (2)", "Made here (0)", "Gamma (1)"};
    QStringList device = names(state->playlists());
    QStringList backend = names(rowPlaylists(kMika));
    device.sort();
    backend.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(device, sorted);
    EXPECT_EQ(backend, sorted);
}
