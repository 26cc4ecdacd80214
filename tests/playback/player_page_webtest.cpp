// The real player page in the web engine, with a stand-in iframe API served locally.
#include "playback/HiddenPlayerHost.h"
#include "playback/YouTubeBridge.h"
#include "platform/web/WebEngineScriptHost.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>

#include <optional>

#include <csignal>
#include <sys/types.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

constexpr int kWait = 20000; // the web engine is slow to start on a loaded machine

// A small iframe API: the player reports ready, records every call in window.fakeCalls and
// answers like the real one (state changes, times, an error for one special id).
const QByteArray kFakeIframeApi = R"JS(
(function () {
  window.fakeCalls = [];
  function Player(element, options) {
    var self = this;
    window.fakePlayerElement = element;
    window.fakePlayerOptions = options;
    this.events = options.events;
    this.time = 0;
    this.duration = 0;
    setTimeout(function () { self.events.onReady({ target: self }); }, 0);
  }
  Player.prototype.loadVideoById = function (id) {
    fakeCalls.push(['load', id]);
    if (id === 'unplayable1') { this.events.onError({ data: 150 }); return; }
    this.duration = 212.5;
    this.events.onStateChange({ data: 3 });
    this.events.onStateChange({ data: 1 });
  };
  Player.prototype.playVideo = function () { fakeCalls.push(['play']); this.events.onStateChange({ data: 1 }); };
  Player.prototype.pauseVideo = function () { fakeCalls.push(['pause']); this.events.onStateChange({ data: 2 }); };
  Player.prototype.seekTo = function (s, ahead) { fakeCalls.push(['seek', s, ahead]); this.time = s; };
  Player.prototype.setVolume = function (v) { fakeCalls.push(['volume', v]); };
  Player.prototype.getCurrentTime = function () { return this.time; };
  Player.prototype.getDuration = function () { return this.duration; };
  window.YT = { Player: Player };
  setTimeout(function () { window.onYouTubeIframeAPIReady(); }, 0);
})();
)JS";

class PlayerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pointEndpointsAt(server.baseUrl());
        serveApi(true);
    }

    void serveApi(bool available)
    {
        server.route("GET", "/iframe_api",
                     available ? FakeHttpServer::text(kFakeIframeApi, "text/javascript")
                               : FakeHttpServer::text("gone", "text/plain", 404));
    }

    void makeBridge()
    {
        bridge = std::make_unique<YouTubeBridge>();
        bridge->onReady = [this] { ++readyCount; };
        bridge->onStateChange = [this](int s) { states << s; };
        bridge->onTime = [this](double c, double d) { times.append({c, d}); };
        bridge->onError = [this](int code) { errors << code; };
    }

    QWebEnginePage *page() const
    {
        auto *host = qobject_cast<WebEngineScriptHost *>(bridge->webView());
        return host ? host->page() : nullptr;
    }

    // Evaluates an expression in the page and returns its JSON text.
    QJsonValue inPage(const QString &expression)
    {
        std::optional<QString> result;
        page()->runJavaScript("JSON.stringify(" + expression + ")", [&](const QVariant &v) { result = v.toString(); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, kWait));
        const QJsonDocument doc = QJsonDocument::fromJson(("[" + result.value_or("null") + "]").toUtf8());
        return doc.array().at(0);
    }

    QJsonArray calls() { return inPage("window.fakeCalls || []").toArray(); }

    FakeHttpServer server;
    std::unique_ptr<YouTubeBridge> bridge;
    int readyCount = 0;
    QList<int> states;
    QList<std::pair<double, double>> times;
    QList<int> errors;
};

