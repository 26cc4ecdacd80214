/*
 * Drives the player's MPRIS service over the session bus the way a desktop media client would.
 * Each test builds a PlayerRig published under a per-process name and talks to it from a second
 * named connection. It also records the PropertiesChanged and Seeked signals the service emits,
 * and call, property, metadata and takeChanges wrap the bus round trips. Tests compare what the
 * bus shows with PlayerController and with the scripts the rig's page received. One test runs
 * playerctl when it is installed, and track object paths are checked on their own.
 */
#include "PlayerTestPage.h"
#include "TestSupport.h"

#include "playback/Mpris.h"
#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <limits>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

// The player is published under a name of its own per test process (ctest runs many at once
// on one bus) and spoken to from a second connection, so every call goes through the bus.
class MprisTest : public ::testing::Test {
protected:
    // Appending the process id keeps parallel test processes from claiming the same bus name.
    static QString playerName() { return QStringLiteral("sorvane.test%1").arg(QCoreApplication::applicationPid()); }
    static QString serviceName() { return QStringLiteral("org.mpris.MediaPlayer2.") + playerName(); }

    void SetUp() override
    {
        // Without a session bus every test is skipped rather than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        rig = std::make_unique<PlayerRig>(serviceName());
        ASSERT_TRUE(rig->player->mpris()->isPublished());
        rig->page->ready();
        // The connection name must match the one released in TearDown, so that each test gets a
        // fresh client.
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-test-client")));
        ASSERT_TRUE(client->isConnected());
        // Signals are subscribed by sender and path, so only this test's service is recorded.
        client->connect(serviceName(), kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", &changes,
                        SLOT(record(QDBusMessage)));
        client->connect(serviceName(), kPath, kPlayer, "Seeked", &seeks, SLOT(record(QDBusMessage)));
    }

    void TearDown() override
    {
        // The published service goes away before the client is dropped. The disconnect by name
        // releases Qt's named connection, so the next connectToBus with this name builds a new
        // one.
        rig.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client"));
    }

    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), kPath, interface, method);
        message.setArguments(args);
        // The call is made asynchronously and awaited with waitUntil, because the service
        // answering it lives in this same process.
        QDBusPendingCall pending = client->asyncCall(message);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        // Failures are reported through EXPECT, so the reply is still returned and callers see
        // whatever arrived.
        return pending.reply();
    }

    QVariant property(const QString &interface, const QString &name)
    {
        const QDBusMessage reply = call("org.freedesktop.DBus.Properties", "Get", {interface, name});
        // Get answers with one variant wrapped in QDBusVariant, and this unwraps it. A reply with
        // no arguments gives an empty QVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Metadata comes back as a still-encoded QDBusArgument, which qdbus_cast decodes into a map.
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(property(kPlayer, "Metadata").value<QDBusArgument>()); }

    // The properties announced by PropertiesChanged since the last call, latest value each.
    QVariantMap takeChanges()
    {
        QVariantMap out;
        for (const QDBusMessage &m : changes.messages) {
            // Every announcement must be for the Player interface; no root property is expected to
            // change.
            EXPECT_EQ(m.arguments().value(0).toString(), kPlayer);
            const QVariantMap changed = qdbus_cast<QVariantMap>(m.arguments().value(1).value<QDBusArgument>());
            for (auto it = changed.cbegin(); it != changed.cend(); ++it)
                out.insert(it.key(), it.value());
        }
        changes.messages.clear();
        return out;
    }

    PlayerController &player() { return *rig->player; }

    std::unique_ptr<PlayerRig> rig;
    std::unique_ptr<QDBusConnection> client;
    BusSignalRecorder changes;
    BusSignalRecorder seeks;
};

Song artSong(const QString &id)
{
    // The length is 200 seconds, which MPRIS reports in microseconds as 200'000'000; the ampersand
    // checks that the title passes through unescaped.
    Song s = testSong(id, 200);
    s.title = QStringLiteral("Night & Day");
    s.artist = QStringLiteral("The Artist");
    s.album = QStringLiteral("An Album");
    return s;
}

} // namespace

