/*
 * Tests the pure geometry and timing functions in PlayerMath with tables: where a touch falls on a
 * bar, the fill and knob sizes, the seek targets for a scrub and for a tapped lyric, the
 * thresholds for a dismiss drag, and which lyric line is current. Every row prints its inputs when
 * it fails.
 */
#include "PlayerMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorvane;
using namespace sorvane::playermath;

namespace {
// Used to feed undefined and unbounded inputs, which must still give values inside the range or no
// target at all.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
} // namespace

// Results stay in 0..1, and volume is the same fraction times 100. On a zero width, any positive x
// counts as full and anything else as empty. NaN counts as 0.
TEST(PlayerMath, TouchesOnTheBarsNeverLeaveTheirRange)
{
    struct Case {
        double x, width, fraction;
    };
    const Case cases[] = {
        {150, 300, 0.5}, {310, 300, 1}, {-5, 300, 0}, {0, 300, 0}, {300, 300, 1},
        // Before the bar has a width.
        {5, 0, 1}, {0, 0, 0}, {-1, 0, 0},
        {notANumber, 300, 0}, {infinite, 300, 1}, {-infinite, 300, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(fractionAt(c.x, c.width), c.fraction) << c.x << " on " << c.width;
        EXPECT_DOUBLE_EQ(volumeAt(c.x, c.width), c.fraction * 100) << c.x << " on " << c.width;
    }
    EXPECT_DOUBLE_EQ(volumeAt(100, 200), 50);
}

// The knob is centred on the end of the fill and clamped to 0..width−knob. For example, 0.5 of 200
// with a knob of 10 gives 100 − 5 = 95, and a full bar of 300 with a knob of 12 gives 300 − 6 =
// 294, clamped to 288.
TEST(PlayerMath, KnobSitsOnTheEndOfTheFillWithoutLeavingTheBar)
{
    struct Case {
        double fraction, width, knob, fill, offset;
    };
    const Case cases[] = {
        {0, 300, 12, 0, 0},
        {1, 300, 12, 300, 288},
        {0.01, 300, 12, 3, 0},        // 3 − 6 is below 0
        {0.5, 200, 10, 100, 95},      // volume 50 on a 200-point bar
        {1, 200, 10, 200, 190},       // volume 100
        {0.5, 0, 12, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(fillWidth(c.fraction, c.width), c.fill) << c.fraction << " of " << c.width;
        EXPECT_DOUBLE_EQ(knobOffset(c.fraction, c.width, c.knob), c.offset) << c.fraction << " of " << c.width;
    }
}

TEST(PlayerMath, ScrubAndLyricTargets)
{
    // A released scrub: a duration up to one second, or not yet known, counts as one second.
    EXPECT_EQ(scrubTarget(0.5, 200), 100.0);
    // The fraction is applied to a length of at least one second: 0.5 × 1 = 0.5. An infinite
    // length gives no target, and a NaN fraction gives 0.
    EXPECT_EQ(scrubTarget(0.5, 0), 0.5);
    EXPECT_EQ(scrubTarget(0.5, 0.8), 0.5);
    EXPECT_EQ(scrubTarget(1, 200), 200.0);
    EXPECT_EQ(scrubTarget(0.5, infinite), std::nullopt);
    EXPECT_EQ(scrubTarget(notANumber, 200), 0.0);

    // A tapped line goes to its own time once the length is known.
    EXPECT_EQ(lyricSeekTarget(42, 200), 42.0);
    EXPECT_EQ(lyricSeekTarget(0.4, 0.8), 0.5);
    // Without a usable length (zero, negative or NaN), a tapped line gives no target.
    EXPECT_EQ(lyricSeekTarget(42, 0), std::nullopt);
    EXPECT_EQ(lyricSeekTarget(42, -1), std::nullopt);
    EXPECT_EQ(lyricSeekTarget(42, notANumber), std::nullopt);
}

TEST(PlayerMath, DismissDragThresholds)
{
    // A drag dismisses only when it is strictly greater than 140.
    EXPECT_FALSE(dragDismisses(140));
    EXPECT_TRUE(dragDismisses(141));
    EXPECT_FALSE(dragDismisses(-300));
    EXPECT_FALSE(dragBegins(0, 9.9));
    EXPECT_TRUE(dragBegins(6, 8));
}

TEST(PlayerMath, CurrentLyricLineRunsAheadAndTheLastOfEqualTimesWins)
{
    // Two lines share 12 s, and the last line has empty text but still counts.
    const QList<LyricLine> lines = {{0, 10.0, "a"}, {1, 12.0, "b"}, {2, 12.0, "c"}, {3, 20.0, ""}};
    struct Case {
        double time;
        int index;
    };
    // A line becomes current slightly before its time: 9.6 is still before line a, but 9.8 already
    // lights it. At 11.75 both 12 s lines are due, and the later one, index 2, wins. NaN gives -1.
    const Case cases[] = {
        {0, -1}, {9.6, -1}, {9.8, 0}, {11.5, 0}, {11.75, 2}, {19.75, 3}, {500, 3}, {notANumber, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(currentLyricIndex(lines, c.time), c.index) << c.time;
    EXPECT_EQ(currentLyricIndex({}, 5), -1);
}
