// The entry's object graph: the play hook, and what happens to each URL the app is handed.
#include "../ui/shell/ShellTestRig.h"

#include "CatalogueFixtures.h"
#include "FakeHttpServer.h"
#include "FakeNotificationService.h"
#include "ManualClock.h"
#include "PrivateSessionBus.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/urls/UrlDelivery.h"

#include "platform/webauth/WebAuthSession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <thread>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route("GET", "/lookup", [](const RecordedRequest &r) {
            QJsonArray results;
            if (r.query("id") == "93")
                results.append(catalogueTrackItem(93, "Found Song"));
            return FakeHttpServer::json(
                QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
        });
        pointEndpointsAt(server.baseUrl());
        ASSERT_TRUE(rig.window());
    }
    void TearDown() override { WebAuthSession::setOpener({}); }

    // Hands the URL over and waits for its look-up to end.
    bool open(const QString &url)
    {
        QSignalSpy handled(rig.app.get(), &SorvaneApp::deepLinkHandled);
        rig.app->handleOpenURL(url);
        return handled.wait(15000);
    }

    PrivateSessionBus bus; // first: the app's notification centre connects to it
    FakeHttpServer server;
    ShellTestRig rig;
};

// The window is out of sight: minimised, or hidden.
void putAway(QQuickWindow *window, bool hide)
{
    if (hide)
        window->hide();
    else
        window->showMinimized();
    QTest::qWait(20);
}

bool isForward(QQuickWindow *window)
{
    return window->isVisible() && !(window->windowStates() & Qt::WindowMinimized) && window->isActive();
}

} // namespace

// First in this file: the remote configuration is asked for once per process.
TEST(EntryOrder, RemoteConfigurationLeavesBeforeACommandLineLinksLookUp)
{
    FakeHttpServer server;
    server.route("GET", "/api/config", FakeHttpServer::json("{}"));
    server.route("GET", "/lookup", FakeHttpServer::json(R"({"resultCount":0,"results":[]})"));
    freshSettings();
    pointEndpointsAt(server.baseUrl());
    SorvaneApp::Options options;
    options.player.page = new PlayerTestPage;
    options.player.mprisServiceName = QString();
    options.accountStorePath = tempRoot() + "/accounts-order.sqlite";

    // As the entry does: make the app, then hand it the command line's link.
    SorvaneApp app(std::move(options));
    app.handleOpenURL("sorvane://song/93");

    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
    QStringList paths;
    for (const RecordedRequest &r : server.requests())
        paths << r.path;
    EXPECT_EQ(paths, (QStringList{"/api/config", "/lookup"}));
}

TEST_F(EntryTest, SongLinkPlaysTheSongWhateverScreenIsShown)
{
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.currentScreen()->objectName(), "onboardingFlow");
    rig.playLoaded(testSong("before"), QList<Song>{testSong("q1")});

    ASSERT_TRUE(open("sorvane://song/93"));
    EXPECT_EQ(rig.player().current().id, "93");
    EXPECT_EQ(rig.player().current().title, "Found Song");
    // No queue of its own: the queue stays, the song that was current goes to the history.
    EXPECT_EQ(ids(rig.player().queue()->songs()), QStringList{"q1"});
    EXPECT_EQ(ids(rig.player().history()->songs()), QStringList{"before"});
    // Recorded through the play hook, like every song the player starts.
    ASSERT_FALSE(rig.state().recentlyPlayed().isEmpty());
    EXPECT_EQ(rig.state().recentlyPlayed().first().id, "93");
    EXPECT_EQ(server.requestsTo("/lookup").last().query("id"), "93");
    EXPECT_EQ(rig.currentScreen()->objectName(), "onboardingFlow") << "a link opens no screen";
}

