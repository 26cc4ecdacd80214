// Where the keyboard is after each move from one screen of the first run and the sign-in to
// the next, through the whole app: on the new screen's first control, said by a reader (a
// node with a name), its ring shown, or on the main view's title, and the next Tab still
// inside that screen.
#include "ShellTestRig.h"

#include "QmlHarness.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QQuickItem *focusedIn(QQuickWindow *window) { return window ? window->activeFocusItem() : nullptr; }

bool inside(const QQuickItem *outer, const QQuickItem *inner)
{
    for (const QQuickItem *up = inner; up; up = up->parentItem())
        if (up == outer)
            return true;
    return false;
}

// The ring drawn for `target`, shown, anywhere in the window.
bool ringShownFor(QQuickItem *from, QQuickItem *target)
{
    if (!from)
        return false;
    if (from->objectName() == QLatin1String("focusRing") && from->property("shown").toBool()
        && from->property("target").value<QQuickItem *>() == target && from->isVisible())
        return true;
    for (QQuickItem *child : from->childItems())
        if (ringShownFor(child, target))
            return true;
    return false;
}

QString spokenName(QQuickItem *item)
{
    QAccessibleInterface *node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

AccountRef localAccount(AppState &state, const QString &username)
{
    const QString email = QStringLiteral("new@example.com");
    const QString salt = Account::makeSalt();
    auto account = std::make_shared<Account>(email, QStringLiteral("Tulip Green"), username, QString(),
                                             Account::hashPassword(QStringLiteral("password1"), salt), salt,
                                             std::nullopt, QStringLiteral("email"), QDateTime::currentDateTimeUtc());
    state.accountStore()->insert(account);
    (void)state.accountStore()->save();
    return account;
}

struct ScreenChange {
    const char *what;
    // Brings the app to the screen the change starts from.
    std::function<void(ShellTestRig &)> before;
    // The control pressed by the keyboard (Return), or null when `act` makes the change.
    const char *press;
    std::function<void(ShellTestRig &)> act;
    // The new screen, and the control on it that takes the keyboard (null: the main view's
    // tab title, a heading, which takes no key, so Space still plays and pauses).
    const char *screen;
    const char *lands;
};

void onboardingPage(ShellTestRig &rig, int page)
{
    QObject *model = rig.currentScreen()->property("model").value<QObject *>();
    ASSERT_TRUE(model);
    model->setProperty("page", page);
}

void toSignIn(ShellTestRig &rig) { rig.state().setHasCompletedOnboarding(true); }

void toProfileSetUp(ShellTestRig &rig)
{
    rig.state().setHasCompletedOnboarding(true);
    ASSERT_TRUE(rig.settle());
    rig.state().completeLogin(localAccount(rig.state(), QString()));
}

class ScreenChangeFocus : public ::testing::TestWithParam<ScreenChange> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window());
        ASSERT_TRUE(activateWindow(rig.window()));
    }
    ShellTestRig rig;
};

TEST_P(ScreenChangeFocus, TheNewScreensFirstControlTakesTheKeyboardShowsItAndKeepsTab)
{
    const ScreenChange &change = GetParam();
    QQuickWindow *window = rig.window();
    change.before(rig);
    ASSERT_TRUE(rig.settle());

    if (change.press) {
        QQuickItem *control = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (control = rig.find(change.press)) && control->isVisible() && control->isEnabled(); }))
            << change.press;
        control->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
    } else {
        // A key first, so the keyboard counts as in use, as it is for a listener at a form.
        QTest::keyClick(window, Qt::Key_Shift);
        change.act(rig);
    }

    QQuickItem *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return rig.settle() && (screen = rig.find(change.screen)) != nullptr; })) << change.screen;
    QQuickItem *now = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        now = focusedIn(window);
        if (!now || now == screen || !inside(screen, now) || !now->isVisible())
            return false;
        if (!change.lands)
            return true;
        for (QQuickItem *up = now; up && up != screen; up = up->parentItem())
            if (up->objectName() == QLatin1String(change.lands))
                return true;
        return false;
    })) << "the keyboard is on " << (now ? now->metaObject()->className() : "nothing") << " "
        << (now ? now->objectName().toStdString() : std::string()) << ", not on "
        << (change.lands ? change.lands : "a control of the screen");
    EXPECT_FALSE(spokenName(now).isEmpty()) << "a reader says where the keyboard is";
    if (change.lands) {
        EXPECT_TRUE(waitUntil([&] { return ringShownFor(window->contentItem(), now); }, 3000)) << "its ring shows";
    } else {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(now);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Heading);
        EXPECT_TRUE(node->state().focused);
    }

    // The screen the root view shows: an onboarding page's Tab goes on to the flow's Skip.
    QQuickItem *shown = rig.currentScreen();
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(inside(shown, focusedIn(window))) << "the next Tab stays in the screen";
    EXPECT_NE(focusedIn(window), shown);
    EXPECT_FALSE(spokenName(focusedIn(window)).isEmpty());
    std::cout << "[ lands    ] " << change.what << ": " << spokenName(now).toStdString() << ", then Tab: "
              << spokenName(focusedIn(window)).toStdString() << "\n";
}

const ScreenChange kChanges[] = {
    {"GetStarted", [](ShellTestRig &) {}, "getStartedButton", nullptr, "valuePropPage", "awesomeButton"},
    {"GenresContinue", [](ShellTestRig &rig) { onboardingPage(rig, 2); }, "genreButton", nullptr,
     "notificationsPage", "enableNotificationsButton"},
    {"NotNow", [](ShellTestRig &rig) { onboardingPage(rig, 3); }, "notNowButton", nullptr, "authLanding", "signUpLink"},
    {"HaveAnAccount", [](ShellTestRig &) {}, "haveAccountButton", nullptr, "authLanding", "signUpLink"},
    {"LogInToHome", toSignIn, nullptr,
     [](ShellTestRig &rig) { rig.state().completeLogin(localAccount(rig.state(), QStringLiteral("tulip28"))); },
     "mainTabView", nullptr},
    {"LogInToProfileSetUp", toSignIn, nullptr,
     [](ShellTestRig &rig) { rig.state().completeLogin(localAccount(rig.state(), QString())); }, "profileSetupView",
     "usernameField"},
    {"ProfileSetUpContinue", toProfileSetUp, "continueButton", nullptr, "mainTabView", nullptr},
};

INSTANTIATE_TEST_SUITE_P(, ScreenChangeFocus, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ScreenChange> &info) { return std::string(info.param.what); });

} // namespace

// A start that opens on Home (a listener still signed in) puts the keyboard on its title, as a
// switch to the main view does, never on nothing.
TEST(StartFocus, AStartOnHomeHasTheKeyboardOnItsTitle)
{
    ShellTestRig rig(false);
    rig.signInFully();
    rig.engine = std::make_unique<QQmlApplicationEngine>();
    rig.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    rig.engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/Shell/AppWindow.qml")));
    ASSERT_TRUE(rig.window());
    ASSERT_TRUE(activateWindow(rig.window()));
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(rig.mainTabView());
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem *now = focusedIn(rig.window());
        return now && now->isVisible() && inside(rig.mainTabView(), now) && !spokenName(now).isEmpty();
    })) << "the keyboard is on "
        << (focusedIn(rig.window()) ? focusedIn(rig.window())->metaObject()->className() : "nothing");
}
