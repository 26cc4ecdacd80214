/*
 * Checks that NowPlayingModel turns scrub, drag and menu input into PlayerController calls and
 * labels, and that SleepTimerModel lists its durations and starts or cancels the player's sleep
 * timer. Each fixture test uses a PlayerRig whose page is marked ready before the model is
 * attached to the rig's player. Scripts the player sends to the page are read back with
 * takeScripts; a test calls it once before acting so that only the scripts of that action are
 * compared.
 */
#include "NowPlayingModel.h"
#include "SleepTimerModel.h"

#include "PlayerTestPage.h"
#include "platform/haptics/Haptics.h"
#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class NowPlayingScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.page->ready();
        model.setPlayer(rig.player.get());
    }

    PlayerController &player() { return *rig.player; }

    PlayerRig rig;
    NowPlayingModel model;
};

} // namespace

TEST_F(NowPlayingScreenTest, ReleasedScrubSeeksToTheFractionOfAtLeastOneSecond)
{
    struct Case {
        qint64 catalogueDuration;
        double reportedDuration;   // 0: the page has not told one
        double fraction;
        double seconds;
        QString script;
    };
    const Case cases[] = {
        {200, 0, 0.5, 100, "seekVid(100.0)"},
        {0, 0, 0.5, 0.5, "seekVid(0.5)"},
        {0, 0.8, 0.5, 0.5, "seekVid(0.5)"},
    };
    for (const Case &c : cases) {
        rig.playLoaded(testSong("s", c.catalogueDuration));
        // A reported duration of 0 means none was told, so that time report is skipped.
        if (c.reportedDuration > 0)
            rig.page->time(0, c.reportedDuration);
        // Puts the player at 10 s so the labels shown during the scrub can be checked against a
        // known time.
        player().handleTime(10, 0);
        // Drops the scripts queued by loading, so only the seek script is compared.
        rig.takeScripts();

        // Two changes in a row show that the displayed fraction follows the latest value and not
        // the first one.
        model.scrubChanged(0.2);
        model.scrubChanged(c.fraction);
        EXPECT_TRUE(player().isScrubbing());
        EXPECT_DOUBLE_EQ(model.displayedFraction(), c.fraction);
        // This report of 42 s arrives mid-scrub and is ignored, so the current time stays 10 and
        // the label stays "0:10".
        rig.page->time(42, 0);   // the page's reports do not move the labels under the finger
        EXPECT_EQ(player().currentTime(), 10);
        EXPECT_EQ(model.elapsedLabel(), "0:10");

        // Only the release seeks, for example 0.5 of 200 s sends seekVid(100.0).
        model.scrubEnded(c.fraction);
        EXPECT_EQ(player().currentTime(), c.seconds);
        EXPECT_EQ(rig.takeScripts(), QStringList{c.script});
        EXPECT_FALSE(player().isScrubbing());
        EXPECT_FALSE(model.isScrubbing());
        // Once released, the bar shows the player's own progress again instead of the finger's
        // fraction.
        EXPECT_DOUBLE_EQ(model.displayedFraction(), player().progress());
    }
}

TEST_F(NowPlayingScreenTest, CancelledScrubEndsWithoutSeeking)
{
    rig.playLoaded(testSong("s", 200));
    player().handleTime(30, 200);
    rig.takeScripts();

    model.scrubChanged(0.9);
    model.scrubCancelled();

    EXPECT_FALSE(player().isScrubbing());
    EXPECT_FALSE(model.isScrubbing());
    EXPECT_EQ(player().currentTime(), 30);
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    // 30 s of 200 s gives 0.15, so the bar returns to the played position and not to the 0.9 that
    // was dragged.
    EXPECT_DOUBLE_EQ(model.displayedFraction(), 0.15);
    player().handleTime(31, 200);
    EXPECT_EQ(player().currentTime(), 31) << "time reports count again";
}

