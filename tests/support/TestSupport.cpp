/*
 * Shared helpers for the test binaries. tempRoot reads the per-process folder that the test main
 * exports, and freshSettings and the other file helpers build on it. Other helpers swap
 * process-wide state: the shared settings store, the log sink and the current Endpoints. deadPort,
 * deadBase, writeDeadEndpoints and appRunEnvironment prepare a child run of the app whose outside
 * services all refuse connections. expectPassesAtScaleTwo reruns named tests of this same binary
 * in a child process.
 */
#include "TestSupport.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QWindow>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sorvane::test {

bool activateWindow(QWindow *window)
{
    if (!window)
        return false;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

QString tempRoot() { return qEnvironmentVariable("SORVANE_TEST_ROOT"); }

QString freshSettings()
{
    // A new UUID per call means each test gets an empty settings file rather than one an earlier
    // test wrote.
    const QString path = tempRoot() + "/settings-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".ini";
    SettingsStore::setShared(std::make_unique<SettingsStore>(path));
    return path;
}

std::vector<std::string> filesUnder(const QString &folder)
{
    std::vector<std::string> lines;
    // The iterator's order is not fixed, so the lines are sorted at the end; two listings then
    // compare equal whatever order the files were visited in.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // An unreadable file is still listed, with the size and digest of the placeholder text.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
        // Only the first 16 hex digits of the SHA-256 are kept, as in "sub/a.ini 12 bytes"
        // followed by 16 hex digits.
        lines.push_back(QStringLiteral("%1 %2 bytes %3")
                            .arg(QDir(folder).relativeFilePath(path))
                            .arg(bytes.size())
                            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16)))
                            .toStdString());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

LogRecorder::LogRecorder()
{
    // The sink captures this, so the recorder must outlive any logging; the destructor resets the
    // sink whichever one is installed then.
    log::setSink([this](const QString &line) { lines.append(line); });
}

LogRecorder::~LogRecorder() { log::resetSink(); }

void pointEndpointsAt(const QString &base)
{
    Endpoints e = Endpoints::builtIn();
    // The six services share one base, while the two Google entries get their own paths under it.
    e.itunes = e.chart = e.musicbrainz = e.lrclib = e.server = e.youtube = base;
    e.googleAuth = base + "/google/auth";
    e.googleToken = base + "/google/token";
    Endpoints::setCurrent(e);
}

quint16 deadPort()
{
    // The static local runs the lambda once per process; the socket is never closed, which keeps
    // the port reserved.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The zeroed port asks the kernel to pick one, and getsockname reads back which one it
        // chose.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("deadPort: cannot reserve a port");
        return ntohs(address.sin_port); // the socket stays open, bound, never listening
    }();
    return port;
}

QString deadBase() { return QStringLiteral("http://127.0.0.1:%1").arg(deadPort()); }

bool writeDeadEndpoints(const QString &path)
{
    QJsonObject e;
    for (const char *name : {"itunes", "chart", "musicbrainz", "lrclib", "server", "youtube", "googleAuth",
                             "googleToken"})
        e.insert(name, deadBase());
    // QSaveFile writes beside the target, and only commit replaces the file, so a failed write
    // leaves no half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(e).toJson());
    return file.commit();
}

QProcessEnvironment appRunEnvironment(const QString &root, const QString &endpoints)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("SORVANE_ENDPOINTS", endpoints);
    env.insert("SORVANE_INSTANCE", "test-" + QUuid::createUuid().toString(QUuid::Id128));
    env.insert("SORVANE_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine keeps its singletons to exit on purpose; the tests of the app's own code
    // check leaks.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":new_delete_type_mismatch=0:detect_leaks=0");
    return env;
}

void expectPassesAtScaleTwo(const QString &filter)
{
    // Besides the skip, this stops recursion: the child run already has QT_SCALE_FACTOR set.
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        GTEST_SKIP() << "this run already has a scale of its own";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    // Five minutes; on timeout the assertion returns before the exit checks.
    ASSERT_TRUE(run.waitForFinished(300000)) << "the run at scale 2 did not end";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
}

} // namespace sorvane::test
