// The one writer of the settings file: what it commits together, and in which order.
#include "platform/settings/SettingsStore.h"
#include "platform/storage/AtomicFile.h"
#include "state/PersistWriter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <thread>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Counts the INI file's replacements: one per commit.
struct CommitCounter {
    explicit CommitCounter(const QString &ini)
        : guard([this, ini](atomicfile::Step step, const QString &path) {
              if (step == atomicfile::Step::Rename && path == ini)
                  ++commits;
              return 0;
          })
    {
    }
    std::atomic<int> commits{0};
    FaultGuard guard;
};

std::optional<QByteArray> onDisk(const QString &key)
{
    return SettingsStore(SettingsStore::shared().filePath()).bytesValue(key);
}

} // namespace

// A settings switch changed while a step's writes are queued goes with them: one commit, so a
// crash finds both or neither.
TEST(PersistWriter, ASettingsChangeGoesInTheCommitOfTheBatchItJoins)
{
    const QString ini = freshSettings();
    PersistWriter writer;
    CommitCounter counter(ini);
    {
        const PersistWriter::Step step(&writer);
        SettingsStore::shared().setBool("sorvane.gapless", true); // written behind
        writer.write("sorvane.genres", [](SettingsStore &s) { s.setBytes("sorvane.genres", "[\"Jazz\"]"); });
    }
    ASSERT_TRUE(waitUntil([&] { return writer.idle(); }));
    EXPECT_EQ(counter.commits, 1);
    SettingsStore restarted(ini);
    EXPECT_EQ(restarted.boolValue("sorvane.gapless"), true);
    EXPECT_EQ(restarted.bytesValue("sorvane.genres"), QByteArray("[\"Jazz\"]"));
}

// A value committed at once lands after everything asked for before it, the batch on the lane
// included: an earlier removal of the same key, still running, must not take it off the disk
// afterwards.
TEST(PersistWriter, AValueCommittedAtOnceLandsAfterTheBatchInFlight)
{
    freshSettings();
    const QString key = "sorvane.cloudProfileStep";
    PersistWriter writer;
    SettingsStore::shared().setBytes(key, "0");
    ASSERT_TRUE(waitUntil([&] { return writer.idle(); }));
    QSemaphore running, release;
    {
        const PersistWriter::Step step(&writer);
        writer.write("slow", [&](SettingsStore &s) {
            running.release();
            release.acquire(); // the batch is on the lane, its removal of `key` not committed yet
            s.setBool("slow", true);
        });
        writer.write(key, [key](SettingsStore &s) { s.remove(key); });
    }
    running.acquire();
    // The lane goes on once this thread has committed, or else soon: a writer that waits for
    // the lane first never commits before it.
    QSemaphore committed;
    const std::thread::id main = std::this_thread::get_id();
    FaultGuard watch([&](atomicfile::Step step, const QString &) {
        if (step == atomicfile::Step::Rename && std::this_thread::get_id() == main)
            committed.release();
        return 0;
    });
    std::thread releaser([&] {
        committed.tryAcquire(1, 500);
        release.release();
    });
    EXPECT_TRUE(writer.commitNow([key](SettingsStore &s) { s.setBytes(key, "1"); }));
    releaser.join();
    writer.flush();
    EXPECT_EQ(onDisk(key), QByteArray("1"));
    EXPECT_EQ(SettingsStore::shared().bytesValue(key), QByteArray("1"));
}

// Refused, a value committed at once is not taken, now or with a later write.
TEST(PersistWriter, AValueCommittedAtOnceAndRefusedNeverReachesTheDisk)
{
    freshSettings();
    const QString key = "sorvane.cloudProfileStep";
    PersistWriter writer;
    {
        FaultGuard full([](atomicfile::Step, const QString &) { return ENOSPC; });
        EXPECT_FALSE(writer.commitNow([key](SettingsStore &s) { s.setBytes(key, "step"); }));
    }
    EXPECT_FALSE(SettingsStore::shared().bytesValue(key));
    writer.write("sorvane.genres", [](SettingsStore &s) { s.setBytes("sorvane.genres", "[]"); });
    writer.flush();
    EXPECT_FALSE(onDisk(key));
    EXPECT_EQ(onDisk("sorvane.genres"), QByteArray("[]"));
}
