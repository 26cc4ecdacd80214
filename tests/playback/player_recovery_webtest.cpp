// The app's player page in the web engine, against the stand-in's player, losing its page
// while a song plays: a killed renderer, a page that hangs, a player that throws; and the
// player at the end of its queue, where the page stays at the video's end.
#include "StandinServices.h"

#include "playback/Mpris.h"
#include "playback/PlayerController.h"
#include "playback/YouTubeBridge.h"
#include "platform/web/WebEngineScriptHost.h"

#include "PlayerTestPage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QWebEnginePage>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/types.h>

using sorvane::standin::StandinServices;
using namespace sorvane;
using namespace sorvane::test;

namespace {

// How far before the position it was lost at a song may resume: the bridge hands the fresh page
// its start rounded to the millisecond (up to half of one early). The stand-in's player then
// starts exactly there, its clock being the wall clock, not its audio's samples.
constexpr double kSeekGrain = 0.001;

constexpr int kWait = 20000; // the web engine is slow to start on a loaded machine
// A song the stand-in knows, 203 s long.
const QString kVideo = QStringLiteral("SV-09300001");

// Whether a process is still there and not just waiting to be reaped.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.mid(end + 2, 1) != "Z";
}

class PlayerRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override { pointEndpointsAt(services.baseUrl()); }
    // A renderer a test stopped is let go, whatever the test's outcome.
    void TearDown() override
    {
        if (stopped > 0 && processAlive(stopped))
            ::kill(pid_t(stopped), SIGCONT);
    }

    void makePlayer(int stallMs = YouTubeBridge::kStallTimeoutMs)
    {
        PlayerOptions options;
        options.resolver = resolver.function();
        options.mprisServiceName = QString();
        options.pageStallTimeoutMs = stallMs;
        player = std::make_unique<PlayerController>(options);
        // Every position the listener is shown, to catch a jump back to the start.
        QObject::connect(player.get(), &PlayerController::currentTimeChanged, [this] { shown << player->currentTime(); });
    }

    qint64 rendererPid() const
    {
        auto *host = qobject_cast<WebEngineScriptHost *>(player->bridge()->webView());
        return host && host->page() ? host->page()->renderProcessPid() : 0;
    }

    // Started, sounding and past `seconds`.
    bool playingPast(double seconds) const
    {
        return player->isPlaying() && !player->isBuffering() && player->currentTime() > seconds;
    }

    void playSong()
    {
        player->play(testSong("a", 203));
        resolver.answerLast({kVideo});
    }

    StandinServices services;
    PlayerTestResolver resolver;
    std::unique_ptr<PlayerController> player;
    QList<double> shown;
    qint64 stopped = 0;
};

TEST_F(PlayerRecoveryTest, AKilledRendererIsReplacedAndTheSongGoesOnFromItsPosition)
{
    makePlayer();
    playSong();
    ASSERT_TRUE(waitUntil([&] { return playingPast(2.0); }, kWait));
    const qint64 renderer = rendererPid();
    ASSERT_GT(renderer, 0);

    const double before = player->currentTime();
    shown.clear();
    ::kill(pid_t(renderer), SIGKILL);

    ASSERT_TRUE(waitUntil([&] { return rendererPid() > 0 && rendererPid() != renderer && playingPast(before + 1.0); }, kWait))
        << player->isPlaying() << player->isBuffering() << player->currentTime();
    // Resumed where it was, never shown back at the start.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), before - kSeekGrain);
    EXPECT_LT(player->currentTime(), before + 15);
    EXPECT_EQ(player->mpris()->playbackStatus(), "Playing");
}

