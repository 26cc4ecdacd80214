// The real player page in the web engine, with a stand-in iframe API served locally.
#include "SorvaneApp.h"
#include "playback/HiddenPlayerHost.h"
#include "playback/Mpris.h"
#include "playback/YouTubeBridge.h"
#include "platform/web/WebEngineScriptHost.h"

#include "FakeHttpServer.h"
#include "PlayerTestPage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QWebEnginePage>
#include <QQuickWindow>

#include <cmath>
#include <optional>

#include <csignal>
#include <sys/types.h>

using namespace sorvane;
using namespace sorvane::test;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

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
    // Real sound, as the real player makes it, so that the engine's media handling is live.
    if (!window.fakeAudio) {
      window.fakeAudio = document.createElement('audio');
      window.fakeAudio.src = 'tone.wav';
      window.fakeAudio.loop = true;
      document.body.appendChild(window.fakeAudio);
    }
    window.fakeAudio.play().catch(function () {});
    this.events.onStateChange({ data: 1 });
  };
  Player.prototype.cueVideoById = function (id) { fakeCalls.push(['cue', id]); this.events.onStateChange({ data: 5 }); };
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

// An iframe API that never calls back: the page never becomes ready.
const QByteArray kSilentIframeApi = "window.YT = { Player: function () {} };";

// Ten seconds of a 440 Hz tone, 16-bit mono WAV: long enough to count as music, not a beep.
QByteArray toneWav()
{
    const int rate = 8000, samples = rate * 10;
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    QByteArray wav;
    const auto u32 = [&](quint32 x) { for (int b = 0; b < 4; ++b) wav.append(char((x >> (8 * b)) & 0xff)); };
    const auto u16 = [&](quint16 x) { wav.append(char(x & 0xff)).append(char(x >> 8)); };
    wav.append("RIFF");
    u32(36 + data.size());
    wav.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    wav.append("data");
    u32(data.size());
    return wav + data;
}

class PlayerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pointEndpointsAt(server.baseUrl());
        serveApi(true);
        server.route("GET", "/tone.wav", FakeHttpServer::text(toneWav(), "audio/wav"));
    }

    // The API script as served at first (`firstServed` for the first `times` requests), then whole.
    void serveApiFirst(const FakeResponse &firstServed, int times)
    {
        server.route("GET", "/iframe_api", [this, firstServed, times](const RecordedRequest &) {
            return ++apiRequests <= times ? firstServed : FakeHttpServer::text(kFakeIframeApi, "text/javascript");
        });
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

    QWebEnginePage *page(const YouTubeBridge *of = nullptr) const
    {
        auto *host = qobject_cast<WebEngineScriptHost *>((of ? of : bridge.get())->webView());
        return host ? host->page() : nullptr;
    }

    // Evaluates an expression in the page and returns its JSON text.
    QJsonValue inPage(const QString &expression) { return inPage(bridge.get(), expression); }
    QJsonValue inPage(const YouTubeBridge *of, const QString &expression)
    {
        std::optional<QString> result;
        page(of)->runJavaScript("JSON.stringify(" + expression + ")", [&](const QVariant &v) { result = v.toString(); });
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
    int apiRequests = 0;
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

TEST_F(PlayerPageTest, PendingSongPlaysOnceAFailedPlayerScriptIsServedWhole)
{
    const struct {
        const char *name;
        FakeResponse first;
    } cases[] = {
        {"not found", FakeHttpServer::text("gone", "text/plain", 404)},
        {"cut short", FakeHttpServer::text(kFakeIframeApi.left(kFakeIframeApi.size() / 2), "text/javascript")},
        {"an error page", FakeHttpServer::text("<html><body>502 Bad Gateway</body></html>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        apiRequests = 0;
        states.clear();
        serveApiFirst(c.first, 1);
        makeBridge();
        bridge->setReadyTimeout(10 * kWait); // the failure itself must be seen, not waited out
        bridge->load("dQw4w9WgXcQ"); // the listener's one tap, while the page is still loading

        ASSERT_TRUE(waitUntil([&] { return states == QList<int>{3, 1}; }, kWait)) << states.size();
        EXPECT_EQ(apiRequests, 2);
        EXPECT_EQ(calls(), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}}));
    }
}

TEST_F(PlayerPageTest, SongEndsFailedWhenThePageNeverReportsReady)
{
    server.route("GET", "/iframe_api", FakeHttpServer::text(kSilentIframeApi, "text/javascript"));
    PlayerTestResolver resolver;
    PlayerOptions options;
    options.resolver = resolver.function();
    options.mprisServiceName = QString();
    options.pageReadyTimeoutMs = 1500;
    PlayerController player(options);

    player.play(testSong("a"));
    resolver.answerLast({"dQw4w9WgXcQ"});
    EXPECT_TRUE(player.isBuffering());

    ASSERT_TRUE(waitUntil([&] { return player.resolveFailed(); }, kWait));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isBuffering());
    EXPECT_EQ(player.mpris()->playbackStatus(), "Paused");
    EXPECT_LE(server.requestsTo("/iframe_api").size(), 1 + YouTubeBridge::kMaxReloads);

    // Play tries again from the start: a page that comes up now plays the song. (A limit that
    // a slow, loaded machine cannot miss.)
    serveApi(true);
    player.bridge()->setReadyTimeout(kWait / 2);
    player.togglePlayPause();
    EXPECT_FALSE(player.resolveFailed());
    resolver.answerLast({"dQw4w9WgXcQ"});
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying() && !player.isBuffering(); }, kWait)) << player.resolveFailed();
    EXPECT_EQ(inPage(player.bridge(), "window.fakeCalls"), QJsonArray({QJsonArray{"load", "dQw4w9WgXcQ"}}));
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

