// The real app binary, launched twice under one instance name: the second launch hands its
// URL to the first and leaves. A launch that does not own the profile leaves its files alone.
#include "FakeHttpServer.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include "model/Records.h"
#include "platform/settings/SettingsStore.h"
#include "platform/storage/StoreLock.h"
#include "platform/urls/UrlDelivery.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QJsonArray>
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

// The profile's folders as the launched app finds them (it inherits this process's XDG dirs).
QString storeFolder() { return tempRoot() + "/config/Sorvane"; }

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file of the profile (settings, accounts, notifications, caches), hidden ones too.
std::vector<std::string> profileFiles()
{
    std::vector<std::string> files;
    for (const char *dir : {"config", "data", "cache"})
        for (const std::string &line : filesUnder(tempRoot() + "/" + dir))
            files.push_back(dir + ("/" + line));
    return files;
}

// A stored library large enough to live in a file of its own: the INI file names
// "sorvane.playlists@1".
void storeLibrary()
{
    Playlist liked;
    liked.name = "Liked Songs";
    liked.isLikedSongs = true;
    for (int i = 1; i <= 120; ++i)
        liked.songs.append(Song{QString::number(1000 + i), QString("Song %1").arg(i), "Artist", "Album"});
    const QByteArray library = QJsonDocument(QJsonArray{liked.toJson()}).toJson(QJsonDocument::Compact);
    ASSERT_GT(library.size(), SettingsStore::kSideFileThreshold);
    {
        SettingsStore store(storeFolder() + "/sorvane.ini");
        store.setBytes("sorvane.playlists", library);
    }
    ASSERT_TRUE(QFile::exists(storeFolder() + "/sorvane.values/sorvane.playlists@1"));
}

// What the running app's disk holds in the middle of a commit of its library: the new value's
// file is written, the INI file that will name it is half written beside the old one. Anyone
// else opening the store takes both for leftovers of a crash.
void beginCommit()
{
    ASSERT_TRUE(put(storeFolder() + "/sorvane.values/sorvane.playlists@2", QByteArray(9000, '[')));
    ASSERT_TRUE(put(storeFolder() + "/.tmp-sorvane.ini.Qx7kPz", "[sorvane.playlists]\ntype=QByteArray@file\n"));
    ASSERT_TRUE(atomicfile::isLeftover(".tmp-sorvane.ini.Qx7kPz"));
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

// A launch that cannot have the profile's lock (another instance on this profile holds it) says
// so and leaves, having opened nothing: no sweep of a commit in progress, no damaged file moved
// aside, no store made.
TEST(SecondLaunch, LeavesAProfileItDoesNotOwnAlone)
{
    const QString endpoints = tempRoot() + "/dead.json";
    ASSERT_TRUE(writeDeadEndpoints(endpoints));
    const std::optional<StoreLock> owner = StoreLock::acquire(storeFolder(), std::chrono::milliseconds(0));
    ASSERT_TRUE(owner);

    const struct {
        const char *name;
        std::function<void()> layOut;
    } profiles[] = {
        {"a commit in progress", [] { storeLibrary(); beginCommit(); }},
        {"a settings file found empty", [] { storeLibrary(); put(storeFolder() + "/sorvane.ini", {}); }},
    };
    for (const auto &profile : profiles) {
        SCOPED_TRACE(profile.name);
        QDir(storeFolder() + "/sorvane.values").removeRecursively();
        QFile::remove(storeFolder() + "/sorvane.ini");
        profile.layOut();
        const std::vector<std::string> before = profileFiles();

        QProcess launch;
        // An instance name of its own, so no running app takes its link; one that went on would
        // run, and quit after its first frame.
        launch.setProcessEnvironment(appRunEnvironment(tempRoot(), endpoints));
        launch.start(SORVANE_APP_BINARY, {"sorvane://song/1"});
        ASSERT_TRUE(waitUntil([&] { return launch.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launch.exitCode(), 1);
        EXPECT_TRUE(launch.readAllStandardError().contains(
            "sorvane: another Sorvane is using this profile's library; close it and try again\n"));
        EXPECT_EQ(profileFiles(), before);
    }
}

// A second launch, with a link or without (the desktop icon), while the running app is in the
// middle of a commit: it hands over and leaves the commit's files where they are.
TEST(SecondLaunch, HandsOverWithoutTouchingTheRunningAppsStore)
{
    storeLibrary();
    FakeHttpServer services;
    services.route("GET", "/lookup", FakeHttpServer::json(R"({"resultCount":0,"results":[]})"));
    const QString endpoints = writeEndpoints(services.baseUrl(), "running");
    const QString instance = "test-" + QUuid::createUuid().toString(QUuid::Id128);

    QProcess running;
    running.setProcessEnvironment(appEnvironment(instance, endpoints));
    running.setStandardErrorFile(tempRoot() + "/running.log");
    running.start(SORVANE_APP_BINARY, {"sorvane://song/11"});
    ASSERT_TRUE(running.waitForStarted());
    // The link on its command line is looked up once its stores are open (and swept, as is the
    // owner's right): from then on the files are the running app's.
    ASSERT_TRUE(waitUntil([&] { return !services.requestsTo("/lookup").isEmpty(); }, 30000))
        << "the running app never looked up its link";
    beginCommit();
    const std::vector<std::string> before = profileFiles();

    for (const QStringList &arguments : {QStringList{"sorvane://song/93"}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess launch;
        launch.setProcessEnvironment(appEnvironment(instance, endpoints));
        launch.start(SORVANE_APP_BINARY, arguments);
        ASSERT_TRUE(waitUntil([&] { return launch.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launch.exitCode(), 0);
        EXPECT_EQ(profileFiles(), before);
    }
    EXPECT_TRUE(waitUntil([&] { return services.requestsTo("/lookup").size() == 2; }));
    EXPECT_EQ(running.state(), QProcess::Running);

    running.terminate();
    if (!running.waitForFinished(5000))
        running.kill();
}