TEST_F(PlayerRecoveryTest, AStoppedRendererIsReplacedWithinFiveSecondsAndTheSongGoesOnAlone)
{
    makePlayer(); // the bridge's own watch
    QElapsedTimer sinceReport;
    YouTubeBridge *bridge = player->bridge();
    bridge->onTime = [&sinceReport, onTime = bridge->onTime](double c, double d) {
        sinceReport.start();
        onTime(c, d);
    };
    playSong();
    ASSERT_TRUE(waitUntil([&] { return playingPast(1.0); }, kWait));
    auto *host = qobject_cast<WebEngineScriptHost *>(bridge->webView());
    ASSERT_TRUE(host);
    QWebEnginePage *stoppedPage = host->page();
    stopped = rendererPid();
    ASSERT_GT(stopped, 0);
    ::kill(pid_t(stopped), SIGSTOP);
    const double before = player->currentTime();
    shown.clear();

    ASSERT_TRUE(waitUntil([&] { return host->page() != stoppedPage; }, kWait));
    EXPECT_LT(sinceReport.elapsed(), 5000);
    ASSERT_TRUE(waitUntil([&] { return playingPast(before + 1.0); }, kWait))
        << player->isPlaying() << player->isBuffering() << player->currentTime();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), before - kSeekGrain);
    EXPECT_EQ(player->mpris()->playbackStatus(), "Playing");
    // One page plays: the fresh one is heard, and the stopped one is ended, not left to play
    // on should it ever be continued.
    EXPECT_TRUE(waitUntil([&] { return host->page()->recentlyAudible(); }, kWait));
    EXPECT_TRUE(waitUntil([&] { return !processAlive(stopped); }, kWait));
}

TEST_F(PlayerRecoveryTest, AHungPageIsReplacedAndTheSongGoesOn)
{
    QString error;
    ASSERT_TRUE(services.playerFault().set("hang:1500", &error)) << error.toStdString();
    makePlayer(2000);
    playSong();
    ASSERT_TRUE(waitUntil([&] { return playingPast(0.4); }, kWait));
    const qint64 renderer = rendererPid();
    // Only the page loaded now hangs; the one that replaces it is whole.
    ASSERT_TRUE(services.playerFault().set("none", &error));
    const double before = player->currentTime();
    shown.clear();

    ASSERT_TRUE(waitUntil([&] { return rendererPid() != renderer && playingPast(1.6); }, kWait))
        << player->isPlaying() << player->isBuffering() << player->currentTime();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), before - kSeekGrain);
    // The spinning renderer does not stay behind.
    EXPECT_TRUE(waitUntil([&] { return !processAlive(renderer); }, kWait));
}

TEST_F(PlayerRecoveryTest, APlayerThatKeepsBreakingLeavesThePlayerPausedUntilPlay)
{
    QString error;
    ASSERT_TRUE(services.playerFault().set("throw:300", &error)) << error.toStdString();
    makePlayer(1500);
    playSong();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && !player->isBuffering(); }, kWait));

    // Each fresh page breaks again: after a few the player stops saying it plays.
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }, 3 * kWait));
    ASSERT_TRUE(services.playerFault().set("none", &error));
    const double stoppedAt = player->currentTime();
    shown.clear();
    EXPECT_FALSE(player->isBuffering());
    // The listener is told the video service failed, as the screens say for a page that does not come up.
    EXPECT_TRUE(player->resolveFailed());
    EXPECT_TRUE(player->sourceUnreachable());
    EXPECT_EQ(player->mpris()->playbackStatus(), "Paused");
    // And stays so: no endless reloads, and the idle page that replaced the broken one moves
    // nothing.
    QTest::qWait(2000);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), stoppedAt);
    EXPECT_LE(services.server().requestsTo("/iframe_api").size(), 1 + 4);

    // Play brings the song back where it stopped.
    player->togglePlayPause();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->resolveFailed());
    ASSERT_TRUE(waitUntil([&] { return playingPast(stoppedAt + 1.0); }, kWait))
        << player->isPlaying() << player->isBuffering() << player->currentTime();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), stoppedAt - kSeekGrain);
    EXPECT_EQ(player->mpris()->playbackStatus(), "Playing");
}

TEST_F(PlayerRecoveryTest, TheQueuesEndRestsAtZeroWhileThePageStaysAtItsEnd)
{
    makePlayer();
    int reports = 0;
    YouTubeBridge *bridge = player->bridge();
    bridge->onTime = [&reports, onTime = bridge->onTime](double c, double d) {
        ++reports;
        onTime(c, d);
    };
    playSong();
    ASSERT_TRUE(waitUntil([&] { return playingPast(0.2); }, kWait));
    player->seek(201.5);
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }, kWait));

    // The page goes on reporting the end; the song stays at its start.
    const int ended = reports;
    ASSERT_TRUE(waitUntil([&] { return reports >= ended + 2; }, kWait));
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(player->remainingLabel(), QString::fromUtf8("\u22123:23"));

    // Play starts it over.
    player->togglePlayPause();
    ASSERT_TRUE(waitUntil([&] { return playingPast(0.5); }, kWait))
        << player->isPlaying() << player->isBuffering() << player->currentTime();
    EXPECT_LT(player->currentTime(), 15);
}

} // namespace