TEST_F(PlayerPageTest, AQuietPageIsAskedForItsTimeAndLostOnlyWhenItCannotSay)
{
    makeBridge();
    int lost = 0;
    bridge->onPageLost = [&] { ++lost; };
    bridge->load("dQw4w9WgXcQ");
    ASSERT_TRUE(waitUntil([&] { return states == QList<int>{3, 1}; }, kWait));

    // The page's own reports stop; asked, it still answers for its player.
    inPage("(function () { for (var i = 1; i < 10000; ++i) clearInterval(i); return true; })()");
    times.clear();
    QTest::qWait(1200);
    ASSERT_TRUE(times.isEmpty());
    bridge->setStallTimeout(400);
    bridge->setPlaybackExpected(true);
    ASSERT_TRUE(waitUntil([&] { return times.size() >= 3; }, kWait));
    EXPECT_EQ(lost, 0);

    // A player that throws cannot answer: the page is lost.
    inPage("(function () { player.getCurrentTime = function () { throw new Error('broken'); }; return true; })()");
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }, kWait));
    EXPECT_FALSE(bridge->isReady);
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

// Names of media players on the session bus that belong to this process.
QStringList ourMediaPlayers()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QStringList out;
    for (const QString &name : bus->registeredServiceNames().value())
        if (name.startsWith("org.mpris.MediaPlayer2.") && bus->servicePid(name).value() == QCoreApplication::applicationPid())
            out << name;
    return out;
}

