// The real app binary, launched twice under one instance name: the second launch hands its
// URL to the first and leaves.
#include "FakeHttpServer.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include "platform/urls/UrlDelivery.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QString writeEndpoints(const QString &base, const QString &name)
{
    QJsonObject e{{"itunes", base}, {"chart", base}, {"musicbrainz", base}, {"lrclib", base},
                  {"server", base}, {"youtube", base}, {"googleAuth", base + "/g"}, {"googleToken", base + "/t"}};
    const QString path = tempRoot() + "/" + name + ".json";
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(e).toJson());
    file.commit();
    return path;
}

QProcessEnvironment appEnvironment(const QString &instance, const QString &endpoints)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORVANE_INSTANCE", instance);
    env.insert("SORVANE_ENDPOINTS", endpoints);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return env;
}

bool listening(const QString &name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool ok = probe.waitForConnected(200);
    probe.abort();
    return ok;
}

} // namespace

TEST(SecondLaunch, HandsItsUrlToTheRunningApp)
{
    FakeHttpServer first, second;
    for (FakeHttpServer *s : {&first, &second})
        s->route("GET", "/lookup", FakeHttpServer::json(R"({"resultCount":0,"results":[]})"));
    const QString instance = "test-" + QUuid::createUuid().toString(QUuid::Id128);

    QProcess running;
    running.setProcessEnvironment(appEnvironment(instance, writeEndpoints(first.baseUrl(), "first")));
    running.setStandardErrorFile(tempRoot() + "/running.log");
    running.start(SORVANE_APP_BINARY, {"sorvane://song/11"});
    ASSERT_TRUE(running.waitForStarted());
    const QString socketName = UrlDelivery::defaultServerName() + "-" + instance;
    // The app listens before it builds its window, and handles the link on its command line
    // only after: both steps of a start-up, which under the sanitizers on a busy machine take
    // many seconds each.
    const int startUpMs = 30000;
    ASSERT_TRUE(waitUntil([&] { return listening(socketName); }, startUpMs)) << "the first instance never listened";

    // A URL on the first launch's command line is handled at start.
    ASSERT_TRUE(waitUntil([&] { return !first.requestsTo("/lookup").isEmpty(); }, startUpMs))
        << "the first instance never looked up its link";
    EXPECT_EQ(first.requestsTo("/lookup").last().query("id"), "11");

    // The second launch talks to services of its own: any look-up the first set receives
    // was made by the running app.
    QProcess launch;
    launch.setProcessEnvironment(appEnvironment(instance, writeEndpoints(second.baseUrl(), "second")));
    launch.setStandardErrorFile(tempRoot() + "/launch.log");
    launch.start(SORVANE_APP_BINARY, {"sorvane://song/93"});
    ASSERT_TRUE(waitUntil([&] { return launch.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), 0);

    EXPECT_TRUE(waitUntil([&] { return first.requestsTo("/lookup").size() == 2; }));
    EXPECT_EQ(first.requestsTo("/lookup").last().query("id"), "93");
    EXPECT_TRUE(second.requestsTo("/lookup").isEmpty());
    EXPECT_EQ(running.state(), QProcess::Running);

    // A launch without a link leaves too (the running app raises its window) and looks up nothing.
    QProcess bare;
    bare.setProcessEnvironment(appEnvironment(instance, writeEndpoints(second.baseUrl(), "second")));
    bare.start(SORVANE_APP_BINARY, {});
    ASSERT_TRUE(waitUntil([&] { return bare.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(bare.exitCode(), 0);
    QTest::qWait(200);
    EXPECT_EQ(first.requestsTo("/lookup").size(), 2);
    EXPECT_TRUE(second.requestsTo("/lookup").isEmpty());
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(socketName.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/")) << socketName.toStdString();

    running.terminate();
    if (!running.waitForFinished(5000))
        running.kill();
}

// The running app on a bus of its own: the media controls open a song link and quit the app,
// and the app is the one player on the bus.
TEST(SecondLaunch, MediaControlsOpenLinksAndQuit)
{
    PrivateSessionBus bus;
    if (!bus.started())
        GTEST_SKIP() << "no dbus-daemon";
    FakeHttpServer services;
    services.route("GET", "/lookup", FakeHttpServer::json(R"({"resultCount":0,"results":[]})"));
    const QString instance = "test-" + QUuid::createUuid().toString(QUuid::Id128);

    QProcess app;
    QProcessEnvironment env = appEnvironment(instance, writeEndpoints(services.baseUrl(), "bus"));
    // Under the sanitizers the app quits all the way here, through the web engine's teardown:
    // the check the web tests turn off for Chromium's sized deletes is off for it too, and its
    // exit code tells how it quit, not what the leak checker thinks of the libraries.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":new_delete_type_mismatch=0:detect_leaks=0");
    app.setProcessEnvironment(env);
    app.setStandardErrorFile(tempRoot() + "/bus.log");
    app.start(SORVANE_APP_BINARY, {});
    ASSERT_TRUE(app.waitForStarted());

    const QString name = QStringLiteral("org.mpris.MediaPlayer2.sorvane");
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second-launch-bus");
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(waitUntil([&] { return client.interface()->isServiceRegistered(name).value(); }, 30000))
        << "the app never came onto the bus";
    QStringList players = client.interface()->registeredServiceNames().value().filter("org.mpris.MediaPlayer2.");
    EXPECT_EQ(players, QStringList{name});

    auto call = [&](const QString &interface, const QString &method, const QVariantList &args) {
        QDBusMessage message = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2", interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_FALSE(pending.isError()) << method.toStdString() << ": " << pending.error().message().toStdString();
    };
    call("org.mpris.MediaPlayer2.Player", "OpenUri", {QStringLiteral("sorvane://song/42")});
    ASSERT_TRUE(waitUntil([&] { return !services.requestsTo("/lookup").isEmpty(); }));
    EXPECT_EQ(services.requestsTo("/lookup").last().query("id"), "42");

    call("org.mpris.MediaPlayer2", "Quit", {});
    EXPECT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    if (app.state() != QProcess::NotRunning)
        app.kill();
    QDBusConnection::disconnectFromBus("second-launch-bus");
}
