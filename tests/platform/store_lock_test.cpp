// The profile's lock: one holder at a time across processes, let go when the holder dies
// however it dies, never passed on to a process the holder starts, and a bounded wait.
#include "TestSupport.h"

#include "platform/storage/StoreLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <sys/stat.h>

using namespace sorvane;
using namespace sorvane::test;
using namespace std::chrono_literals;

namespace {

// The helper as another process: with a folder it takes the lock there and answers "held" or
// "busy"; without one it only runs. Killed with the test.
class OtherProcess {
public:
    QString start(const QStringList &arguments)
    {
        m_process.start(SORVANE_LOCK_HOLDER, arguments);
        if (!m_process.waitForStarted())
            return QStringLiteral("not started");
        if (arguments.isEmpty())
            return {};
        if (!waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }))
            return QStringLiteral("no answer");
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void killHard()
    {
        m_process.kill(); // SIGKILL: no exit handler runs
        m_process.waitForFinished();
    }
    ~OtherProcess()
    {
        if (m_process.state() != QProcess::NotRunning)
            killHard();
    }

private:
    QProcess m_process;
};

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

TEST(StoreLock, AnotherProcessHoldsItUntilItDies)
{
    const QString folder = tempRoot() + "/dies/Sorvane";
    OtherProcess holder;
    ASSERT_EQ(holder.start({folder}), "held");

    QString error;
    EXPECT_FALSE(StoreLock::acquire(folder, 0ms, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString(); // held, not broken
    // The wait tries for as long as it is given, then gives up.
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(StoreLock::acquire(folder, 300ms));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);

    // A start waiting for its predecessor has the lock once that one is gone, even killed.
    auto waiting = std::async(std::launch::async, [&] { return StoreLock::acquire(folder, 60s).has_value(); });
    holder.killHard();
    ASSERT_TRUE(waitUntil([&] { return waiting.wait_for(0s) == std::future_status::ready; }, 60000));
    EXPECT_TRUE(waiting.get());
}

TEST(StoreLock, OneHolderAtATimeAndNoChildKeepsIt)
{
    const QString folder = tempRoot() + "/children/Sorvane";
    std::optional<StoreLock> lock = StoreLock::acquire(folder, 0ms);
    ASSERT_TRUE(lock);
    OtherProcess other;
    EXPECT_EQ(other.start({folder}), "busy");
    // Each acquisition is a claim of its own, even within one process.
    EXPECT_FALSE(StoreLock::acquire(folder, 0ms));

    // A process the holder starts while holding it (the web engine's helpers) outlives it
    // without keeping it.
    OtherProcess child;
    ASSERT_EQ(child.start({}), QString());
    lock.reset();
    EXPECT_TRUE(StoreLock::acquire(folder, 0ms));
}

// Taking the lock is the one thing a start does before it owns the folder: it must leave every
// other file there as it was, a commit in progress included.
TEST(StoreLock, TouchesNothingButItsOwnFile)
{
    const QString folder = tempRoot() + "/untouched/Sorvane";
    ASSERT_TRUE(put(folder + "/sorvane.ini", "[sorvane.playlists]\ntype=QByteArray@file\nvalue=sorvane.playlists@1\n"));
    ASSERT_TRUE(put(folder + "/.tmp-sorvane.ini.Ab12Cd", "[half"));
    ASSERT_TRUE(put(folder + "/sorvane.values/sorvane.playlists@1", QByteArray(9000, 'a')));
    ASSERT_TRUE(put(folder + "/sorvane.values/sorvane.playlists@2", QByteArray(9000, 'b')));
    std::vector<std::string> expected = filesUnder(folder);
    expected.push_back(".lock 0 bytes e3b0c44298fc1c14"); // empty
    std::sort(expected.begin(), expected.end());

    ASSERT_TRUE(StoreLock::acquire(folder, 0ms));
    EXPECT_EQ(filesUnder(folder), expected);
    EXPECT_EQ(modeOf(StoreLock::filePath(folder)), 0600u);

    // A profile's first start makes the folder, owner-only, as the store would.
    const QString fresh = tempRoot() + "/fresh/Sorvane";
    ASSERT_TRUE(StoreLock::acquire(fresh, 0ms));
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(QDir(fresh).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".lock"});
}
