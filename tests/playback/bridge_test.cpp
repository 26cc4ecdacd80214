#include "playback/YouTubeBridge.h"

#include "platform/endpoints/Endpoints.h"

#include "FakeScriptHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <chrono>
#include <cmath>
#include <thread>
#include <limits>

using namespace sorvane;
using namespace sorvane::test;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() : host(new FakeScriptHost), bridge(host)
    {
        bridge.onReady = [this] { events << "ready"; };
        bridge.onStateChange = [this](int s) { events << QStringLiteral("state %1").arg(s); };
        bridge.onTime = [this](double c, double d) { events << QStringLiteral("time %1 %2").arg(c).arg(d); };
        bridge.onError = [this](int code) { events << QStringLiteral("error %1").arg(code); };
    }

    FakeScriptHost *host;
    YouTubeBridge bridge;
    QStringList events;
};

TEST_F(BridgeTest, OnlyTheLatestIdBeforeReadyIsLoaded)
{
    bridge.load("aaaaaaaaaaa");
    bridge.load("bbbbbbbbbbb");
    EXPECT_TRUE(host->scripts.isEmpty());
    EXPECT_EQ(bridge.pendingVideoID, "bbbbbbbbbbb");

    host->postReady();
    EXPECT_TRUE(bridge.isReady);
    EXPECT_FALSE(bridge.pendingVideoID.has_value());
    EXPECT_EQ(host->scripts, QStringList{R"(loadVid("bbbbbbbbbbb"))"});
    EXPECT_EQ(events, QStringList{"ready"});

    // A second ready with nothing pending loads nothing and reports ready again.
    host->postReady();
    EXPECT_EQ(host->scripts.size(), 1);
    EXPECT_EQ(events, (QStringList{"ready", "ready"}));

    bridge.load("ccccccccccc");
    EXPECT_EQ(host->lastScript(), R"(loadVid("ccccccccccc"))");
}

TEST_F(BridgeTest, IdsReachThePageOnlyAsStringLiterals)
{
    host->postReady();
    const QString ids[] = {
        "x');alert(1);('",
        R"(x");alert(1);(")",
        R"(\");alert(1);//)",
        "</script><script>alert(1)</script>",
        QString("a") + QChar(0x2028) + "alert(1)" + QChar(0x2029),
        "line\nbreak\ttab",
    };
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        bridge.load(id);
        const QString script = host->lastScript();
        ASSERT_TRUE(script.startsWith("loadVid(\"") && script.endsWith("\")")) << script.toStdString();
        const QString literal = script.mid(8, script.size() - 9);
        // Nothing that could end the literal, the line or a script element survives raw.
        EXPECT_FALSE(literal.contains(QChar(0x2028)) || literal.contains(QChar(0x2029)) || literal.contains('\n'));
        EXPECT_FALSE(literal.contains("</"));
        // And the literal reads back as exactly the id.
        const QJsonDocument back = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
        ASSERT_TRUE(back.isArray());
        EXPECT_EQ(back.array().at(0).toString(), id);
    }
}

TEST_F(BridgeTest, VolumeIsClamped)
{
    const std::pair<int, QString> cases[] = {
        {150, "setVol(100)"}, {-5, "setVol(0)"}, {0, "setVol(0)"}, {100, "setVol(100)"}, {42, "setVol(42)"},
    };
    for (const auto &[volume, script] : cases) {
        bridge.setVolume(volume);
        EXPECT_EQ(host->lastScript(), script) << volume;
    }
}