TEST_F(PlayerPageTest, PendingIdIsPlayedOnceReadyAndMessagesAreDecoded)
{
    makeBridge();
    ASSERT_NE(page(), nullptr);
    bridge->load("dQw4w9WgXcQ");

    ASSERT_TRUE(waitUntil([&] { return readyCount == 1; }, kWait));
    EXPECT_TRUE(bridge->isReady);
    ASSERT_TRUE(waitUntil([&] { return states == QList<int>{3, 1}; }, kWait)) << states.size();
    EXPECT_EQ(calls(), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}}));

    // The player was made in element "p" with the service's address as origin and referrer.
    EXPECT_EQ(inPage("window.fakePlayerElement").toString(), "p");
    const QJsonObject vars = inPage("window.fakePlayerOptions.playerVars").toObject();
    EXPECT_EQ(vars, (QJsonObject{{"playsinline", 1}, {"controls", 0}, {"disablekb", 1},
                                 {"origin", server.baseUrl()}, {"widget_referrer", server.baseUrl()}}));

    // Commands reach the player; time reports carry its current time and duration.
    bridge->evaluate("seekVid(42.5)");
    bridge->setVolume(150);
    bridge->evaluate("pauseVid()");
    bridge->evaluate("playVid()");
    ASSERT_TRUE(waitUntil([&] { return states.size() == 4; }, kWait));
    EXPECT_EQ(states, (QList<int>{3, 1, 2, 1}));
    EXPECT_EQ(calls(), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}, QJsonArray{"seek", 42.5, true},
                                   QJsonArray{"volume", 100}, QJsonArray{"pause"}, QJsonArray{"play"}}));
    ASSERT_TRUE(waitUntil([&] { return !times.isEmpty() && times.last() == std::pair(42.5, 212.5); }, kWait));

    bridge->load("unplayable1");
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, kWait));
    EXPECT_EQ(errors, QList<int>{150});
}

TEST_F(PlayerPageTest, HostileIdsCannotRunScript)
{
    makeBridge();
    ASSERT_TRUE(waitUntil([&] { return bridge->isReady; }, kWait));

    const QStringList ids = {
        "x');window.injected=1;('",
        R"(x");window.injected=1;(")",
        R"(\");window.injected=1;//)",
        "</script><script>window.injected=1</script>",
        QString("x") + QChar(0x2028) + "window.injected=1",
    };
    for (const QString &id : ids)
        bridge->load(id);
    bridge->load("sentinel000"); // scripts run in order: once this lands, all the others have

    QJsonArray expected;
    for (const QString &id : ids)
        expected.append(QJsonArray{"load", id});
    expected.append(QJsonArray{"load", "sentinel000"});
    ASSERT_TRUE(waitUntil([&] { return calls().size() == expected.size(); }, kWait));
    EXPECT_EQ(calls(), expected);
    EXPECT_TRUE(inPage("typeof window.injected").toString() == "undefined");
}

TEST_F(PlayerPageTest, PageWhosePlayerScriptFailedIsReloadedForTheNextId)
{
    serveApi(false); // offline at start
    makeBridge();
    ASSERT_TRUE(waitUntil([&] { return bridge->webView()->lastLoadFailed(); }, kWait));
    EXPECT_FALSE(bridge->isReady);

    serveApi(true); // back online
    bridge->load("dQw4w9WgXcQ");
    ASSERT_TRUE(waitUntil([&] { return readyCount == 1; }, kWait));
    ASSERT_TRUE(waitUntil([&] { return states == QList<int>{3, 1}; }, kWait));
    EXPECT_EQ(calls(), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}}));
    EXPECT_FALSE(bridge->webView()->lastLoadFailed());
}

TEST_F(PlayerPageTest, RendererThatDiedCountsAsAFailedPageAndIsReloaded)
{
    makeBridge();
    ASSERT_TRUE(waitUntil([&] { return readyCount == 1; }, kWait));
    const qint64 renderer = page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ::kill(pid_t(renderer), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return bridge->webView()->lastLoadFailed(); }, kWait));
    EXPECT_FALSE(bridge->isReady);

    bridge->load("dQw4w9WgXcQ");
    ASSERT_TRUE(waitUntil([&] { return readyCount == 2; }, kWait));
    ASSERT_TRUE(waitUntil([&] { return states == QList<int>{3, 1}; }, kWait));
    EXPECT_EQ(calls(), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}}));
}

