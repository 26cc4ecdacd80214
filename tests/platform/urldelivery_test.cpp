#include "platform/urls/UrlDelivery.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUuid>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane;

namespace {

// Sets an environment variable for the life of the object (unset when `value` is null).
class EnvGuard {
public:
    EnvGuard(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

QString freshFolder(const QString &label, int mode)
{
    const QString path = test::tempRoot() + "/" + label + "-" + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Hands `urls` over from a second "launch" (a blocking client on a thread, as another process
// would be) and answers whether it found a running instance.
bool launchAgain(const QString &name, const QStringList &urls, const std::function<bool()> &arrived)
{
    std::atomic<int> result{-1};
    std::thread second([&] {
        UrlDelivery other(name);
        result = other.claimOrForward(urls) ? 1 : 0;
    });
    test::waitUntil([&] { return arrived() && result != -1; });
    second.join();
    return result == 0;
}

} // namespace

TEST(UrlDelivery, SecondLaunchHandsItsUrlsToTheFirstOrRaisesIt)
{
    const QString name = UrlDelivery::defaultServerName() + "-" + QUuid::createUuid().toString(QUuid::Id128);
    UrlDelivery first(name);
    ASSERT_TRUE(first.claimOrForward({}));
    QStringList received;
    QObject::connect(&first, &UrlDelivery::urlReceived, [&](const QString &u) { received << u; });
    QSignalSpy raised(&first, &UrlDelivery::activationRequested);

    EXPECT_TRUE(launchAgain(name, {"sorvane://song/1", "SORVANE://song/2"}, [&] { return received.size() == 2; }));
    EXPECT_EQ(received, QStringList({"sorvane://song/1", "SORVANE://song/2"}));
    EXPECT_EQ(raised.count(), 0) << "a launch with links only hands them over";

    // Without links it asks for the window, passing on the desktop's focus token if it has one.
    {
        EnvGuard noToken("XDG_ACTIVATION_TOKEN", QByteArray());
        EXPECT_TRUE(launchAgain(name, {}, [&] { return raised.count() == 1; }));
    }
    {
        EnvGuard token("XDG_ACTIVATION_TOKEN", "launch-token");
        EXPECT_TRUE(launchAgain(name, {}, [&] { return raised.count() == 2; }));
    }
    ASSERT_EQ(raised.count(), 2);
    EXPECT_EQ(raised.at(0).first().toString(), "");
    EXPECT_EQ(raised.at(1).first().toString(), "launch-token");
    EXPECT_EQ(received.size(), 2);
}

TEST(UrlDelivery, UrlArgumentsKeepOnlyUrls)
{
    EXPECT_EQ(UrlDelivery::urlArguments({"sorvane", "--verbose", "sorvane://song/1", "file", "x:y"}),
              QStringList({"sorvane://song/1", "x:y"}));
}

TEST(UrlDelivery, SocketLivesInAFolderOnlyThisUserCanEnter)
{
    const QString tmp = freshFolder("tmp", 0755);
    EnvGuard tmpdir("TMPDIR", QFile::encodeName(tmp));
    const QString fallback = tmp + QStringLiteral("/sorvane-%1").arg(::geteuid());
    const QString privateRuntime = freshFolder("runtime", 0700);
    const QString openRuntime = freshFolder("open-runtime", 0755);

    struct Case { const char *what; QByteArray runtime; QString expected; };
    const Case cases[] = {
        {"owner-only runtime folder", QFile::encodeName(privateRuntime), privateRuntime},
        {"no runtime folder", QByteArray(), fallback},
        {"runtime folder others can enter", QFile::encodeName(openRuntime), fallback},
        {"relative runtime folder", "runtime", fallback},
        {"missing runtime folder", QFile::encodeName(tmp + "/gone"), fallback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(UrlDelivery::socketFolder(), c.expected);
        EXPECT_EQ(UrlDelivery::defaultServerName(), c.expected + "/sorvane");
        EXPECT_EQ(modeOf(c.expected), 0700);
    }

    EnvGuard runtime("XDG_RUNTIME_DIR", QByteArray());
    // A fallback folder of ours that was left open is closed again.
    ::chmod(QFile::encodeName(fallback).constData(), 0777);
    EXPECT_EQ(UrlDelivery::socketFolder(), fallback);
    EXPECT_EQ(modeOf(fallback), 0700);

    // A link in its place (someone else's folder behind it, perhaps) is not followed.
    QDir(fallback).removeRecursively();
    ASSERT_TRUE(QFile::link(privateRuntime, fallback));
    EXPECT_EQ(UrlDelivery::socketFolder(), QString());
    EXPECT_EQ(UrlDelivery::defaultServerName(), QString());

    // Without a folder to trust the app runs on its own.
    UrlDelivery alone(UrlDelivery::defaultServerName());
    EXPECT_TRUE(alone.claimOrForward({"sorvane://song/1"}));
}

// Another local account: only root can play one here.
TEST(UrlDelivery, AnotherUsersFolderOrInstanceIsNeverTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kOther = 65534;

    // That account made our fallback folder first.
    const QString tmp = freshFolder("tmp", 0777);
    EnvGuard tmpdir("TMPDIR", QFile::encodeName(tmp));
    EnvGuard runtime("XDG_RUNTIME_DIR", QByteArray());
    const QString taken = tmp + QStringLiteral("/sorvane-%1").arg(::geteuid());
    QDir().mkpath(taken);
    ::chmod(QFile::encodeName(taken).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), kOther, kOther), 0);
    EXPECT_EQ(UrlDelivery::socketFolder(), QString());

    // That account listens where our instance would: a child process that listens as it.
    const QString path = freshFolder("sock", 0700) + "/sorvane";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Bound as root in our folder, listening as the other account: the credentials a
        // client sees are those of listen().
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::setresgid(kOther, kOther, kOther) != 0 || ::setresuid(kOther, kOther, kOther) != 0
            || ::listen(fd, 1) != 0)
            ::_exit(2);
        ::write(report[1], "L", 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        char buffer[256];
        const ssize_t got = peer >= 0 ? ::read(peer, buffer, sizeof buffer) : -1;
        const char verdict = got == 0 ? 'E' : 'D'; // E: closed unread; D: it got data
        ::write(report[1], &verdict, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char listening = 0;
    ASSERT_EQ(::read(report[0], &listening, 1), 1);
    ASSERT_EQ(listening, 'L');

    UrlDelivery launch(path);
    test::LogRecorder logs;
    EXPECT_TRUE(launch.claimOrForward({"sorvane://song/7"})) << "it runs as the instance itself";
    char verdict = 0;
    EXPECT_EQ(::read(report[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, 'E') << "the other account's listener was sent nothing";
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(logs.lines.size(), 1);

    // Our own instance now listens there, and talks to us.
    QStringList received;
    QObject::connect(&launch, &UrlDelivery::urlReceived, [&](const QString &u) { received << u; });
    EXPECT_TRUE(launchAgain(path, {"sorvane://song/8"}, [&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{"sorvane://song/8"});
}