TEST_F(BridgeTest, MessagesAreDecodedWithFallbacks)
{
    const struct {
        const char *name;
        QVariant body;
        QStringList expected;
    } cases[] = {
        {"state", QVariantMap{{"t", "state"}, {"v", 1}}, {"state 1"}},
        {"state as a whole double", QVariantMap{{"t", "state"}, {"v", 2.0}}, {"state 2"}},
        {"state missing v", QVariantMap{{"t", "state"}}, {"state -1"}},
        {"state v text", QVariantMap{{"t", "state"}, {"v", "1"}}, {"state -1"}},
        {"state v fraction", QVariantMap{{"t", "state"}, {"v", 1.5}}, {"state -1"}},
        {"state v null", QVariantMap{{"t", "state"}, {"v", QVariant()}}, {"state -1"}},
        {"state v beyond an int", QVariantMap{{"t", "state"}, {"v", qint64(1) << 40}}, {"state -1"}},
        {"state v infinite", QVariantMap{{"t", "state"}, {"v", std::numeric_limits<double>::infinity()}}, {"state -1"}},
        {"error", QVariantMap{{"t", "error"}, {"v", 150}}, {"error 150"}},
        {"error missing v", QVariantMap{{"t", "error"}}, {"error 0"}},
        {"error v bool", QVariantMap{{"t", "error"}, {"v", true}}, {"error 0"}},
        {"time", QVariantMap{{"t", "time"}, {"c", 12.5}, {"d", 200}}, {"time 12.5 200"}},
        {"time missing d", QVariantMap{{"t", "time"}, {"c", 3.25}}, {"time 3.25 0"}},
        {"time c text", QVariantMap{{"t", "time"}, {"c", "3"}, {"d", 10.0}}, {"time 0 10"}},
        {"time whole numbers", QVariantMap{{"t", "time"}, {"c", qint64(7)}, {"d", 10u}}, {"time 7 10"}},
        {"time d not a number", QVariantMap{{"t", "time"}, {"c", 1.0}, {"d", std::nan("")}}, {"time 1 0"}},
        {"not a map", QVariantList{QVariantMap{{"t", "ready"}}}, {}},
        {"text body", QVariant("ready"), {}},
        {"numeric t", QVariantMap{{"t", 1}, {"v", 1}}, {}},
        {"missing t", QVariantMap{{"v", 1}}, {}},
        {"unknown t", QVariantMap{{"t", "progress"}, {"v", 1}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        host->post(c.body);
        EXPECT_EQ(events, c.expected);
    }
    EXPECT_FALSE(bridge.isReady);
}

TEST_F(BridgeTest, MessagesWithoutCallbacksAreHarmless)
{
    bridge.onReady = nullptr;
    bridge.onStateChange = nullptr;
    bridge.onTime = nullptr;
    bridge.onError = nullptr;
    host->postState(1);
    host->postTime(1, 2);
    host->postError(5);
    host->postReady();
    EXPECT_TRUE(bridge.isReady);
}

TEST_F(BridgeTest, FailedPageIsReloadedForThePendingIdABoundedNumberOfTimes)
{
    int gaveUp = 0;
    bridge.onPageFailed = [&] { ++gaveUp; };
    bridge.load("aaaaaaaaaaa");
    EXPECT_EQ(host->reloads, 0); // a page still loading is left alone

    // Each failure while the id waits reloads at once, the id kept pending.
    for (int i = 1; i <= YouTubeBridge::kMaxReloads; ++i) {
        host->finishLoad(false);
        EXPECT_EQ(host->reloads, i);
        EXPECT_EQ(bridge.pendingVideoID, "aaaaaaaaaaa");
        EXPECT_EQ(gaveUp, 0);
    }
    // Out of attempts: the id is given up and the owner told, once.
    host->finishLoad(false);
    EXPECT_EQ(host->reloads, YouTubeBridge::kMaxReloads);
    EXPECT_FALSE(bridge.pendingVideoID.has_value());
    EXPECT_EQ(gaveUp, 1);

    // Asking again (a retry, another song) gets fresh attempts.
    bridge.load("bbbbbbbbbbb");
    EXPECT_EQ(host->reloads, YouTubeBridge::kMaxReloads + 1);
    host->finishLoad(true);
    host->postReady();
    EXPECT_EQ(host->scripts, QStringList{R"(loadVid("bbbbbbbbbbb"))"});
}

TEST_F(BridgeTest, PageThatNeverReportsReadyCountsAsFailed)
{
    int gaveUp = 0;
    bridge.onPageFailed = [&] { ++gaveUp; };
    bridge.setReadyTimeout(20);
    bridge.load("aaaaaaaaaaa");
    ASSERT_TRUE(waitUntil([&] { return gaveUp == 1; }));
    EXPECT_EQ(host->reloads, YouTubeBridge::kMaxReloads);
    EXPECT_TRUE(host->scripts.isEmpty());

    // A page that does come up in time is left alone.
    bridge.load("bbbbbbbbbbb");
    host->postReady();
    QTest::qWait(100);
    EXPECT_EQ(host->reloads, YouTubeBridge::kMaxReloads + 1);
    EXPECT_EQ(gaveUp, 1);
    EXPECT_EQ(host->scripts, QStringList{R"(loadVid("bbbbbbbbbbb"))"});
}

TEST_F(BridgeTest, WithoutAutoplayTheVideoIsCuedNowOrOnceReady)
{
    bridge.load("aaaaaaaaaaa", false);
    host->postReady();
    bridge.load("bbbbbbbbbbb", false);
    EXPECT_EQ(host->scripts, (QStringList{R"(cueVid("aaaaaaaaaaa"))", R"(cueVid("bbbbbbbbbbb"))"}));
}

TEST_F(BridgeTest, PageLostAfterReadyKeepsIdsPendingUntilReadyAgain)
{
    host->postReady();
    host->finishLoad(false); // e.g. the renderer died
    EXPECT_FALSE(bridge.isReady);

    bridge.load("aaaaaaaaaaa");
    EXPECT_TRUE(host->scripts.isEmpty());
    EXPECT_EQ(host->reloads, 1);

    host->finishLoad(true);
    host->postReady();
    EXPECT_EQ(host->scripts, QStringList{R"(loadVid("aaaaaaaaaaa"))"});
}

TEST_F(BridgeTest, AReadyPageThatDiesOrFallsSilentWhilePlayingIsReportedLost)
{
    enum class Way { died, silent };
    for (const Way way : {Way::died, Way::silent}) {
        SCOPED_TRACE(way == Way::died ? "died" : "silent");
        auto *page = new FakeScriptHost;
        YouTubeBridge b(page);
        int lost = 0;
        b.onPageLost = [&] { ++lost; };
        b.setStallTimeout(50);
        b.setPlaybackExpected(true);
        page->postReady();
        if (way == Way::died)
            page->finishLoad(false);
        ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
        EXPECT_FALSE(b.isReady);
        // Nobody asked for the page again: a dead one waits for the next load, a hung one is
        // replaced at once so that it stops spinning.
        EXPECT_EQ(page->reloads, way == Way::died ? 0 : 1);

        // The next load goes to a fresh page and starts where it is told.
        b.load("aaaaaaaaaaa", true, 42.5);
        page->finishLoad(true);
        page->postReady();
        EXPECT_EQ(page->lastScript(), R"(loadVid("aaaaaaaaaaa",42.500))");
        EXPECT_EQ(lost, 1);
    }
}

TEST_F(BridgeTest, SilenceCountsOnlyWhilePlaybackIsExpected)
{
    int lost = 0;
    bridge.onPageLost = [&] { ++lost; };
    bridge.setStallTimeout(100);
    host->postReady();

    // Paused: a quiet page is fine.
    QTest::qWait(250);
    // Playing: a page that keeps reporting is alive.
    bridge.setPlaybackExpected(true);
    for (int i = 0; i < 10; ++i) {
        host->postTime(i, 200);
        QTest::qWait(30);
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(host->reloads, 0);
    // Going quiet while playing (a buffering player may report nothing): the player is asked
    // for its time, and an answer will do, however many times it is asked.
    const auto probes = [&] { return host->scripts.filter("player.getCurrentTime()").size(); };
    for (int asked = 1; asked <= 4; ++asked) {
        ASSERT_TRUE(waitUntil([&] { return probes() == asked; }));
        host->postTime(11, 200);
    }
    EXPECT_EQ(lost, 0);
    // No answer is a hang.
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
    EXPECT_EQ(probes(), 5);
}

TEST_F(BridgeTest, SilenceWhileTheAppItselfCouldNotRunIsNotTakenForAHang)
{
    int lost = 0;
    bridge.onPageLost = [&] { ++lost; };
    bridge.setStallTimeout(100);
    host->postReady();
    bridge.setPlaybackExpected(true);
    const auto probes = [&] { return host->scripts.filter("player.getCurrentTime()").size(); };
    ASSERT_TRUE(waitUntil([&] { return probes() == 1; }));
    // The app's thread is busy for longer than the watch waits: when it runs again, the page is
    // asked once more instead of being given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(probes(), 2);
    host->postTime(4, 200);
    EXPECT_EQ(lost, 0);
    // A page that then says nothing while the app runs freely is still lost.
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
}

TEST_F(BridgeTest, AtItsOwnPaceAReportingPageIsKeptAndAStoppedOneIsLostWithinFiveSeconds)
{
    int lost = 0;
    bridge.onPageLost = [&] { ++lost; };
    host->postReady();
    bridge.setPlaybackExpected(true);
    // Reports twice a second, for longer than the watch waits, keep the page.
    QElapsedTimer playing;
    playing.start();
    QElapsedTimer sinceReport;
    while (playing.elapsed() < YouTubeBridge::kStallTimeoutMs + 1000) {
        host->postTime(playing.elapsed() / 1000.0, 200);
        sinceReport.start();
        QTest::qWait(500);
    }
    EXPECT_EQ(lost, 0);
    // Then the page stops (its renderer stopped, not killed): it is given up and replaced soon
    // enough that the listener hears a gap, not a dead player.
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }, 10000));
    EXPECT_LT(sinceReport.elapsed(), 5000);
    EXPECT_EQ(host->reloads, 1);
}

