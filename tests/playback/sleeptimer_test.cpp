/*
 * Tests the player's sleep timer: starting it with a count of minutes, counting down one second
 * per tick, pausing playback when it reaches zero, and being replaced or cancelled. Each test
 * sends the ticks by hand through sleepTimerTick. The last test checks that the real timer reaches
 * the same tick.
 */
#include "PlayerTestPage.h"

#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The timer's one-second steps are driven by hand: no test waits real seconds.
class SleepTimerTest : public ::testing::Test {
protected:
    // Readying the page and starting a song produce scripts and haptics of their own. Draining
    // them here means each test sees only what the timer causes.
    void SetUp() override
    {
        rig.page->ready();
        rig.playLoaded(testSong("a"));
        rig.takeScripts();
        rig.haptics.clear();
    }
    // Calls the tick n times in a row, so 60 ticks stand for one minute of countdown.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            player().sleepTimerTick();
    }
    PlayerController &player() { return *rig.player; }
    PlayerRig rig;
};

} // namespace

TEST_F(SleepTimerTest, OneMinutePausesAtTheSixtiethSecondAndClearsItself)
{
    // One minute becomes 60 seconds of remaining time, shown as 1:00.
    player().startSleepTimer(1);
    EXPECT_EQ(player().sleepTimerLabel(), "1:00");
    EXPECT_EQ(player().sleepTimerRemaining(), 60.0);
    EXPECT_TRUE(player().sleepTimerRunning());

    ticks(1);
    EXPECT_EQ(player().sleepTimerLabel(), "0:59");
    ticks(58);
    EXPECT_EQ(player().sleepTimerLabel(), "0:01");
    EXPECT_TRUE(player().isPlaying());
    EXPECT_TRUE(rig.takeScripts().isEmpty());

    // The sixtieth tick does the pausing. It must send one pause script and one medium haptic, and
    // it clears the label, the label text and the remaining value together.
    ticks(1);
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(rig.takeScripts(), QStringList{"pauseVid()"});
    EXPECT_EQ(rig.haptics, QList<PlayerController::Haptic>{PlayerController::Haptic::medium});
    EXPECT_EQ(player().sleepTimerLabel(), std::nullopt);
    EXPECT_EQ(player().sleepTimerLabelText(), "");
    EXPECT_FALSE(player().sleepTimerRemainingValue().isValid());
    EXPECT_FALSE(player().sleepTimerRunning());

    ticks(1); // a stray firing after it ran out changes nothing
    EXPECT_TRUE(rig.takeScripts().isEmpty());
}

TEST_F(SleepTimerTest, ANewTimerReplacesTheRunningOne)
{
    player().startSleepTimer(5);
    ticks(3);
    QSignalSpy label(&player(), &PlayerController::sleepTimerLabelChanged);
    // Restarting with 10 minutes sets 600 seconds afresh. After 300 more ticks the old five-minute
    // timer would have run out, yet playback goes on and 600 - 300 leaves the label at 5:00.
    player().startSleepTimer(10);
    EXPECT_EQ(player().sleepTimerLabel(), "10:00");
    EXPECT_TRUE(player().sleepTimerRunning());
    EXPECT_GE(label.count(), 1);
    ticks(5 * 60);
    EXPECT_TRUE(player().isPlaying()); // the five-minute one is gone
    EXPECT_EQ(player().sleepTimerLabel(), "5:00");
}

TEST_F(SleepTimerTest, RunningOutWhilePausedDoesNotStartPlayback)
{
    player().togglePlayPause();
    rig.takeScripts();
    player().startSleepTimer(1);
    // Running out while paused sends no pause script, but the label is still cleared.
    ticks(60);
    EXPECT_FALSE(player().isPlaying());
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    EXPECT_EQ(player().sleepTimerLabel(), std::nullopt);
}

TEST_F(SleepTimerTest, CancelStopsIt)
{
    player().startSleepTimer(15);
    ticks(2);
    player().cancelSleepTimer();
    EXPECT_FALSE(player().sleepTimerRunning());
    EXPECT_EQ(player().sleepTimerLabel(), std::nullopt);
    ticks(15 * 60);
    EXPECT_TRUE(player().isPlaying());
}

TEST_F(SleepTimerTest, TheRealTimerDrivesTheSameTick)
{
    player().startSleepTimer(1);
    QSignalSpy remaining(&player(), &PlayerController::sleepTimerRemainingChanged);
    // Waits up to 15 seconds of real time for the first remaining-time change. A label of 0:59
    // then shows that one real firing counts as exactly one tick.
    ASSERT_TRUE(remaining.wait(15000));
    EXPECT_EQ(player().sleepTimerLabel(), "0:59");
}
