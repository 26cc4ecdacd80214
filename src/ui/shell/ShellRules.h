#pragma once

#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// The five top-level screens the root view chooses among.
namespace RootScreen {
Q_NAMESPACE
QML_ELEMENT

enum Value { Onboarding, VerifyEmail, Auth, ProfileSetup, Main };
Q_ENUM_NS(Value)
} // namespace RootScreen

// The first screen whose condition holds: onboarding until it is done, then a pending e-mail
// verification (even while signed in), then sign-in, then profile set-up, then the tabs.
RootScreen::Value chooseRootScreen(bool hasCompletedOnboarding, bool hasPendingVerification, bool isLoggedIn,
                                   bool needsProfileSetup);

// The five tabs in tab-bar order. QML spells the cases with a capital (AppTab.Home).
namespace AppTab {
Q_NAMESPACE
QML_ELEMENT

enum Value { Home, Search, Library, Radio, Profile };
Q_ENUM_NS(Value)

QList<Value> allCases();
// The display title: "Home", "Search", "Library", "Radio", "Profile".
QString rawValue(Value tab);
// Exactly one of the five titles, letter case included; anything else gives no tab.
std::optional<Value> fromRawValue(const QString &text);
QString symbolName(Value tab);
} // namespace AppTab

// Geometry of the mini player's progress bar and its drag-to-seek, in the row's own points.
namespace MiniPlayerSeek {
constexpr double kInset = 20;        // the track runs from kInset to width - kInset
constexpr double kMinBarWidth = 6;
constexpr double kBarHeight = 3;
constexpr double kRowHeight = 64;

// Fraction of the track under a finger at x, in [0, 1]; 0 for anything not a number, also on
// widths too small to hold a track.
double fraction(double x, double width);
// Seconds to seek to for a finger at x: the fraction of the duration, of 1 s when the
// duration is 1 s or less (or not a usable number).
double seekTime(double x, double width, double duration);
// The drawn bar's width for a progress p: width x p, never under 6.
double barWidth(double width, double progress);
// Where a drag may start: the bar widened by 20 on each side over the full row height, then
// 10 more on every side.
QRectF dragArea(double width, double progress);
} // namespace MiniPlayerSeek

// QML face of the pure rules above.
class ShellRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double seekTime(double x, double width, double duration)
    {
        return MiniPlayerSeek::seekTime(x, width, duration);
    }
    Q_INVOKABLE static double barWidth(double width, double progress)
    {
        return MiniPlayerSeek::barWidth(width, progress);
    }
    Q_INVOKABLE static QRectF dragArea(double width, double progress)
    {
        return MiniPlayerSeek::dragArea(width, progress);
    }
    Q_INVOKABLE static QString tabTitle(int tab) { return AppTab::rawValue(AppTab::Value(tab)); }
    Q_INVOKABLE static QString tabSymbol(int tab) { return AppTab::symbolName(AppTab::Value(tab)); }
    // The first shown item under `root`, in tree order, that a screen reader hears as a
    // heading (a screen's title), or null. Reads the items' Accessible settings without
    // making any: an item made accessible would become a node of its own.
    Q_INVOKABLE static QQuickItem *firstHeading(QQuickItem *root);
};

// The root view's choice as a notifying value: bound to the four state values, it announces
// a new screen only when the choice itself changes, so unrelated state changes (a like, a
// play) never rebuild the screen on show.
class RootSelector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasCompletedOnboarding MEMBER m_onboarded WRITE setHasCompletedOnboarding NOTIFY inputsChanged)
    Q_PROPERTY(bool hasPendingVerification MEMBER m_pending WRITE setHasPendingVerification NOTIFY inputsChanged)
    Q_PROPERTY(bool isLoggedIn MEMBER m_loggedIn WRITE setIsLoggedIn NOTIFY inputsChanged)
    Q_PROPERTY(bool needsProfileSetup MEMBER m_needsProfile WRITE setNeedsProfileSetup NOTIFY inputsChanged)
    Q_PROPERTY(sorvane::RootScreen::Value screen READ screen NOTIFY screenChanged)
public:
    using QObject::QObject;

    RootScreen::Value screen() const { return m_screen; }
    void setHasCompletedOnboarding(bool v) { set(m_onboarded, v); }
    void setHasPendingVerification(bool v) { set(m_pending, v); }
    void setIsLoggedIn(bool v) { set(m_loggedIn, v); }
    void setNeedsProfileSetup(bool v) { set(m_needsProfile, v); }

signals:
    void inputsChanged();
    void screenChanged();

private:
    void set(bool &field, bool value);

    bool m_onboarded = false;
    bool m_pending = false;
    bool m_loggedIn = false;
    bool m_needsProfile = false;
    RootScreen::Value m_screen = RootScreen::Onboarding;
};

} // namespace sorvane
