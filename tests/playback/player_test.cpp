/*
 * Unit tests for the player controller, driven through a rig. The rig pairs the controller with a
 * scripted page and a resolver whose look-ups the test answers by hand. The page fakes the web
 * player's reports: ready, state codes, times, errors and failed loads. takeScripts returns and
 * clears the commands the controller sent to it. Each test feeds events in that order and then
 * compares the current song, queue, history, scripts, haptics, state flags and the desktop status.
 * Parametrised suites cross the end-of-song, previous, failed-song, paused-while-resolving and
 * lost-page paths with their causes.
 */
#include "PlayerTestPage.h"
#include "TestSupport.h"

#include "playback/Mpris.h"
#include "playback/PlayerController.h"
#include "playback/YouTubeBridge.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace sorvane;
using namespace sorvane::test;
using Haptic = PlayerController::Haptic;
using RepeatMode = PlayerController::RepeatMode;

namespace {

// The script that loads the video the tests' resolver answers for a song, whose id is "v-"
// followed by the song id. For example, load("a") gives loadVid("v-a").
QString load(const QString &songId) { return QStringLiteral("loadVid(\"v-%1\")").arg(songId); }

class PlayerTest : public ::testing::Test {
protected:
    // Every fixture test starts with a page that has already come up, so loads are sent at once
    // rather than held.
    void SetUp() override { rig.page->ready(); }

    // Cycles from the current mode until it matches; the order is off, all, one. The haptics are
    // cleared so a case's expectations see only what the step under test records.
    void setRepeat(RepeatMode mode)
    {
        while (player().repeatMode() != mode)
            player().cycleRepeat();
        rig.haptics.clear();
    }

    PlayerController &player() { return *rig.player; }
    QStringList queueIds() { return ids(player().queue()->songs()); }
    QStringList historyIds() { return ids(player().history()->songs()); }

    PlayerRig rig;
};

} // namespace

// ---- starting songs ------------------------------------------------------------------------------

TEST_F(PlayerTest, PlayFromListQueuesTheRestInOrderAndStartsANewHistory)
{
    QList<Song> list = testSongs(10);
    // The tapped song appears twice in the list; both copies must be left out of the queue.
    list.append(list[4]); // the tapped song twice: neither copy is queued
    // Two earlier plays leave x in history, so the test can show that a play from a list clears
    // it.
    rig.playLoaded(testSong("x"));
    rig.playLoaded(testSong("y"));
    ASSERT_EQ(historyIds(), QStringList{"x"});
    rig.takeScripts();

    player().play(list[4], list);

    EXPECT_EQ(player().current().id, "s5");
    // The rest of the list keeps its order around the tapped s5, and the duplicate at the end is
    // dropped.
    EXPECT_EQ(queueIds(), (QStringList{"s1", "s2", "s3", "s4", "s6", "s7", "s8", "s9", "s10"}));
    EXPECT_TRUE(historyIds().isEmpty());
    EXPECT_TRUE(player().isPlaying());
    // Playing and buffering at once: the song counts as started while its ids are still being
    // looked up.
    EXPECT_TRUE(player().isBuffering());
    EXPECT_FALSE(player().resolveFailed());
    EXPECT_EQ(player().currentTime(), 0);
    // Before the page reports, the duration comes from the song itself (200 s for a test song
    // here).
    EXPECT_EQ(player().duration(), 200);
    EXPECT_EQ(rig.played, (QStringList{"x", "y", "s5"}));
    ASSERT_EQ(rig.resolver.requests.size(), 1);
    EXPECT_EQ(rig.resolver.requests[0].song.id, "s5");

    rig.resolver.answer(0, {"a", "b"});
    EXPECT_EQ(player().candidates(), (QStringList{"a", "b"}));
    // The pause of the old video was sent on play. The first candidate is loaded only once the
    // look-up answers, and the others stay for fallbacks.
    EXPECT_EQ(rig.takeScripts(), (QStringList{"pauseVid()", "loadVid(\"a\")"}));
}

TEST_F(PlayerTest, PlayWithoutQueueKeepsQueueAndRecordsHistoryOnlyWhenAsked)
{
    rig.playLoaded(testSong("a"), testSongs(3));
    player().play(testSong("b"));
    EXPECT_EQ(historyIds(), QStringList{"a"});
    // The third argument set to false leaves b out of history, and a play without a list leaves
    // the queue as it was.
    player().play(testSong("c"), std::nullopt, false);
    EXPECT_EQ(historyIds(), QStringList{"a"});
    EXPECT_EQ(queueIds(), (QStringList{"s1", "s2", "s3"}));
}