TEST_F(NowPlayingScreenTest, DragFurtherThan140PointsCloses)
{
    QSignalSpy dismissed(&model, &NowPlayingModel::dismissRequested);

    // A drag of exactly 140 springs back, because only a drag past 140 closes the screen.
    model.dragChanged(140);
    EXPECT_EQ(model.dragOffset(), 140);
    EXPECT_TRUE(model.isDragging());
    model.dragEnded(140);
    EXPECT_EQ(dismissed.size(), 0);
    EXPECT_EQ(model.dragOffset(), 0) << "springs back";
    EXPECT_FALSE(model.isDragging());

    // An upward drag is kept as it is but never closes the screen.
    model.dragChanged(-60);   // stored, drawn as 0 by the screen
    EXPECT_EQ(model.dragOffset(), -60);
    model.dragEnded(-60);
    EXPECT_EQ(dismissed.size(), 0);
    EXPECT_EQ(model.dragOffset(), 0);

    model.dragChanged(141);
    model.dragEnded(141);
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_EQ(model.dragOffset(), 141) << "the cover closes from where it was";
}

TEST_F(NowPlayingScreenTest, MenuAndRepeatTexts)
{
    EXPECT_EQ(NowPlayingModel::likeLabel(true), "Remove from Liked songs");
    EXPECT_EQ(NowPlayingModel::likeSymbol(true), "heart.fill");
    EXPECT_EQ(NowPlayingModel::likeLabel(false), "Add to Liked songs");
    EXPECT_EQ(NowPlayingModel::likeSymbol(false), "heart");
    // With no timer running, the menu shows the bare label.
    EXPECT_EQ(NowPlayingModel::sleepTimerMenuLabel(player().sleepTimerLabelText()), "Sleep timer");

    player().startSleepTimer(15);
    // 175 ticks taken from 15 minutes (900 s) leave 725 s, shown as "12:05".
    for (int i = 0; i < 175; ++i)
        player().sleepTimerTick();
    EXPECT_EQ(NowPlayingModel::sleepTimerMenuLabel(player().sleepTimerLabelText()), "Sleep timer (12:05)");
    player().cancelSleepTimer();

    struct Case {
        QString symbol;
        bool active;
    };
    // The cycle covers three states and comes back to the first, so four calls to cycleRepeat give
    // four repeatChanged signals.
    const Case cycle[] = {{"repeat", false}, {"repeat", true}, {"repeat.1", true}, {"repeat", false}};
    QSignalSpy changed(&model, &NowPlayingModel::repeatChanged);
    for (const Case &c : cycle) {
        EXPECT_EQ(model.repeatSymbol(), c.symbol);
        EXPECT_EQ(model.repeatActive(), c.active);
        player().cycleRepeat();
    }
    EXPECT_EQ(changed.size(), 4);
}

TEST(SleepTimerSheet, OptionsInOrder)
{
    QStringList labels;
    QList<int> minutes;
    for (const QVariant &v : SleepTimerModel().options()) {
        labels.append(v.toMap().value("label").toString());
        minutes.append(v.toMap().value("minutes").toInt());
    }
    EXPECT_EQ(labels, (QStringList{"15 minutes", "30 minutes", "45 minutes", "1 hour", "90 minutes"}));
    EXPECT_EQ(minutes, (QList<int>{15, 30, 45, 60, 90}));
}

TEST(SleepTimerSheet, ChooseAndCancelGiveAMediumImpactTellThePlayerAndClose)
{
    PlayerRig rig;
    SleepTimerModel sheet;
    sheet.setPlayer(rig.player.get());
    QSignalSpy dismissed(&sheet, &SleepTimerModel::dismissRequested);
    // Clears any feedback recorded earlier in the process, so only this sheet's three actions are
    // counted.
    Haptics::clearRecorded();
    EXPECT_FALSE(sheet.running());

    // 60 minutes becomes 3600 s. Choosing also closes the sheet.
    sheet.choose(60);
    EXPECT_EQ(rig.player->sleepTimerRemaining(), 3600.0);
    EXPECT_TRUE(sheet.running());
    EXPECT_EQ(dismissed.size(), 1);

    sheet.choose(15);   // a new choice replaces the running timer
    EXPECT_EQ(rig.player->sleepTimerRemaining(), 900.0);
    EXPECT_TRUE(rig.player->sleepTimerRunning());

    sheet.cancel();
    EXPECT_EQ(rig.player->sleepTimerRemaining(), std::nullopt);
    EXPECT_FALSE(sheet.running());
    EXPECT_FALSE(rig.player->sleepTimerRunning());
    // Each of the three actions closed the sheet once.
    EXPECT_EQ(dismissed.size(), 3);

    using F = Haptics::Feedback;
    EXPECT_EQ(Haptics::recorded(), (QList<F>{F::Medium, F::Medium, F::Medium}));
}
