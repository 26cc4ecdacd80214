#include "ShellRules.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace sorvane;

namespace {

struct RootCase {
    bool onboarded, pending, loggedIn, needsProfile;
    RootScreen::Value expected;
};

// Every combination of the four values, in the order onboarded, pending, loggedIn, needsProfile.
const RootCase kRootCases[] = {
    {false, false, false, false, RootScreen::Onboarding},
    {false, false, false, true, RootScreen::Onboarding},
    {false, false, true, false, RootScreen::Onboarding},
    {false, false, true, true, RootScreen::Onboarding},
    {false, true, false, false, RootScreen::Onboarding},
    {false, true, false, true, RootScreen::Onboarding},
    {false, true, true, false, RootScreen::Onboarding},
    {false, true, true, true, RootScreen::Onboarding},
    {true, false, false, false, RootScreen::Auth},
    {true, false, false, true, RootScreen::Auth},
    {true, false, true, false, RootScreen::Main},
    {true, false, true, true, RootScreen::ProfileSetup},
    {true, true, false, false, RootScreen::VerifyEmail},
    {true, true, false, true, RootScreen::VerifyEmail},
    {true, true, true, false, RootScreen::VerifyEmail},
    {true, true, true, true, RootScreen::VerifyEmail},
};

} // namespace

TEST(RootChoice, FirstScreenWhoseConditionHolds)
{
    for (const RootCase &c : kRootCases) {
        SCOPED_TRACE(testing::Message() << "onboarded " << c.onboarded << " pending " << c.pending << " loggedIn "
                                        << c.loggedIn << " needsProfile " << c.needsProfile);
        EXPECT_EQ(chooseRootScreen(c.onboarded, c.pending, c.loggedIn, c.needsProfile), c.expected);
    }
}

TEST(RootChoice, SelectorAnnouncesOnlyAChangeOfScreen)
{
    RootSelector selector;
    QSignalSpy screens(&selector, &RootSelector::screenChanged);
    EXPECT_EQ(selector.screen(), RootScreen::Onboarding);

    // Signing in before onboarding is done leaves onboarding on show.
    selector.setIsLoggedIn(true);
    EXPECT_EQ(screens.count(), 0);

    selector.setHasCompletedOnboarding(true);
    EXPECT_EQ(selector.screen(), RootScreen::Main);
    EXPECT_EQ(screens.count(), 1);

    // Assigning the same value again is not a change.
    selector.setIsLoggedIn(true);
    selector.setHasCompletedOnboarding(true);
    EXPECT_EQ(screens.count(), 1);

    selector.setIsLoggedIn(false);
    EXPECT_EQ(selector.screen(), RootScreen::Auth);
    selector.setNeedsProfileSetup(true);   // meaningless while signed out
    EXPECT_EQ(screens.count(), 2);
    selector.setIsLoggedIn(true);
    EXPECT_EQ(selector.screen(), RootScreen::ProfileSetup);
    EXPECT_EQ(screens.count(), 3);
}

TEST(AppTabs, RawValuesAreExactTitles)
{
    QStringList titles;
    for (AppTab::Value tab : AppTab::allCases()) {
        titles << AppTab::rawValue(tab);
        EXPECT_EQ(AppTab::fromRawValue(AppTab::rawValue(tab)), tab);
    }
    EXPECT_EQ(titles, QStringList({"Home", "Search", "Library", "Radio", "Profile"}));
    for (const char *text : {"home", "HOME", " Home", "Home ", "", "Settings"})
        EXPECT_EQ(AppTab::fromRawValue(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(MiniPlayerSeek, PositionToTime)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, width, duration, expected;
    };
    const Case cases[] = {
        // A 358-point row (a 390-point screen less 16 on each side): track 20..338.
        {20, 358, 200, 0},
        {179, 358, 200, 100},
        {338, 358, 200, 200},
        {99.5, 358, 200, 50},
        {-40, 358, 200, 0},      // left of the track
        {5, 358, 200, 0},
        {400, 358, 200, 200},    // right of the track
        {1000, 358, 200, 200},
        // A duration of 1 s or less (or none yet) seeks by the fraction itself.
        {179, 358, 0, 0.5},
        {179, 358, 1, 0.5},
        {179, 358, 0.4, 0.5},
        {338, 358, -3, 1},
        {179, 358, 1.5, 0.75},
        // A wider row and a long song.
        {20 + 0.25 * 728, 768, 3600, 900},
        // Widths too small for a track never give NaN.
        {20, 40, 200, 0},
        {30, 40, 200, 200},
        {10, 40, 200, 0},
        {10, 30, 200, 0},
        {30, 30, 200, 200},
        {0, 0, 200, 0},
        {5, 0, 200, 0},
        {25, 0, 200, 200},
        {25, -8, 200, 200},
        // Positions and durations that are not numbers.
        {nan, 358, 200, 0},
        {179, nan, 200, 0},
        {179, 358, nan, 0.5},
        {179, 358, inf, 0.5},
        {20, 358, inf, 0},
    };
    for (const Case &c : cases) {
        const double t = MiniPlayerSeek::seekTime(c.x, c.width, c.duration);
        EXPECT_FALSE(std::isnan(t)) << c.x << " " << c.width << " " << c.duration;
        EXPECT_NEAR(t, c.expected, 1e-9) << "x " << c.x << " width " << c.width << " duration " << c.duration;
    }
}

TEST(MiniPlayerSeek, BarAndDragArea)
{
    // Never narrower than 6, even at progress 0.
    EXPECT_EQ(MiniPlayerSeek::barWidth(358, 0), 6);
    EXPECT_EQ(MiniPlayerSeek::barWidth(358, 0.01), 6);
    EXPECT_DOUBLE_EQ(MiniPlayerSeek::barWidth(358, 0.5), 179);
    EXPECT_DOUBLE_EQ(MiniPlayerSeek::barWidth(358, 1), 358);
    EXPECT_EQ(MiniPlayerSeek::barWidth(358, std::numeric_limits<double>::quiet_NaN()), 6);

    // At the start the area covers the artwork (10..54) and stops short of the title (66..).
    EXPECT_EQ(MiniPlayerSeek::dragArea(358, 0), QRectF(-10, -10, 66, 84));
    // Later it reaches 30 points past the bar's end: over the play button at high progress.
    EXPECT_EQ(MiniPlayerSeek::dragArea(358, 0.5), QRectF(-10, -10, 239, 84));
    EXPECT_EQ(MiniPlayerSeek::dragArea(358, 1).right(), 20 + 358 + 30);
}