TEST_F(EntryTest, LookUpThatFindsNothingChangesNothing)
{
    rig.playLoaded(testSong("before"));
    rig.takeScripts();
    const QList<Song> recent = rig.state().recentlyPlayed();

    ASSERT_TRUE(open("sorvane://song/-404"));
    EXPECT_EQ(server.requestsTo("/lookup").last().query("id"), "-404");
    EXPECT_EQ(rig.player().current().id, "before");
    EXPECT_TRUE(rig.player().isPlaying());
    EXPECT_TRUE(rig.player().history()->isEmpty());
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    EXPECT_EQ(rig.state().recentlyPlayed(), recent);
}

TEST_F(EntryTest, OtherUrlsAreNotLookedUp)
{
    for (const char *url : {"SORVANE://song/93", "sorvane://album/93", "sorvane://oauth2callback?code=1",
                            "sorvane://song/9a", "https://example.com/song/93"})
        rig.app->handleOpenURL(QString::fromUtf8(url));
    QTest::qWait(200);
    EXPECT_TRUE(server.requestsTo("/lookup").isEmpty());
    EXPECT_FALSE(rig.player().current().isValid());
}

TEST_F(EntryTest, WaitingGoogleSignInTakesItsCallbackFirst)
{
    WebAuthSession::setOpener([](const QUrl &) { return true; });
    QList<QUrl> callbacks;
    // A session whose scheme is the app's own: it must win over the song-link handling.
    WebAuthSession session(QUrl("https://auth.example/start"), "sorvane",
                           [&](const WebAuthSession::Result &r) { callbacks.append(r.callbackUrl); });
    ASSERT_TRUE(session.start());

    rig.app->handleOpenURL("sorvane://song/93");
    ASSERT_TRUE(waitUntil([&] { return !callbacks.isEmpty(); }));
    EXPECT_EQ(callbacks, QList<QUrl>{QUrl("sorvane://song/93")});
    QTest::qWait(100);
    EXPECT_TRUE(server.requestsTo("/lookup").isEmpty());

    // Once no sign-in waits, the same link is a song link again.
    ASSERT_TRUE(open("sorvane://song/93"));
    EXPECT_EQ(rig.player().current().id, "93");
}

TEST_F(EntryTest, SecondLaunchWithoutALinkAndANotificationClickBringTheWindowForward)
{
    QQuickWindow *window = rig.window();
    putAway(window, false);
    ASSERT_FALSE(isForward(window));

    // A second launch without a link reaches the running app through its socket.
    const QString name = UrlDelivery::defaultServerName() + "-" + QUuid::createUuid().toString(QUuid::Id128);
    UrlDelivery running(name);
    ASSERT_TRUE(running.claimOrForward({}));
    QObject::connect(&running, &UrlDelivery::activationRequested, rig.app.get(), &SorvaneApp::raiseWindow);
    std::thread second([&] { UrlDelivery(name).claimOrForward({}); });
    EXPECT_TRUE(waitUntil([&] { return isForward(window); }));
    second.join();

    // A click on one of the app's notifications.
    FakeNotificationService service;
    ASSERT_TRUE(service.registered());
    ManualClock clock;
    clock.setLocal("2024-06-12T19:00:00");
    CalendarTrigger eight;
    eight.hour = 20;
    eight.repeats = true;
    NotificationCenter::current().add(NotificationRequest{"sorvane.notif.streak", {"Title", "Body", true}, eight});
    clock.setLocal("2024-06-12T20:00:00");
    NotificationCenter::current().deliverDue();
    ASSERT_TRUE(waitUntil([&] { return service.shown.size() == 1; }));
    for (bool hide : {true, false}) {
        putAway(window, hide);
        ASSERT_FALSE(isForward(window));
        service.invoke(service.shown.first().id, "default", hide ? "click-token" : "");
        EXPECT_TRUE(waitUntil([&] { return isForward(window); })) << (hide ? "hidden" : "minimised");
    }
    // The server's focus token went to the platform, which asks the compositor with it.
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "click-token");
}