TEST_F(PlayerTest, ShufflePlaysAPermutationAndTurningItOffKeepsTheOrder)
{
    // Sixty songs make the chance that the shuffled 59 keep their order negligible, so the
    // inequality below is a real check.
    const QList<Song> list = testSongs(60);
    player().toggleShuffle();
    player().play(list[0], list);
    QStringList shuffled = queueIds();
    QStringList sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    QStringList expected = ids(list.mid(1));
    std::sort(expected.begin(), expected.end());
    // Sorting both sides proves the shuffled queue is a permutation of the list without the
    // current song.
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(shuffled, ids(list.mid(1)));

    // The model tester fails the test at once if the in-place reshuffles below break the model's
    // row rules.
    QAbstractItemModelTester tester(player().queue(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    player().toggleShuffle(); // off: the shuffled order stays
    EXPECT_EQ(queueIds(), shuffled);
    player().toggleShuffle(); // on again: shuffled anew, in place
    EXPECT_NE(queueIds(), shuffled);
    EXPECT_EQ(player().current().id, "s1");
    // Each of the three shuffle toggles records one selection haptic.
    EXPECT_EQ(rig.haptics, (QList<Haptic>{Haptic::selection, Haptic::selection, Haptic::selection}));
}

TEST_F(PlayerTest, RepeatCyclesOffAllOneOffAndHasRawValues)
{
    QList<RepeatMode> seen;
    for (int i = 0; i < 3; ++i) {
        player().cycleRepeat();
        seen.append(player().repeatMode());
    }
    // The default mode is off, so three cycles pass through all, one and back to off.
    EXPECT_EQ(seen, (QList<RepeatMode>{RepeatMode::all, RepeatMode::one, RepeatMode::off}));
    EXPECT_EQ(PlayerController::rawValue(RepeatMode::all), "all");
    EXPECT_EQ(PlayerController::repeatModeFromRawValue("one"), RepeatMode::one);
    // Parsing is case-sensitive: only the lower-case raw values are accepted.
    EXPECT_EQ(PlayerController::repeatModeFromRawValue("One"), std::nullopt);
}

// ---- end of song and skip --------------------------------------------------------------------------

namespace {
// One end-of-song or skip scenario. It gives the starting repeat mode and queue and the expected
// song, history, scripts, state, time, plays and haptics.
struct AdvanceCase {
    const char *name;
    RepeatMode repeat;
    // When set, the list is a and b, so b waits behind a.
    bool queued;      // one song waits in the queue
    bool automatic;   // the page reports the end; otherwise the listener skips
    const char *current;
    QStringList history;
    QStringList scripts;
    bool playing;
    // The current time expected after the step; a kept 42 means the position was not reset.
    double time;
    QStringList played; // plays after the first
    QList<Haptic> haptics;
    // Defaults to empty because only a repeat-one end leaves b in the queue.
    QStringList queue = {};
};
void PrintTo(const AdvanceCase &c, std::ostream *os) { *os << c.name; }

class AdvanceTest : public PlayerTest, public ::testing::WithParamInterface<AdvanceCase> {};

// A new song starts: the old video is paused, and no load follows because the look-up is not
// answered.
const QStringList kReplay{"pauseVid()"};
// The same song restarts by seeking to zero; no play is sent, so a paused song stays paused.
const QStringList kRestart{"seekVid(0.0)"};
// The same song loops by seeking to zero and playing.
const QStringList kLoop{"seekVid(0.0)", "playVid()"};
} // namespace

TEST_P(AdvanceTest, MovesOnAsTheRepeatModeAndQueueSay)
{
    const AdvanceCase &c = GetParam();
    setRepeat(c.repeat);
    const QList<Song> list = c.queued ? QList<Song>{testSong("a"), testSong("b")} : QList<Song>{testSong("a")};
    rig.playLoaded(list[0], list);
    // A reported 42 of 200 lets the cases tell a kept position from a restart.
    rig.page->time(42, 200);
    rig.takeScripts();
    // Cleared so the played list holds only what the step starts.
    rig.played.clear();

    if (c.automatic)
        rig.page->state(0);
    else
        player().next(false);

    EXPECT_EQ(player().current().id, c.current);
    EXPECT_EQ(historyIds(), c.history);
    EXPECT_EQ(rig.takeScripts(), c.scripts);
    EXPECT_EQ(player().isPlaying(), c.playing);
    EXPECT_EQ(player().currentTime(), c.time);
    EXPECT_EQ(rig.played, c.played);
    EXPECT_EQ(rig.haptics, c.haptics);
    EXPECT_EQ(queueIds(), c.queue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceTest,
    ::testing::Values(
        //          name               repeat          queued auto   current hist   scripts   playing time played    haptics
        AdvanceCase{"EndOffEmpty",     RepeatMode::off, false, true,  "a", {},    {},       false,  0,   {},       {}},
        AdvanceCase{"EndAllEmpty",     RepeatMode::all, false, true,  "a", {"a"}, kReplay,  true,   0,   {"a"},    {}},
        AdvanceCase{"EndOneEmpty",     RepeatMode::one, false, true,  "a", {},    kLoop,    true,   42,  {},       {}},
        AdvanceCase{"EndOffQueued",    RepeatMode::off, true,  true,  "b", {"a"}, kReplay,  true,   0,   {"b"},    {}},
        AdvanceCase{"EndAllQueued",    RepeatMode::all, true,  true,  "b", {"a"}, kReplay,  true,   0,   {"b"},    {}},
        AdvanceCase{"EndOneQueued",    RepeatMode::one, true,  true,  "a", {},    kLoop,    true,   42,  {},       {},  {"b"}},
        AdvanceCase{"SkipOffEmpty",    RepeatMode::off, false, false, "a", {},    kRestart, true,   0,   {},       {Haptic::light}},
        AdvanceCase{"SkipAllEmpty",    RepeatMode::all, false, false, "a", {},    kRestart, true,   0,   {},       {Haptic::light}},
        AdvanceCase{"SkipOneEmpty",    RepeatMode::one, false, false, "a", {},    kRestart, true,   0,   {},       {Haptic::light}},
        AdvanceCase{"SkipOffQueued",   RepeatMode::off, true,  false, "b", {"a"}, kReplay,  true,   0,   {"b"},    {Haptic::light}},
        AdvanceCase{"SkipAllQueued",   RepeatMode::all, true,  false, "b", {"a"}, kReplay,  true,   0,   {"b"},    {Haptic::light}},
        AdvanceCase{"SkipOneQueued",   RepeatMode::one, true,  false, "b", {"a"}, kReplay,  true,   0,   {"b"},    {Haptic::light}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SkipOnAnEmptyQueueLeavesAPausedSongPaused)
{
    rig.playLoaded(testSong("a"));
    // State 2 pauses the song before the skip.
    rig.page->state(2);
    rig.page->time(30, 200);
    rig.takeScripts();
    player().next(false);
    // Only the seek to zero is sent; no play follows, so the song stays paused.
    EXPECT_EQ(rig.takeScripts(), kRestart);
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(player().currentTime(), 0);
}

// The page stands at the video's end after it and still reports that time every half second.
TEST_F(PlayerTest, TheQueuesEndRestsAtZeroWhateverThePageStillReports)
{
    // Both modes end the queue the same way; only all plays the song again.
    for (const RepeatMode mode : {RepeatMode::off, RepeatMode::all}) {
        SCOPED_TRACE(PlayerController::rawValue(mode).toStdString());
        PlayerRig r;
        r.page->ready();
        PlayerController &p = *r.player;
        while (p.repeatMode() != mode)
            p.cycleRepeat();
        // A 22 s song reported at 21.8 s just before its end.
        r.playLoaded(testSong("a", 22));
        r.page->time(21.8, 22);
        r.takeScripts();

        r.page->state(0);
        r.page->time(22, 22);
        // The page keeps reporting its end time after the end, and these reports must not move the
        // shown time off zero.
        r.page->time(22, 22);
        EXPECT_EQ(p.currentTime(), 0);
        // The label counts the whole 22 s from the resting position, written with a real minus
        // sign.
        EXPECT_EQ(p.remainingLabel(), QString::fromUtf8("\u22120:22"));
        EXPECT_EQ(p.isPlaying(), mode == RepeatMode::all);

        if (mode == RepeatMode::off) {
            // Play starts the song over from where it rests, and the page's time counts again.
            p.togglePlayPause();
            // With repeat off, play loops the same video: a seek to zero, then play.
            EXPECT_EQ(r.takeScripts(), kLoop);
            EXPECT_TRUE(p.isPlaying());
        } else {
            // With repeat all the replay is a new play awaiting its ids, so it is answered here.
            r.resolver.answerLast({"v-a"});
        }
        r.page->state(1);
        r.page->time(0.5, 22);
        // Once the page plays again, its time reports count.
        EXPECT_EQ(p.currentTime(), 0.5);
    }
}

// ---- previous --------------------------------------------------------------------------------------

namespace {
// One previous scenario. It gives the reported time, whether two songs came before, whether the
// page was playing, and the expected song, queue, history, scripts and haptics.
struct PreviousCase {
    const char *name;
    double time;
    bool withHistory;
    bool playing;
    const char *current;
    QStringList queue;
    QStringList history;
    QStringList scripts;
    QList<Haptic> haptics;
};
void PrintTo(const PreviousCase &c, std::ostream *os) { *os << c.name; }
class PreviousTest : public PlayerTest, public ::testing::WithParamInterface<PreviousCase> {};
} // namespace

TEST_P(PreviousTest, GoesBackOnlyWithinTheFirstThreeSeconds)
{
    const PreviousCase &c = GetParam();
    if (c.withHistory) {
        // A play with a list starts a fresh history. y then follows x, and z follows y, so history
        // is x, y before the step.
        rig.playLoaded(testSong("x"), QList<Song>{testSong("x")});
        rig.playLoaded(testSong("y"));
    }
    rig.playLoaded(testSong("z"));
    if (!c.playing)
        rig.page->state(2);
    rig.page->time(c.time, 200);
    rig.takeScripts();
    rig.haptics.clear();

    player().previous();

    EXPECT_EQ(player().current().id, c.current);
    EXPECT_EQ(queueIds(), c.queue);
    EXPECT_EQ(historyIds(), c.history);
    EXPECT_EQ(rig.takeScripts(), c.scripts);
    EXPECT_EQ(rig.haptics, c.haptics);
    // Previous leaves the player playing in every case, including a paused one.
    EXPECT_TRUE(player().isPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviousTest,
    ::testing::Values(
        PreviousCase{"Early", 2.5, true, true, "y", {"z"}, {"x"}, kReplay, {Haptic::light}},
        PreviousCase{"AtThree", 3.0, true, true, "y", {"z"}, {"x"}, kReplay, {Haptic::light}},
        PreviousCase{"PastThree", 3.01, true, true, "z", {}, {"x", "y"}, kRestart, {Haptic::light}},
        PreviousCase{"PausedNoHistory", 1.0, false, false, "z", {}, {}, kLoop, {Haptic::light, Haptic::medium}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- resolution and candidates ----------------------------------------------------------------------

TEST_F(PlayerTest, OnlyTheLatestPlaysResolutionIsApplied)
{
    player().play(testSong("a"));
    player().play(testSong("b"));
    player().play(testSong("b")); // the same song again: only this play's list counts
    // Each play makes its own look-up, even the repeat of b.
    ASSERT_EQ(rig.resolver.requests.size(), 3);
    rig.takeScripts();

    rig.resolver.answer(0, {"late-a"});
    rig.resolver.answer(0, {"early-b"});
    // The first two answers belong to superseded plays: no load is sent and the candidates stay
    // empty.
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    EXPECT_TRUE(player().candidates().isEmpty());

    rig.resolver.answer(0, {"b1"});
    EXPECT_EQ(rig.takeScripts(), QStringList{"loadVid(\"b1\")"});
    EXPECT_EQ(player().candidates(), QStringList{"b1"});
}

TEST_F(PlayerTest, ResolutionAfterThePlayerIsGoneDoesNothing)
{
    player().play(testSong("a"));
    // Destroys the controller while its look-up is still pending.
    rig.player.reset();
    rig.resolver.answer(0, {"a1"}); // must not touch freed memory
    SUCCEED();
}

TEST_F(PlayerTest, PageErrorsFallThroughCandidatesThenSkipToTheQueue)
{
    player().play(testSong("a"), QList<Song>{testSong("a"), testSong("b")});
    // Two candidate ids, so one error can fall back before the song is given up.
    rig.resolver.answerLast({"c1", "c2"});
    rig.page->state(3);
    rig.takeScripts();

    rig.page->error(150);
    // The first error loads the next candidate of the same song.
    EXPECT_EQ(rig.takeScripts(), QStringList{"loadVid(\"c2\")"});
    EXPECT_EQ(player().candidateIndex(), 1);
    EXPECT_EQ(player().current().id, "a");

    rig.page->error(150);
    // With every candidate refused, the player skips to the queued b as if the listener had
    // skipped; a goes to history and a light haptic is recorded.
    EXPECT_EQ(player().current().id, "b");
    EXPECT_EQ(historyIds(), QStringList{"a"});
    EXPECT_EQ(rig.haptics, QList<Haptic>{Haptic::light});
    EXPECT_FALSE(player().resolveFailed());
    EXPECT_TRUE(player().isBuffering()); // b is resolving
}

TEST_F(PlayerTest, WhenEveryCandidateFailsWithNothingQueuedTheSongEndsFailed)
{
    player().play(testSong("a"));
    rig.resolver.answerLast({"c1"});
    rig.page->state(1);
    rig.takeScripts();

    // The only candidate is refused and nothing is queued, so there is nothing to fall back to.
    rig.page->error(100);

    EXPECT_TRUE(player().resolveFailed());
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(player().isBuffering());
    EXPECT_EQ(player().current().id, "a");
    EXPECT_TRUE(rig.takeScripts().isEmpty()); // no silent restart of a song that cannot play
    EXPECT_EQ(player().mpris()->playbackStatus(), "Paused");
}

TEST_F(PlayerTest, AnEmptyResolutionIsTheFailedState)
{
    player().play(testSong("a"));
    rig.resolver.answerLast({});
    EXPECT_TRUE(player().resolveFailed());
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(player().isBuffering());
    // A rate of zero tells the desktop nothing is moving.
    EXPECT_EQ(player().mpris()->nowPlaying()->rate, 0.0);
}

// ---- play on a failed song ---------------------------------------------------------------------

enum class FailedBy { noIds, everyVideoRefused, pageNeverCameUp };
enum class PlayFrom { button, remotePlay, previous };
enum class Retry { plays, failsAgain };

// Play, from wherever it comes, on a song that could not play tries it again from its ids,
// and the player claims to play only while it is trying or the page plays.
class FailedSongTest : public ::testing::TestWithParam<std::tuple<FailedBy, PlayFrom, Retry>> {
protected:
    PlayerRig rig;
    PlayerController &player() { return *rig.player; }

    // Checks the three flags together, and that the desktop status follows isPlaying alone.
    void expectStatus(bool playing, bool buffering, bool failed)
    {
        EXPECT_EQ(player().isPlaying(), playing);
        EXPECT_EQ(player().isBuffering(), buffering);
        EXPECT_EQ(player().resolveFailed(), failed);
        EXPECT_EQ(player().mpris()->playbackStatus(), playing ? "Playing" : "Paused");
    }
};

TEST_P(FailedSongTest, PlayRetriesFromTheIdsAndNeverClaimsToPlayNothing)
{
    const auto [failedBy, from, retry] = GetParam();
    const bool pageDown = failedBy == FailedBy::pageNeverCameUp;
    // In the page-down case the page never reports ready, so the found ids are held.
    if (!pageDown)
        rig.page->ready();
    player().play(testSong("a"));
    switch (failedBy) {
    case FailedBy::noIds:
        rig.resolver.answerLast({});
        break;
    case FailedBy::everyVideoRefused:
        rig.resolver.answerLast({"v-a"});
        rig.page->error(150);
        break;
    case FailedBy::pageNeverCameUp:
        rig.resolver.answerLast({"v-a"});
        // One more failed load than the bridge will reload for, so its attempts are used up.
        for (int i = 0; i <= YouTubeBridge::kMaxReloads; ++i)
            emit rig.page->loadFinished(false);
        break;
    }
    // Every failure leaves the same state: paused, not buffering and failed.
    expectStatus(false, false, true);
    rig.takeScripts();

    switch (from) {
    case PlayFrom::button:
        player().togglePlayPause();
        break;
    case PlayFrom::remotePlay:
        EXPECT_TRUE(player().handleRemoteCommand(PlayerController::RemoteCommand::play));
        break;
    case PlayFrom::previous:
        player().previous();
        break;
    }
    // Trying again: buffering, a new look-up, and nothing told to the page but a restart.
    expectStatus(true, true, false);
    ASSERT_EQ(rig.resolver.requests.size(), 1);
    EXPECT_EQ(rig.resolver.requests.first().song.id, "a");
    // Only previous sends something to the page, its restart seek; the others wait for the fresh
    // look-up.
    EXPECT_EQ(rig.takeScripts(), from == PlayFrom::previous ? QStringList{"seekVid(0.0)"} : QStringList{});

    if (retry == Retry::failsAgain) {
        // An empty answer on the retry returns to the same failed state and sends nothing.
        rig.resolver.answerLast({});
        expectStatus(false, false, true);
        EXPECT_TRUE(rig.takeScripts().isEmpty());
        return;
    }
    rig.resolver.answerLast({"v-a"});
    if (pageDown) {
        // The retry brought the page back once more, and the ids are held until it reports ready.
        EXPECT_EQ(rig.page->reloads, YouTubeBridge::kMaxReloads + 1); // the page gets fresh attempts
        rig.page->ready();
    }
    EXPECT_EQ(rig.takeScripts(), QStringList{"loadVid(\"v-a\")"});
    expectStatus(true, true, false);
    rig.page->state(1);
    // State 1 from the page ends buffering while play stays on.
    expectStatus(true, false, false);
}

INSTANTIATE_TEST_SUITE_P(
    SourcesAndFailures, FailedSongTest,
    ::testing::Combine(::testing::Values(FailedBy::noIds, FailedBy::everyVideoRefused, FailedBy::pageNeverCameUp),
                       ::testing::Values(PlayFrom::button, PlayFrom::remotePlay, PlayFrom::previous),
                       ::testing::Values(Retry::plays, Retry::failsAgain)));

// ---- a pause while the song resolves ---------------------------------------------------------

enum class PauseBy { button, remotePause, sleepTimer };
enum class PausedWhile { resolving, waitingForThePage };

class PauseWhileResolvingTest : public ::testing::TestWithParam<std::tuple<PauseBy, PausedWhile>> {
protected:
    PlayerRig rig;
    PlayerController &player() { return *rig.player; }
};

TEST_P(PauseWhileResolvingTest, TheVideoIsCuedAndWaitsForPlay)
{
    const auto [by, stage] = GetParam();
    if (stage == PausedWhile::resolving)
        rig.page->ready();
    player().play(testSong("a"));
    if (stage == PausedWhile::waitingForThePage)
        rig.resolver.answerLast({"v-a"}); // held by the bridge until the page is ready

    switch (by) {
    case PauseBy::button:
        player().togglePlayPause();
        break;
    case PauseBy::remotePause:
        EXPECT_TRUE(player().handleRemoteCommand(PlayerController::RemoteCommand::pause));
        break;
    case PauseBy::sleepTimer:
        // Sixty ticks let the timer started with 1 run out and pause the player.
        player().startSleepTimer(1);
        for (int i = 0; i < 60; ++i)
            player().sleepTimerTick();
        break;
    }
    EXPECT_FALSE(player().isPlaying());
    rig.takeScripts();

    if (stage == PausedWhile::resolving)
        rig.resolver.answerLast({"v-a"});
    else
        rig.page->ready();
    // Paused before the ids could be used, the video is cued rather than loaded, so it waits
    // without playing.
    EXPECT_EQ(rig.takeScripts(), QStringList{"cueVid(\"v-a\")"});
    // State 5 is the page's report that the video is cued; it must not count as playing or
    // buffering.
    rig.page->state(5);
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(player().isBuffering());
    EXPECT_EQ(player().mpris()->playbackStatus(), "Paused");

    player().togglePlayPause();
    // Play on a cued video needs only the play command.
    EXPECT_EQ(rig.takeScripts(), QStringList{"playVid()"});
    rig.page->state(1);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().mpris()->playbackStatus(), "Playing");
}

INSTANTIATE_TEST_SUITE_P(
    PausesAndStages, PauseWhileResolvingTest,
    ::testing::Combine(::testing::Values(PauseBy::button, PauseBy::remotePause, PauseBy::sleepTimer),
                       ::testing::Values(PausedWhile::resolving, PausedWhile::waitingForThePage)));

TEST_F(PlayerTest, PlayAgainBeforeTheIdsArriveLoadsAndStarts)
{
    player().play(testSong("a"));
    // Pause and play again before the ids arrive cancel out, so the answer loads and starts the
    // video.
    player().togglePlayPause();
    player().togglePlayPause();
    rig.takeScripts();
    rig.resolver.answerLast({"v-a"});
    EXPECT_EQ(rig.takeScripts(), QStringList{load("a")});
    EXPECT_TRUE(player().isPlaying());
}

// ---- the previous song's page reports ----------------------------------------------------------

TEST_F(PlayerTest, PlayPausesTheOldVideoAndIgnoresItsReportsUntilTheNewIdIsSent)
{
    rig.playLoaded(testSong("a", 300), QList<Song>{testSong("a", 300)});
    rig.page->time(100, 300);
    rig.takeScripts();

    player().play(testSong("b", 200));
    // Playing b pauses a's video at once and drops a's candidates.
    EXPECT_EQ(rig.takeScripts(), QStringList{"pauseVid()"});
    EXPECT_TRUE(player().candidates().isEmpty());

    // What the page says now is about a's video.
    rig.page->state(2);
    // A report of a's position after the switch must not become b's time.
    rig.page->time(101, 300);
    rig.page->error(150);
    // An end report from a's video must not advance past b.
    rig.page->state(0);
    EXPECT_EQ(player().current().id, "b");
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().currentTime(), 0);
    EXPECT_EQ(player().duration(), 200);
    EXPECT_TRUE(rig.takeScripts().isEmpty());

    // Pausing and resuming meanwhile must not bring a's video back.
    player().togglePlayPause();
    player().togglePlayPause();
    // Only the pause goes out: a play here would restart a's video, which is still loaded.
    EXPECT_EQ(rig.takeScripts(), QStringList{"pauseVid()"});

    rig.resolver.answerLast({"b1"});
    rig.page->time(1, 210);
    EXPECT_EQ(player().currentTime(), 1);
    // Once b's id is sent, its reports count, and the page's 210 s replaces the song's own 200.
    EXPECT_EQ(player().duration(), 210);
}

// ---- a player page that dies or hangs while a song plays ----------------------------------------

enum class Lost { rendererDied, fellSilent };

class LostPageTest : public ::testing::TestWithParam<Lost> {
protected:
    void SetUp() override { rig.page->ready(); }
    PlayerController &player() { return *rig.player; }
    // The page goes the way the parameter says, and the bridge notices.
    void losePage()
    {
        if (GetParam() == Lost::rendererDied) {
            // A failed load is how the rig signals a renderer that died.
            emit rig.page->loadFinished(false);
            return;
        }
        const int before = rig.page->reloads;
        // A 30 ms stall timeout lets a silent page be noticed within the test. The normal timeout
        // is restored once the page has been reloaded.
        player().bridge()->setStallTimeout(30);
        ASSERT_TRUE(waitUntil([&] { return rig.page->reloads > before; }));
        player().bridge()->setStallTimeout(YouTubeBridge::kStallTimeoutMs);
        // The unanswered requests for a time report.
        rig.page->scripts.removeIf([](const QString &script) { return script.contains("getCurrentTime"); });
    }
    PlayerRig rig;
};

TEST_P(LostPageTest, TheSongGoesOnWhereItStoppedOnAFreshPage)
{
    rig.playLoaded(testSong("a"));
    rig.page->time(42.5, 200);
    rig.takeScripts();

    losePage();
    // The lost page is reloaded once.
    EXPECT_EQ(rig.page->reloads, 1);
    EXPECT_TRUE(player().isPlaying());
    EXPECT_TRUE(player().isBuffering());
    // The last reported position is kept while the page reloads.
    EXPECT_EQ(player().currentTime(), 42.5);

    rig.page->ready();
    // The fresh page loads the same video from the kept position, written with three decimals.
    EXPECT_EQ(rig.takeScripts(), QStringList{R"(loadVid("v-a",42.500))"});
    // Until the new player plays, its reports are not of the resume position.
    rig.page->time(0, 0);
    rig.page->state(3);
    // A fresh player's zero time and buffering state must not overwrite the resume position.
    EXPECT_EQ(player().currentTime(), 42.5);
    rig.page->state(1);
    EXPECT_FALSE(player().isBuffering());
    EXPECT_EQ(player().mpris()->playbackStatus(), "Playing");
    rig.page->time(43, 200);
    EXPECT_EQ(player().currentTime(), 43);
}

enum class CannotResume { reloadsFail, diesOnEveryReload, lostWhilePaused };

// Whatever keeps the song from coming back, the player stops claiming to play and, unless the
// listener had paused, says the video service failed; play then brings the page back, the
// message goes, and the song goes on from where the listener left it.
TEST_F(PlayerTest, ASongWhosePageCannotBeBroughtBackIsPausedAndPlayResumesIt)
{
    // Each cause gets its own rig, so one case's state cannot leak into the next.
    for (const CannotResume why : {CannotResume::reloadsFail, CannotResume::diesOnEveryReload, CannotResume::lostWhilePaused}) {
        SCOPED_TRACE(int(why));
        PlayerRig r;
        r.page->ready();
        PlayerController &p = *r.player;
        r.playLoaded(testSong("a"));
        r.page->time(42.5, 200);
        switch (why) {
        case CannotResume::reloadsFail:
            emit r.page->loadFinished(false);
            // The first failure plus one per allowed reload, so every attempt fails.
            for (int i = 0; i < YouTubeBridge::kMaxReloads; ++i)
                emit r.page->loadFinished(false);
            break;
        case CannotResume::diesOnEveryReload:
            // Each reload comes up and starts, then dies before it gets anywhere.
            for (int i = 0; i < 3; ++i) {
                emit r.page->loadFinished(false);
                r.page->ready();
                r.page->state(1);
            }
            emit r.page->loadFinished(false);
            break;
        case CannotResume::lostWhilePaused:
            p.togglePlayPause();
            // The page reports the pause before it is lost.
            r.page->state(2);
            emit r.page->loadFinished(false);
            break;
        }
        // Only a loss the listener did not pause for is shown as a failed video service.
        const bool told = why != CannotResume::lostWhilePaused;
        EXPECT_FALSE(p.isPlaying());
        EXPECT_FALSE(p.isBuffering());
        EXPECT_EQ(p.resolveFailed(), told);
        EXPECT_EQ(p.sourceUnreachable(), told);
        EXPECT_EQ(p.mpris()->playbackStatus(), "Paused");
        const int reloads = r.page->reloads;
        // The reloads stay bounded, with no endless retries.
        EXPECT_LE(reloads, 4);
        // A page that comes up meanwhile holds nothing of the song: its reports change nothing.
        r.page->time(0, 0);
        r.page->state(1);
        EXPECT_EQ(p.currentTime(), 42.5);
        EXPECT_FALSE(p.isPlaying());

        // The listener moves the song meanwhile, then plays.
        p.seek(50);
        r.takeScripts();
        p.togglePlayPause();
        EXPECT_TRUE(p.isPlaying());
        EXPECT_TRUE(p.isBuffering());
        EXPECT_FALSE(p.resolveFailed());
        EXPECT_EQ(p.mpris()->playbackStatus(), "Playing");
        EXPECT_EQ(r.page->reloads, reloads + 1);
        // No new look-up: the ids found before are used again.
        EXPECT_TRUE(r.resolver.requests.isEmpty()); // the ids it had are good
        r.page->ready();
        // The fresh page starts from where the listener seeked, not from where the song was lost.
        EXPECT_EQ(r.takeScripts(), QStringList{R"(loadVid("v-a",50.000))"});
        r.page->state(1);
        EXPECT_TRUE(p.isPlaying());
        EXPECT_FALSE(p.isBuffering());
    }
}

TEST_P(LostPageTest, WhatTheListenerDoesWhileThePageReloadsHolds)
{
    enum class Does { next, pause, seek };
    for (const Does does : {Does::next, Does::pause, Does::seek}) {
        SCOPED_TRACE(int(does));
        PlayerRig r;
        r.page->ready();
        PlayerController &p = *r.player;
        r.playLoaded(testSong("a"), QList<Song>{testSong("a"), testSong("b")});
        r.page->time(30, 200);
        // Same two ways of losing the page as losePage, inside each loop iteration's own rig.
        if (GetParam() == Lost::rendererDied) {
            emit r.page->loadFinished(false);
        } else {
            p.bridge()->setStallTimeout(30);
            ASSERT_TRUE(waitUntil([&] { return r.page->reloads == 1; }));
        }
        r.takeScripts();

        switch (does) {
        case Does::next:
            // The lost song must not start on the fresh page: only the new one plays.
            p.next();
            r.page->ready();
            // After next, nothing may load a's video on the fresh page.
            EXPECT_TRUE(r.takeScripts().filter("v-a").isEmpty());
            r.resolver.answerLast({"v-b"});
            // b starts from its beginning, so no start time is written.
            EXPECT_EQ(r.takeScripts(), QStringList{R"(loadVid("v-b"))"});
            break;
        case Does::pause:
            p.togglePlayPause();
            r.takeScripts();
            r.page->ready();
            // Paused during the reload, the fresh page cues a at its kept 30 s instead of loading
            // it.
            EXPECT_EQ(r.takeScripts(), QStringList{R"(cueVid("v-a",30.000))"});
            r.page->state(5);
            EXPECT_FALSE(p.isPlaying());
            EXPECT_FALSE(p.isBuffering());
            break;
        case Does::seek:
            p.seek(80);
            r.page->ready();
            // Only the last script is checked: the load must carry the seeked 80 s.
            EXPECT_EQ(r.takeScripts().constLast(), R"(loadVid("v-a",80.000))");
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DiedOrHung, LostPageTest, ::testing::Values(Lost::rendererDied, Lost::fellSilent),
                         [](const auto &info) { return info.param == Lost::rendererDied ? "RendererDied" : "FellSilent"; });

// ---- scrubbing and seeking -----------------------------------------------------------------------------

TEST_F(PlayerTest, ScrubbingHoldsTimeReportsUntilSeekEndScrubOrPlay)
{
    rig.playLoaded(testSong("a"));
    rig.page->time(10, 200);

    for (int way = 0; way < 3; ++way) {
        player().setIsScrubbing(true);
        // Reports during a scrub change neither time nor duration.
        rig.page->time(42, 250);
        EXPECT_EQ(player().currentTime(), 10);
        EXPECT_EQ(player().duration(), 200);
        rig.takeScripts();
        // Three ways end the scrub: a seek, an explicit end, or a new play of the song.
        if (way == 0) {
            player().seek(10);
            // A seek sends the seek command and ends the scrub.
            EXPECT_EQ(rig.takeScripts(), QStringList{"seekVid(10.0)"});
        } else if (way == 1) {
            player().endScrub();
            // Ending the scrub sends nothing.
            EXPECT_TRUE(rig.takeScripts().isEmpty());
        } else {
            rig.playLoaded(testSong("a"));
        }
        EXPECT_FALSE(player().isScrubbing());
        rig.page->time(10, 200);
        // After the scrub, reports count again.
        EXPECT_EQ(player().currentTime(), 10);
    }
}

TEST_F(PlayerTest, SeekWritesTheShortestExactDecimalWithoutExponent)
{
    rig.playLoaded(testSong("a"));
    // The shortest decimal that gives back the same double, always with a fraction and never with
    // an exponent. For example, 1e21 is written out in full and -0.0 as 0.0.
    const std::pair<double, const char *> cases[] = {
        {100000, "seekVid(100000.0)"}, {12.5, "seekVid(12.5)"},   {0, "seekVid(0.0)"},
        {-0.0, "seekVid(0.0)"},        {0.1, "seekVid(0.1)"},     {1e-7, "seekVid(0.0000001)"},
        {1e21, "seekVid(1000000000000000000000.0)"},              {61.000000000000014, "seekVid(61.000000000000014)"},
    };
    for (const auto &[seconds, script] : cases) {
        rig.takeScripts();
        player().seek(seconds);
        EXPECT_EQ(rig.takeScripts(), QStringList{script}) << seconds;
        // The shown time takes the sought value before any report.
        EXPECT_EQ(player().currentTime(), seconds);
    }

    player().setIsScrubbing(true);
    // A NaN seek sends nothing but still ends the scrub, and the shown time stays a number.
    player().seek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    EXPECT_FALSE(player().isScrubbing());
    EXPECT_FALSE(std::isnan(player().currentTime()));
}

// ---- time reports and derived values ------------------------------------------------------------

TEST_F(PlayerTest, ATimeReportNotifiesOnlyWhatChanged)
{
    rig.playLoaded(testSong("a", 200));
    rig.page->time(10.2, 200);
    const auto before = player().mpris()->nowPlaying();

    QSignalSpy time(&player(), &PlayerController::currentTimeChanged);
    QSignalSpy duration(&player(), &PlayerController::durationChanged);
    QSignalSpy progress(&player(), &PlayerController::progressChanged);
    QSignalSpy remaining(&player(), &PlayerController::remainingLabelChanged);
    QSignalSpy playing(&player(), &PlayerController::isPlayingChanged);
    QSignalSpy buffering(&player(), &PlayerController::isBufferingChanged);

    // From 10.2 to 10.6 s of 200 the remaining time goes from 189.8 to 189.4 s, the same whole
    // 3:09. So only time and progress change.
    rig.page->time(10.6, 200); // same whole second left, same duration
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(remaining.count(), 0);
    EXPECT_EQ(duration.count(), 0);
    EXPECT_EQ(playing.count() + buffering.count(), 0);
    // The now-playing object is the same one, so the desktop is not told anything new.
    EXPECT_EQ(player().mpris()->nowPlaying(), before);

    // A zero duration is ignored and the time did not move, so the totals stay at the two from
    // before.
    rig.page->time(10.6, 0); // nothing new at all
    EXPECT_EQ(time.count() + progress.count() + remaining.count() + duration.count(), 2);

    rig.page->time(11, 180);
    EXPECT_EQ(duration.count(), 1);
    EXPECT_EQ(remaining.count(), 1);
    // 180 minus 11 leaves 169 s, shown as 2:49.
    EXPECT_EQ(player().remainingLabel(), QString(QChar(0x2212)) + "2:49");
    EXPECT_EQ(player().mpris()->nowPlaying()->duration, 180);
}

TEST(PlayerFormatting, PlaybackTimeAndProgress)
{
    // Seconds are rounded down, minutes are not wrapped into hours, and negative, NaN and negative
    // infinite values show as zero. Infinity and 1e300 give the same capped text.
    const std::pair<double, const char *> cases[] = {
        {59.9, "0:59"}, {61, "1:01"}, {-3, "0:00"}, {3600, "60:00"}, {0, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"}, {-std::numeric_limits<double>::infinity(), "0:00"},
        {std::numeric_limits<double>::infinity(), "153722867280912930:07"}, {1e300, "153722867280912930:07"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatPlaybackTime(seconds), text) << seconds;

    PlayerRig rig;
    rig.page->ready();
    EXPECT_EQ(rig.player->progress(), 0); // no duration yet
    // A song of zero length with zero reported duration keeps progress at 0 rather than dividing
    // by zero.
    rig.playLoaded(testSong("a", 0));
    rig.page->time(5, 0);
    EXPECT_EQ(rig.player->progress(), 0);
    rig.page->time(250, 200);
    // A time past the duration caps progress at 1 and the remaining time at zero.
    EXPECT_EQ(rig.player->progress(), 1);
    EXPECT_EQ(rig.player->remainingLabel(), QString(QChar(0x2212)) + "0:00");
}

// ---- volume ------------------------------------------------------------------------------------------

TEST(PlayerVolume, SentTruncatedAndAgainWhenThePageBecomesReady)
{
    PlayerRig rig;
    rig.page->ready();
    EXPECT_TRUE(rig.takeScripts().isEmpty()); // the initial volume is not sent

    PlayerRig early;
    // Set before the page is ready: nothing can be sent yet, and the reported volume keeps the
    // fraction.
    early.player->setVolume(55.9);
    EXPECT_EQ(early.player->volume(), 55.9);
    early.takeScripts();
    early.page->ready();
    // Sent on ready, truncated to 55.
    EXPECT_EQ(early.takeScripts(), QStringList{"setVol(55)"});

    rig.player->setVolume(1e12);
    rig.player->setVolume(-4);
    rig.player->setVolume(std::numeric_limits<double>::quiet_NaN());
    // Out-of-range values are clamped to 0 to 100 before sending, and NaN sends nothing.
    EXPECT_EQ(rig.takeScripts(), (QStringList{"setVol(100)", "setVol(0)"}));
    EXPECT_EQ(rig.player->volume(), 0); // the published volume is clamped too
    rig.player->setVolume(150);
    EXPECT_EQ(rig.player->volume(), 100);
}

// ---- queue ---------------------------------------------------------------------------------------------

TEST_F(PlayerTest, QueueEditsAreFineGrainedAndKeepTheCurrentSong)
{
    QAbstractItemModelTester tester(player().queue(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(player().queue(), &QAbstractItemModel::modelReset);
    QSignalSpy count(player().queue(), &SongListModel::countChanged);
    const QList<Song> list = testSongs(6);

    player().play(list[0], list);
    EXPECT_EQ(queueIds(), (QStringList{"s2", "s3", "s4", "s5", "s6"}));

    // The queue accepts duplicates, including the song that is playing.
    player().addToQueue(testSong("s3")); // already queued
    player().addToQueue(testSong("s1")); // the current song may be queued
    EXPECT_EQ(queueIds(), (QStringList{"s2", "s3", "s4", "s5", "s6", "s1"}));

    // The destination is a row index counted before the move. Row 0 (s2) goes in front of what was
    // row 3 (s5), giving s3 s4 s2 s5.
    player().moveQueue({0}, 3);
    EXPECT_EQ(queueIds(), (QStringList{"s3", "s4", "s2", "s5", "s6", "s1"}));
    player().moveQueue({5}, 0);
    EXPECT_EQ(queueIds(), (QStringList{"s1", "s3", "s4", "s2", "s5", "s6"}));
    player().moveQueue({0, 2, 5}, 4); // a scattered block in front of s5
    // The moved rows s1, s4 and s6 keep their order and land together in front of s5.
    EXPECT_EQ(queueIds(), (QStringList{"s3", "s2", "s1", "s4", "s6", "s5"}));
    player().moveQueue({1, 2}, 6);
    EXPECT_EQ(queueIds(), (QStringList{"s3", "s4", "s6", "s5", "s2", "s1"}));
    // Rows out of range are ignored, and a remove ignores row 7.
    player().moveQueue({9, -1}, 0); // rows that are not there
    player().removeFromQueue({0, 2, 3, 7});
    // Removing rows 0, 2 and 3 drops s3, s6 and s5.
    EXPECT_EQ(queueIds(), (QStringList{"s4", "s2", "s1"}));

    EXPECT_EQ(player().current().id, "s1");
    // Every edit is sent as row moves, inserts and removes, never as a model reset.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(count.count(), 3);
    EXPECT_EQ(player().queue()->count(), 3);
}

// ---- the desktop's commands ------------------------------------------------------------------------

TEST_F(PlayerTest, RemoteCommandsMapToTheTransport)
{
    using C = PlayerController::RemoteCommand;
    rig.playLoaded(testSong("a"), QList<Song>{testSong("a"), testSong("b")});
    rig.page->time(50, 200);
    rig.takeScripts();

    // Play while playing is handled but changes nothing.
    EXPECT_TRUE(player().handleRemoteCommand(C::play)); // already playing: nothing
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    EXPECT_TRUE(player().handleRemoteCommand(C::pause));
    EXPECT_TRUE(player().handleRemoteCommand(C::pause));
    // A second pause sends nothing more.
    EXPECT_EQ(rig.takeScripts(), QStringList{"pauseVid()"});
    EXPECT_FALSE(player().isPlaying());

    player().setIsScrubbing(true);
    // A position change without a position is refused.
    EXPECT_FALSE(player().handleRemoteCommand(C::changePlaybackPosition));
    EXPECT_TRUE(player().handleRemoteCommand(C::changePlaybackPosition, 75.5));
    EXPECT_EQ(rig.takeScripts(), QStringList{"seekVid(75.5)"});
    EXPECT_EQ(player().currentTime(), 75.5);
    // The remote seek moves the time but leaves the listener's drag in progress.
    EXPECT_TRUE(player().isScrubbing()); // a remote seek is no drag

    EXPECT_TRUE(player().handleRemoteCommand(C::nextTrack));
    EXPECT_EQ(player().current().id, "b");
    EXPECT_TRUE(player().handleRemoteCommand(C::previousTrack));
    // b was just started, within its first three seconds, so previous goes back to a. The medium
    // haptic comes with the pause, the light ones with next and previous.
    EXPECT_EQ(player().current().id, "a");
    EXPECT_EQ(rig.haptics, (QList<Haptic>{Haptic::medium, Haptic::light, Haptic::light}));
}

TEST(PlayerWithoutSessionBus, PlaysAndSaysSoInOneLine)
{
    // A bus address that leads nowhere, so the desktop service cannot be published.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorvane-bus");
    LogRecorder log;
    PlayerRig rig(MprisService::defaultServiceName());
    EXPECT_FALSE(rig.player->mpris()->isPublished());
    rig.page->ready();
    rig.playLoaded(testSong("a"));
    EXPECT_TRUE(rig.player->isPlaying());
    // The status is still kept for when a bus is there.
    EXPECT_EQ(rig.player->mpris()->playbackStatus(), "Playing");
    // The missing bus is logged once, as one line.
    EXPECT_EQ(log.lines, QStringList{"[PlayerController] No session bus; media controls are off"});
}