TEST_F(PlayerPageTest, TheAppIsTheOneMediaPlayerOnTheBusAndAnswersItsControls)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    freshSettings();
    const QString busName = QStringLiteral("org.mpris.MediaPlayer2.sorvane.webtest%1").arg(QCoreApplication::applicationPid());
    PlayerTestResolver resolver;
    SorvaneApp::Options options;
    options.player.resolver = resolver.function();
    options.player.mprisServiceName = busName;
    options.accountStorePath = tempRoot() + "/accounts-mpris.sqlite";
    SorvaneApp app(std::move(options));
    PlayerController &player = *app.player();
    QQuickWindow window; // the app's window, not shown yet

    // Whenever the song is failed, the desktop must not be told it plays.
    bool claimedPlayingWhileFailed = false;
    const auto check = [&] {
        if (player.resolveFailed() && player.mpris()->playbackStatus() == "Playing")
            claimedPlayingWhileFailed = true;
    };
    QObject::connect(&player, &PlayerController::isPlayingChanged, check);
    QObject::connect(&player, &PlayerController::resolveFailedChanged, check);

    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "page-mpris-client");
    const auto callPlayer = [&](const QString &interface, const QString &method, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(busName, "/org/mpris/MediaPlayer2", interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = client.asyncCall(m);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        return pending.reply();
    };
    const auto status = [&] {
        const QDBusMessage reply = callPlayer("org.freedesktop.DBus.Properties", "Get",
                                              {"org.mpris.MediaPlayer2.Player", "PlaybackStatus"});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    };

    // A song that really sounds in the page.
    player.play(testSong("a"));
    resolver.answerLast({"dQw4w9WgXcQ"});
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying() && !player.isBuffering(); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return inPage(player.bridge(), "window.fakeAudio.currentTime > 0.5").toBool(); }, kWait));
    EXPECT_EQ(status(), "Playing");
    // Give the engine time to announce a player of its own, if it were going to.
    QTest::qWait(1500);
    EXPECT_EQ(ourMediaPlayers(), QStringList{busName});

    // Volume from outside reaches the page.
    callPlayer("org.freedesktop.DBus.Properties", "Set",
               {"org.mpris.MediaPlayer2.Player", "Volume", QVariant::fromValue(QDBusVariant(0.3))});
    EXPECT_EQ(player.volume(), 30);
    ASSERT_TRUE(waitUntil([&] { return inPage(player.bridge(), "window.fakeCalls").toArray().contains(QJsonArray{"volume", 30}); }, kWait));

    // Raise brings the window forward.
    EXPECT_FALSE(window.isVisible());
    callPlayer("org.mpris.MediaPlayer2", "Raise");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(waitUntil([&] { return window.isActive(); }));

    // A song that cannot play ends failed, and Play tries it again without pretending.
    player.play(testSong("b"));
    resolver.answerLast({"unplayable1"});
    ASSERT_TRUE(waitUntil([&] { return player.resolveFailed(); }, kWait));
    EXPECT_EQ(status(), "Paused");
    callPlayer("org.mpris.MediaPlayer2.Player", "Play");
    EXPECT_TRUE(player.isBuffering());
    ASSERT_EQ(resolver.requests.size(), 1);
    resolver.answerLast({"unplayable1"});
    ASSERT_TRUE(waitUntil([&] { return player.resolveFailed(); }, kWait));
    EXPECT_EQ(status(), "Paused");
    EXPECT_FALSE(claimedPlayingWhileFailed);
    QDBusConnection::disconnectFromBus("page-mpris-client");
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

// Media a page fetches is served privately cacheable for hours, as the video host serves it; a
// player never replays it, so the page's profile keeps no copy (an in-memory cache would hold
// every song played, up to its cap).
TEST(WebEngineScriptHost, WhatThePageFetchesIsNotKeptForLater)
{
    FakeHttpServer server;
    FakeResponse media = FakeHttpServer::text(toneWav(), "audio/wav");
    media.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("private, max-age=21299")));
    server.route("GET", "/media.wav", media);
    WebEngineScriptHost host(R"(<html><body><script>
        function get() { return fetch('/media.wav').then(function (r) { return r.arrayBuffer(); }); }
        get().then(get).then(function () { window.webkit.messageHandlers.bridge.postMessage('fetched'); });
    </script></body></html>)", QUrl(server.baseUrl() + "/"));
    QVariantList got;
    QObject::connect(&host, &ScriptHost::messagePosted, [&](const QVariant &body) { got << body; });
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }, kWait));
    EXPECT_EQ(server.requestsTo("/media.wav").size(), 2);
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