TEST_F(BridgeTest, BufferingThatNeverEndsWhilePlayingCountsAsLost)
{
    int lost = 0;
    bridge.onPageLost = [&] { ++lost; };
    bridge.setBufferingTimeout(150);
    host->postReady();
    const auto alive = [&](int ms) {
        for (int t = 0; t < ms; t += 30) {
            host->postTime(5, 200);
            QTest::qWait(30);
        }
    };

    // Buffering while paused, and buffering that ends, are fine.
    host->postState(3);
    alive(300);
    bridge.setPlaybackExpected(true);
    alive(90);
    host->postState(1);
    alive(300);
    EXPECT_EQ(lost, 0);

    // Buffering on and on while playing, though the page keeps reporting, is not.
    host->postState(3);
    alive(90);
    EXPECT_EQ(lost, 0);
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
    EXPECT_EQ(host->reloads, 1); // the stuck page is replaced
}

TEST_F(BridgeTest, APendingIdKeepsItsStartUntilDroppedOrLoaded)
{
    bridge.load("aaaaaaaaaaa", false, 12.25);
    bridge.dropPending();
    EXPECT_FALSE(bridge.pendingVideoID.has_value());
    bridge.load("bbbbbbbbbbb", true, 7);
    host->postReady();
    // A start of 0 (or nonsense) sends no start at all.
    bridge.load("ccccccccccc", false, 0);
    bridge.load("ddddddddddd", true, std::nan(""));
    EXPECT_EQ(host->scripts, (QStringList{R"(loadVid("bbbbbbbbbbb",7.000))", R"(cueVid("ccccccccccc"))",
                                          R"(loadVid("ddddddddddd"))"}));
}

TEST(PlayerPage, AddressesEnterThePageOnlyAsStringLiterals)
{
    Endpoints e = Endpoints::builtIn();
    e.server = R"(https://a.test/</script><script>alert(1)</script>"@ORIGIN@)";
    e.youtube = "https://b.test/'@ORIGIN@";
    const QString html = playerPageHtml(e);

    EXPECT_EQ(html.count("<script"), 1);
    EXPECT_EQ(html.count("</script>"), 1);
    EXPECT_FALSE(html.contains("@ORIGIN@") || html.contains("@IFRAME_API@"));

    const auto literalAfter = [&](const QString &prefix, const QString &end) {
        const qsizetype from = html.indexOf(prefix) + prefix.size();
        const QString literal = html.mid(from, html.indexOf(end, from) - from);
        return QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString();
    };
    EXPECT_EQ(literalAfter("tag.src = ", ";\n"), e.youtube + "/iframe_api");
    EXPECT_EQ(literalAfter("origin: ", ", widget_referrer"), e.server);
    EXPECT_EQ(literalAfter("widget_referrer: ", " }"), e.server);
}

} // namespace