TEST_F(PlayerPageTest, RemountingTheHostLeavesThePageAndPlaybackAlone)
{
    makeBridge();
    bridge->load("dQw4w9WgXcQ");
    ASSERT_TRUE(waitUntil([&] { return states == QList<int>{3, 1}; }, kWait));
    ScriptHost *const webView = bridge->webView();

    QQuickItem root;
    auto first = std::make_unique<HiddenPlayerHost>();
    first->setBridge(bridge.get());
    first->setParentItem(&root);
    first->setParentItem(nullptr);
    first.reset();
    HiddenPlayerHost second(&root);
    second.setBridge(bridge.get());
    EXPECT_EQ(second.implicitWidth(), 1);
    EXPECT_EQ(second.implicitHeight(), 1);
    EXPECT_LT(second.opacity(), 0.05);

    // Time reports go on; nothing was reloaded or played again.
    const qsizetype before = times.size();
    ASSERT_TRUE(waitUntil([&] { return times.size() >= before + 2; }, kWait));
    EXPECT_EQ(bridge->webView(), webView);
    EXPECT_EQ(readyCount, 1);
    EXPECT_EQ(states, (QList<int>{3, 1}));
    EXPECT_EQ(calls(), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}}));
}

TEST_F(PlayerPageTest, TimeIsReportedEveryHalfSecondWithoutAView)
{
    // A hidden page would have its timers slowed to about one a second or less.
    makeBridge();
    ASSERT_TRUE(waitUntil([&] { return readyCount == 1; }, kWait));
    times.clear();
    QTest::qWait(5000);
    EXPECT_GE(times.size(), 7);
}

TEST(WebEngineScriptHost, MessagesPostedBeforeTheChannelIsUpAreDelivered)
{
    // The page posts while it is still being parsed, long before the channel has connected.
    WebEngineScriptHost host(R"(<html><body><script>
        for (var i = 0; i < 3; ++i) window.webkit.messageHandlers.bridge.postMessage({ t: 'early', n: i });
        window.webkit.messageHandlers.bridge.postMessage('plain');
    </script></body></html>)", QUrl("http://127.0.0.1:9/"));
    QVariantList got;
    QObject::connect(&host, &ScriptHost::messagePosted, [&](const QVariant &body) { got << body; });
    ASSERT_TRUE(waitUntil([&] { return got.size() == 4; }, kWait));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[i], (QVariantMap{{"t", "early"}, {"n", double(i)}}));
    EXPECT_EQ(got[3], QVariant("plain"));
    EXPECT_FALSE(host.lastLoadFailed());
}

// Start-up holds the page back until the window has drawn: a held host makes no page and
// drops scripts and reloads, and once released it loads and talks like any other.
TEST(WebEngineScriptHost, AHeldHostStartsOnRelease)
{
    WebEngineScriptHost::holdStarts();
    WebEngineScriptHost host(R"(<html><body><script>
        window.webkit.messageHandlers.bridge.postMessage('up');
    </script></body></html>)", QUrl("http://127.0.0.1:9/"));
    QVariantList got;
    QObject::connect(&host, &ScriptHost::messagePosted, [&](const QVariant &body) { got << body; });
    EXPECT_EQ(host.page(), nullptr);
    host.runScript("window.webkit.messageHandlers.bridge.postMessage('early')");
    host.reload();
    QTest::qWait(300);
    EXPECT_TRUE(got.isEmpty());

    WebEngineScriptHost::releaseStarts();
    ASSERT_NE(host.page(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }, kWait));
    EXPECT_EQ(got[0], QVariant("up"));
    host.runScript("window.webkit.messageHandlers.bridge.postMessage('later')");
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }, kWait));
    EXPECT_EQ(got[1], QVariant("later"));

    // Once released, new hosts start at once.
    WebEngineScriptHost next("<html></html>", QUrl("http://127.0.0.1:9/"));
    EXPECT_NE(next.page(), nullptr);
}

} // namespace