TEST_F(MprisTest, RootInterfaceNamesThePlayer)
{
    EXPECT_EQ(property(kRoot, "Identity").toString(), "Sorvane");
    EXPECT_EQ(property(kRoot, "CanRaise").toBool(), true);
    EXPECT_EQ(property(kRoot, "CanQuit").toBool(), true);
    EXPECT_EQ(property(kRoot, "SupportedUriSchemes").toStringList(), QStringList{"sorvane"});
    EXPECT_EQ(property(kRoot, "HasTrackList").toBool(), false);
    for (const char *can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek", "CanControl"})
        EXPECT_TRUE(property(kPlayer, can).toBool()) << can;
}

TEST_F(MprisTest, StatusMetadataAndPositionFollowThePlayer)
{
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Stopped");

    rig->playLoaded(artSong("id/1"));
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Playing");
    const QVariantMap meta = metadata();
    // Characters other than letters and digits are hex-escaped after an underscore, so the slash
    // in "id/1" becomes _2F.
    EXPECT_EQ(meta.value("mpris:trackid").value<QDBusObjectPath>().path(), "/app/sorvane/track/id_2F1");
    EXPECT_EQ(meta.value("xesam:title").toString(), "Night & Day");
    EXPECT_EQ(meta.value("xesam:artist").toStringList(), QStringList{"The Artist"});
    EXPECT_EQ(meta.value("xesam:album").toString(), "An Album");
    EXPECT_EQ(meta.value("mpris:length").toLongLong(), 200'000'000);
    // No artUrl key is published for this song.
    EXPECT_FALSE(meta.contains("mpris:artUrl"));

    // A time report moves Position to 12.5 s, which is 12'500'000 µs, and replaces the length with
    // the reported 215 s.
    rig->page->time(12.5, 215);
    EXPECT_EQ(property(kPlayer, "Position").toLongLong(), 12'500'000);
    EXPECT_EQ(metadata().value("mpris:length").toLongLong(), 215'000'000);

    // Drops the announcements from loading so that only the pause is examined.
    takeChanges();
    player().togglePlayPause();
    EXPECT_EQ(property(kPlayer, "PlaybackStatus").toString(), "Paused");
    QVariantMap changed;
    // Signals arrive asynchronously, so changes are gathered until the status appears.
    EXPECT_TRUE(waitUntil([&] {
        changed.insert(takeChanges());
        return changed.contains("PlaybackStatus");
    }));
    EXPECT_EQ(changed.value("PlaybackStatus").toString(), "Paused");
    EXPECT_FALSE(changed.contains("Metadata")); // only what changed is announced

    player().setVolume(40);
    // The player's 0 to 100 volume is published divided by 100.
    EXPECT_DOUBLE_EQ(property(kPlayer, "Volume").toDouble(), 0.4);
}

TEST_F(MprisTest, CommandsReachThePlayer)
{
    rig->playLoaded(artSong("a"), QList<Song>{artSong("a"), artSong("b")});
    rig->page->time(20, 200);
    rig->takeScripts();

    // Play while already playing sends nothing to the page, so the script list below holds only
    // three entries; Stop is sent as pauseVid().
    call(kPlayer, "Play"); // already playing
    EXPECT_TRUE(player().isPlaying());
    call(kPlayer, "Pause");
    EXPECT_FALSE(player().isPlaying());
    call(kPlayer, "PlayPause");
    EXPECT_TRUE(player().isPlaying());
    call(kPlayer, "Stop");
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(rig->takeScripts(), (QStringList{"pauseVid()", "playVid()", "pauseVid()"}));

    const QDBusObjectPath track(MprisService::trackObjectPath("a"));
    // 61'500'000 µs is 61.5 s, and the Seeked signal carries the same value back in microseconds.
    call(kPlayer, "SetPosition", {QVariant::fromValue(track), qlonglong(61'500'000)});
    EXPECT_EQ(player().currentTime(), 61.5);
    EXPECT_EQ(rig->takeScripts(), QStringList{"seekVid(61.5)"});
    EXPECT_TRUE(waitUntil([&] { return !seeks.messages.isEmpty(); }));
    EXPECT_EQ(seeks.messages.value(0).arguments().value(0).toLongLong(), 61'500'000);

    // Meant for another song, or past the end: ignored.
    call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath(MprisService::trackObjectPath("b"))), qlonglong(1'000'000)});
    // 500 s lies past the 200 s length.
    call(kPlayer, "SetPosition", {QVariant::fromValue(track), qlonglong(500'000'000)});
    EXPECT_TRUE(rig->takeScripts().isEmpty());

    call(kPlayer, "Next");
    EXPECT_EQ(player().current().id, "b");
    call(kPlayer, "Previous");
    EXPECT_EQ(player().current().id, "a");
    // After Next and then Previous, "a" is current and "b" is back in the queue.
    EXPECT_EQ(ids(player().queue()->songs()), QStringList{"b"});
}

