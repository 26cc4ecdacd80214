/*
 * Holds the shell's rules. They pick the root screen from the sign-in state, list the tabs with
 * their names and symbols, and compute the mini player's seek geometry. The file also holds
 * RootSelector's recalculation and a search for the first accessible heading. The seek functions
 * build on each other: fraction maps a touch to 0…1 inside the insets, seekTime scales that by the
 * duration, and barWidth and dragArea size the drawn bar and its touch area.
 */
#include "ShellRules.h"

#include <QAccessible>

#include <algorithm>
#include <cmath>

namespace sorvane {

RootScreen::Value chooseRootScreen(bool hasCompletedOnboarding, bool hasPendingVerification, bool isLoggedIn,
                                   bool needsProfileSetup)
{
    // Checked in priority order: an unfinished onboarding outranks everything, even a signed-in
    // state, and a pending verification outranks the sign-in check.
    if (!hasCompletedOnboarding)
        return RootScreen::Onboarding;
    if (hasPendingVerification)
        return RootScreen::VerifyEmail;
    if (!isLoggedIn)
        return RootScreen::Auth;
    if (needsProfileSetup)
        return RootScreen::ProfileSetup;
    return RootScreen::Main;
}

namespace AppTab {

QList<Value> allCases()
{
    // fromRawValue searches the tabs in this order.
    return {Home, Search, Library, Radio, Profile};
}

QString rawValue(Value tab)
{
    switch (tab) {
    case Home: return QStringLiteral("Home");
    case Search: return QStringLiteral("Search");
    case Library: return QStringLiteral("Library");
    case Radio: return QStringLiteral("Radio");
    case Profile: return QStringLiteral("Profile");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

std::optional<Value> fromRawValue(const QString &text)
{
    for (Value tab : allCases())
        if (rawValue(tab) == text)
            return tab;
    // The match is exact and case-sensitive, so "home" gives none.
    return std::nullopt;
}

QString symbolName(Value tab)
{
    switch (tab) {
    case Home: return QStringLiteral("house.fill");
    case Search: return QStringLiteral("magnifyingglass");
    case Library: return QStringLiteral("square.stack.fill");
    case Radio: return QStringLiteral("dot.radiowaves.left.and.right");
    case Profile: return QStringLiteral("person.fill");
    }
    return {};
}

} // namespace AppTab

namespace MiniPlayerSeek {

double fraction(double x, double width)
{
    if (std::isnan(x) || std::isnan(width))
        return 0;
    // A row of 40 points or less has no track (its ends meet or cross): everything right of
    // the inset is the end, everything else the start.
    if (width <= 2 * kInset)
        return x > kInset ? 1 : 0;
    // The track starts kInset in from the left edge and ends kInset before the right edge, so x =
    // kInset gives 0 and x = width - kInset gives 1.
    const double f = (x - kInset) / (width - 2 * kInset);
    // "Not at least 0" also catches NaN (an infinite position on an infinite row).
    if (!(f >= 0))
        return 0;
    return std::min(f, 1.0);
}

double seekTime(double x, double width, double duration)
{
    // An infinite duration would turn a fraction of 0 into NaN.
    const double d = (std::isfinite(duration) && duration > 1) ? duration : 1;
    return fraction(x, width) * d;
}

double barWidth(double width, double progress)
{
    const double w = width * progress;
    // Zero or negative progress still draws kMinBarWidth. A non-finite product, such as one from
    // an infinite width, falls back to it too.
    return std::isfinite(w) ? std::max(w, kMinBarWidth) : kMinBarWidth;
}

QRectF dragArea(double width, double progress)
{
    const double bar = barWidth(width, progress);
    // The touch area reaches 30 points past each end of the bar and 10 above and below the row, so
    // a drag can start slightly off the drawn bar.
    const double left = kInset - 20 - 10;
    const double right = kInset + bar + 20 + 10;
    return QRectF(left, -10, right - left, kRowHeight + 20);
}

} // namespace MiniPlayerSeek

void RootSelector::set(bool &field, bool value)
{
    // Setting an input to its current value emits nothing.
    if (field == value)
        return;
    field = value;
    // inputsChanged fires on every real change of an input, even when the chosen screen stays the
    // same; screenChanged fires only when the screen changes.
    emit inputsChanged();
    const RootScreen::Value next = chooseRootScreen(m_onboarded, m_pending, m_loggedIn, m_needsProfile);
    if (next != m_screen) {
        m_screen = next;
        emit screenChanged();
    }
}

QQuickItem *ShellRules::firstHeading(QQuickItem *root)
{
    if (!root || !root->isVisible())
        return nullptr;
    // An item counts as a heading when one of its QObject children is an accessibility attachment
    // whose role is Heading and which is not ignored.
    for (const QObject *child : root->children())
        if (child->inherits("QQuickAccessibleAttached") && !child->property("ignored").toBool()
            && child->property("role").toInt() == QAccessible::Heading)
            return root;
    // The search is depth-first in child-item order, so the first heading in that order wins. An
    // invisible item hides its whole subtree.
    for (QQuickItem *item : root->childItems())
        if (QQuickItem *found = firstHeading(item))
            return found;
    return nullptr;
}

} // namespace sorvane