TEST_F(MprisTest, VolumeIsWritableAndRaiseReachesTheApp)
{
    rig->playLoaded(artSong("a"));
    rig->takeScripts();
    const struct {
        double mpris;
        double volume;
        const char *script;
    } cases[] = {
        {0.3, 30, "setVol(30)"}, {0.29, 29, "setVol(29)"}, {1.5, 100, "setVol(100)"}, {-0.2, 0, "setVol(0)"}, {1.0, 100, "setVol(100)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mpris);
        // Set takes the value wrapped in QDBusVariant, as the Properties interface requires.
        call("org.freedesktop.DBus.Properties", "Set", {kPlayer, "Volume", QVariant::fromValue(QDBusVariant(c.mpris))});
        EXPECT_EQ(player().volume(), c.volume);
        EXPECT_EQ(rig->takeScripts(), QStringList{c.script});
        EXPECT_EQ(property(kPlayer, "Volume").toDouble(), c.volume / 100);
    }

    int raised = 0;
    // onRaise is a plain callback, so Raise has been counted by the time the call returns.
    player().mpris()->onRaise = [&] { ++raised; };
    call(kRoot, "Raise");
    EXPECT_EQ(raised, 1);
}

// A volume that is not a finite number is refused with the bus's invalid-argument error, and
// the player is left as it was (no mute from a NaN clamped to 0).
TEST_F(MprisTest, AVolumeThatIsNotAFiniteNumberIsRefusedAsAnInvalidArgument)
{
    rig->playLoaded(artSong("a"));
    player().setVolume(60);
    rig->takeScripts();
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"minus infinity", -std::numeric_limits<double>::infinity()},
        {"a text", QStringLiteral("0.5")},
        {"an integer", 1},
        {"a bool", false},
    };
    // Only a finite double is accepted. Texts, integers and bools are refused too, and none of
    // them changes the volume or sends a script.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), kPath, "org.freedesktop.DBus.Properties", "Set");
        message.setArguments({kPlayer, "Volume", QVariant::fromValue(QDBusVariant(c.value))});
        QDBusPendingCall pending = client->asyncCall(message);
        ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_EQ(pending.error().name(), "org.freedesktop.DBus.Error.InvalidArgs") << pending.error().message().toStdString();
        EXPECT_EQ(player().volume(), 60);
        EXPECT_EQ(rig->takeScripts(), QStringList());
    }
    EXPECT_DOUBLE_EQ(property(kPlayer, "Volume").toDouble(), 0.6);

    // Every other property stays read-only.
    QDBusMessage rate = QDBusMessage::createMethodCall(serviceName(), kPath, "org.freedesktop.DBus.Properties", "Set");
    // Rate is one of the read-only properties, so writing it gives PropertyReadOnly rather than
    // InvalidArgs.
    rate.setArguments({kPlayer, "Rate", QVariant::fromValue(QDBusVariant(2.0))});
    QDBusPendingCall pending = client->asyncCall(rate);
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    EXPECT_EQ(pending.error().name(), "org.freedesktop.DBus.Error.PropertyReadOnly");
}

TEST_F(MprisTest, QuitEndsTheAppAndOpenUriTakesSongLinksOnly)
{
    int quits = 0;
    QStringList opened;
    player().mpris()->onQuit = [&] { ++quits; };
    player().mpris()->onOpenUri = [&](const QString &uri) { opened.append(uri); };

    call(kRoot, "Quit");
    // Quit may reach its callback after the reply, so the count is awaited.
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));

    call(kPlayer, "OpenUri", {QStringLiteral("sorvane://song/11")});
    // The scheme is compared without regard to case, and the URI is passed on unchanged.
    call(kPlayer, "OpenUri", {QStringLiteral("SORVANE://song/12")});
    EXPECT_EQ(opened, (QStringList{"sorvane://song/11", "SORVANE://song/12"}));

    // A scheme not listed is refused with an error, not dropped silently.
    for (const QString uri : {"https://example.com/song/1", "file:///etc/passwd", "not a link"}) {
        SCOPED_TRACE(uri.toStdString());
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), kPath, kPlayer, "OpenUri");
        message.setArguments({uri});
        QDBusPendingCall pending = client->asyncCall(message);
        ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_TRUE(pending.isError());
    }
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(MprisTest, SeeksAndRestartsAnnounceTheNewPosition)
{
    rig->playLoaded(artSong("a"));
    player().seek(30);
    player().next(false); // empty queue: back to the start
    // The explicit seek and the restart each emit Seeked, in that order: 30 s as 30'000'000, then
    // 0.
    EXPECT_TRUE(waitUntil([&] { return seeks.messages.size() == 2; }));
    EXPECT_EQ(seeks.messages.value(0).arguments().value(0).toLongLong(), 30'000'000);
    EXPECT_EQ(seeks.messages.value(1).arguments().value(0).toLongLong(), 0);
}

TEST_F(MprisTest, AnOrdinaryMediaClientSeesAndDrivesIt)
{
    const QString playerctl = QStandardPaths::findExecutable("playerctl");
    if (playerctl.isEmpty())
        GTEST_SKIP() << "playerctl is not installed";
    rig->playLoaded(artSong("a"));

    auto run = [&](const QStringList &args) {
        QProcess process;
        // The -p option takes the part of the bus name after org.mpris.MediaPlayer2., which is
        // playerName().
        process.start(playerctl, QStringList{"-p", playerName()} + args);
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(run({"metadata", "xesam:title"}), "Night & Day");
    EXPECT_EQ(run({"status"}), "Playing");
    run({"play-pause"});
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(run({"status"}), "Paused");
    run({"volume", "0.3"});
    // playerctl sets the volume in MPRIS's 0 to 1 range, so 0.3 arrives as 30.
    EXPECT_EQ(player().volume(), 30);
}

// The underscore is escaped as well (a_b becomes a_5Fb), which keeps a-b and a_b distinct. An
// empty id maps to a lone underscore, and each UTF-8 byte of é is escaped separately.
TEST(MprisTrackId, DistinctIdsGiveDistinctValidPaths)
{
    const std::pair<const char *, const char *> cases[] = {
        {"abc123", "/app/sorvane/track/abc123"},
        {"a-b", "/app/sorvane/track/a_2Db"},
        {"a_b", "/app/sorvane/track/a_5Fb"},
        {"", "/app/sorvane/track/_"},
        {"\xC3\xA9/..", "/app/sorvane/track/_C3_A9_2F_2E_2E"},
    };
    for (const auto &[id, path] : cases) {
        const QString p = MprisService::trackObjectPath(QString::fromUtf8(id));
        EXPECT_EQ(p, path);
        EXPECT_EQ(QDBusObjectPath(p).path(), p) << "not a valid object path";
    }
}
