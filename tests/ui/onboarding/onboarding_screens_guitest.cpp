// The sign-in and onboarding screens in a phone-sized window: onboarding walked to its end
// by taps and swipes, the log-in form's message under the e-mail field, the landing's
// Google attempt, verification, profile set-up, and a picture of every screen.
#include "OnboardingHarness.h"

#include "AuthForms.h"
#include "Marks.h"
#include "OnboardingModel.h"
#include "Theme.h"

#include "FocusPicture.h"
#include "OnboardingFakes.h"
#include "TestSupport.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/settings/SettingsStore.h"
#include "state/AppState.h"

#include <QJsonArray>
#include <QPainter>
#include <QJsonDocument>
#include <QUuid>

using namespace sorvane;
using sorvane::test::FakeAccountState;
using sorvane::test::OnboardingHarness;
using sorvane::test::waitUntil;

namespace {

// The UUID prefix gives each test its own database and notification file under the shared temp
// root, so nothing carries over between tests or between theme passes.
QString uniquePath(const QString &name)
{
    return test::tempRoot() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-" + name;
}

// Every test starts with fresh settings, the dark theme, and a new NotificationCenter installed as
// the current one. `center` keeps a plain pointer to it for assertions.
class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        auto owned = std::make_unique<NotificationCenter>(uniquePath("notifications.json"));
        // The pointer is taken before the move, because `owned` is empty once handed to
        // setCurrent.
        center = owned.get();
        NotificationCenter::setCurrent(std::move(owned));
    }

    // Taps an item once it stands still inside the window (pages slide in).
    void tapSettled(const QString &name)
    {
        // waitFor gives the item time to be created; a missing item fails with its name.
        QQuickItem *item = qml.waitFor(name);
        ASSERT_TRUE(item) << name.toStdString();
        // (-1, -1) cannot count as still, since a settled point must also have x > 0.
        QPointF last(-1, -1);
        // Samples the item's centre every 30 ms. It counts as settled only when two samples in a
        // row match, the centre lies horizontally inside the window, and no stack transition is
        // running. A tap on a page still sliding in could miss or hit the wrong item.
        const bool settled = waitUntil([&] {
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const bool still = now == last && now.x() > 0 && now.x() < qml.window->width() && !test::inStackTransition(item);
            last = now;
            QTest::qWait(30);
            return still;
        });
        ASSERT_TRUE(settled) << name.toStdString() << " never settled on screen";
        qml.tap(name);
    }

    // A horizontal drag across the middle of the window.
    void swipe(bool towardsLaterPages)
    {
        const int y = qml.window->height() / 2;
        const int from = towardsLaterPages ? 340 : 50;
        const int to = towardsLaterPages ? 50 : 340;
        QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, QPoint(from, y));
        // Ten moves 16 ms apart interpolate with integer division, e.g. step 1 of 340→50 lands at
        // 340 + (-290)*1/10 = 311.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(qml.window.get(), QPoint(from + (to - from) * i / 10, y), 16);
        QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, QPoint(to, y), 16);
    }

    // The flow's model is read from the root's "model" property; the result is null if the root
    // does not expose one.
    OnboardingModel *flowModel() const { return qml.root->property("model").value<OnboardingModel *>(); }
    int dotsCurrent() const { return qml.find("pageDots")->property("current").toInt(); }

    // A missing key returns the marker "<absent>", so a comparison fails with a readable value
    // instead of matching an empty list.
    QStringList storedGenres() const
    {
        const auto bytes = SettingsStore::shared().bytesValue(AppState::kGenresKey);
        return bytes ? QVariant(QJsonDocument::fromJson(*bytes).array().toVariantList()).toStringList()
                     : QStringList{"<absent>"};
    }

    OnboardingHarness qml;
    NotificationCenter *center = nullptr;
};

// A genre stored beforehand ("Country") is replaced by the picks. Jazz is tapped twice, so only
// Soul and Metal remain, in the order they were tapped. "Not now" finishes onboarding without any
// notification request or authorisation prompt.
TEST_F(Screens, OnboardingWalkedByItsButtonsStoresThePickedGenres)
{
    AppState state(uniquePath("accounts.sqlite"));
    state.setSelectedGenres({"Country"});
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    OnboardingModel *model = flowModel();
    ASSERT_TRUE(model);

    // Each tap waits for its page to stop moving, then the test waits for the model's page and
    // checks the dots follow it.
    tapSettled("getStartedButton");
    ASSERT_TRUE(waitUntil([&] { return model->page() == 1; }));
    EXPECT_EQ(dotsCurrent(), 1);
    tapSettled("awesomeButton");
    ASSERT_TRUE(waitUntil([&] { return model->page() == 2; }));

    // The title is checked before any pick and again after the picks, tracking the selection
    // count.
    EXPECT_EQ(qml.find("genreButton")->property("title").toString(), "Skip this step");
    for (const char *genre : {"genre:Jazz", "genre:Soul", "genre:Jazz", "genre:Metal"})
        tapSettled(genre);
    EXPECT_TRUE(qml.find("genre:Soul")->property("isSelected").toBool());
    EXPECT_FALSE(qml.find("genre:Jazz")->property("isSelected").toBool());
    EXPECT_EQ(qml.find("genreButton")->property("title").toString(), "Continue");
    tapSettled("genreButton");
    ASSERT_TRUE(waitUntil([&] { return model->page() == 3; }));
    EXPECT_EQ(dotsCurrent(), 3);

    tapSettled("notNowButton");
    EXPECT_TRUE(state.hasCompletedOnboarding());
    // In the order picked (Jazz was picked and dropped again): the first two seed the library.
    EXPECT_EQ(state.selectedGenres(), QStringList({"Soul", "Metal"}));
    state.flushPending();
    EXPECT_EQ(storedGenres(), QStringList({"Soul", "Metal"}));
    EXPECT_EQ(SettingsStore::shared().boolValue(AppState::kOnboardedKey), true);
    EXPECT_TRUE(center->pendingRequests().isEmpty()) << "\"Not now\" asks for nothing";
    EXPECT_EQ(center->authorizationStatus(), AuthorizationStatus::NotDetermined);
}

// The very first key of a run already counts as keyboard use: the run starts on "Get
// started", the first Tab lands on "I already have an account" and its ring shows at once,
// whole and standing out from the page, in every theme.
TEST_F(Screens, TheFirstTabOfARunShowsItsRing)
{
    AppState state(uniquePath("accounts.sqlite"));
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    // The window must be active for the key click below to reach it.
    ASSERT_TRUE(test::activateWindow(qml.window.get()));
    QQuickItem *start = qml.find("getStartedButton");
    // Initial focus on "Get started" has to be in place before Tab, or the Tab would land
    // elsewhere.
    ASSERT_TRUE(waitUntil([&] { return start->hasActiveFocus(); }));
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    QQuickItem *next = qml.find("haveAccountButton");
    ASSERT_TRUE(next && next->hasActiveFocus());
    QQuickItem *ring = test::focusRingOf(next);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    test::expectRingShowsInEveryTheme(ring, "welcome-first-tab-focus");
}

// Swipes move the model's page and the dots alike. A genre picked on page 2 survives swiping back
// to page 0, and "Skip" there finishes onboarding with that pick kept.
TEST_F(Screens, SwipesMoveThePagesAndKeepTheSelectionUntilSkip)
{
    AppState state(uniquePath("accounts.sqlite"));
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    OnboardingModel *model = flowModel();

    swipe(true);
    ASSERT_TRUE(waitUntil([&] { return model->page() == 1; })) << "a swipe moves the pager and the page";
    EXPECT_EQ(dotsCurrent(), 1);
    swipe(true);
    ASSERT_TRUE(waitUntil([&] { return model->page() == 2; }));
    // Latin is picked while page 2 is showing; page 0's skip is tapped only after two back swipes.
    tapSettled("genre:Latin");

    swipe(false);
    ASSERT_TRUE(waitUntil([&] { return model->page() == 1; }));
    swipe(false);
    ASSERT_TRUE(waitUntil([&] { return model->page() == 0; }));
    EXPECT_EQ(dotsCurrent(), 0);
    EXPECT_TRUE(model->selection()->contains("Latin"));

    tapSettled("skipButton");
    EXPECT_TRUE(state.hasCompletedOnboarding());
    EXPECT_EQ(state.selectedGenres(), QStringList({"Latin"}));
}

// setDecisionWithoutPrompt(true) answers the permission request as granted without a dialog.
// Enabling is then expected to leave three pending requests and finish onboarding, with no genres
// since none were picked. setPage(3) jumps straight to the notifications page.
TEST_F(Screens, EnablingNotificationsSchedulesTheRemindersThenEndsOnboarding)
{
    center->setDecisionWithoutPrompt(true);
    AppState state(uniquePath("accounts.sqlite"));
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    flowModel()->setPage(3);
    tapSettled("enableNotificationsButton");
    // Finishing is awaited here because the permission answer arrives asynchronously.
    ASSERT_TRUE(waitUntil([&] { return state.hasCompletedOnboarding(); }));
    EXPECT_EQ(center->pendingRequests().size(), 3);
    EXPECT_TRUE(state.selectedGenres().isEmpty());
}

// "Skip" on the last page finishes onboarding without asking for authorisation, so the status
// stays NotDetermined.
TEST_F(Screens, SkipOnTheNotificationsPageAsksForNothing)
{
    AppState state(uniquePath("accounts.sqlite"));
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    flowModel()->setPage(3);
    // "skipButton" also names the welcome page's button, so the test waits for page 3's content
    // before tapping.
    ASSERT_TRUE(qml.waitFor("enableNotificationsButton"));
    tapSettled("skipButton");
    EXPECT_TRUE(state.hasCompletedOnboarding());
    EXPECT_EQ(center->authorizationStatus(), AuthorizationStatus::NotDetermined);
    EXPECT_TRUE(center->pendingRequests().isEmpty());
}

TEST_F(Screens, WelcomeExitEndsOnboardingAtOnce)
{
    AppState state(uniquePath("accounts.sqlite"));
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    tapSettled("haveAccountButton");
    EXPECT_TRUE(state.hasCompletedOnboarding());
    EXPECT_EQ(flowModel()->page(), 0);
}

// The log-in button stays disabled until both fields are filled, so the first tap makes no call.
// While a call runs, the title reads "Logging in" and further taps are ignored. A failure shows
// its text between the e-mail and password fields, marks the e-mail field, and restores the title.
// The reset request then sends the trimmed address and confirms it once the task succeeds.
TEST_F(Screens, FailedLogInShowsItsTextUnderTheEmailField)
{
    FakeAccountState accounts;
    ASSERT_TRUE(qml.show("AuthFlow", &accounts));
    tapSettled("logInLink");
    ASSERT_TRUE(qml.waitFor("loginView"));

    // The empty form's tap must not reach the fake account state at all.
    tapSettled("logInButton");
    EXPECT_TRUE(accounts.calls.isEmpty()) << "disabled without an address and a password";

    qml.enter("emailField", "ada@x.io");
    qml.enter("passwordField", "wrong");
    tapSettled("logInButton");
    ASSERT_EQ(accounts.operations(), QStringList({"logIn"}));
    EXPECT_EQ(accounts.calls[0].arguments, QStringList({"ada@x.io", "wrong"}));
    EXPECT_EQ(qml.find("logInButton")->property("title").toString(), "Logging in");
    tapSettled("logInButton");
    EXPECT_EQ(accounts.calls.size(), 1) << "no second attempt while one runs";

    // The fake task fails with the server's text, which the screen shows unchanged.
    accounts.lastTask->fail("Wrong email or password");
    QQuickItem *message = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (message = qml.find("errorMessage")) != nullptr; }));
    EXPECT_EQ(message->property("text").toString(), "Wrong email or password");
    QQuickItem *email = qml.find("emailField");
    QQuickItem *password = qml.find("passwordField");
    // Re-read on each call, because the message can still be moving into place after it appears.
    const auto messageY = [&] { return message->mapToScene({0, 0}).y(); };
    const qreal emailBottom = email->mapToScene({0, email->height()}).y();
    EXPECT_TRUE(waitUntil([&] { return messageY() >= emailBottom; })) << "under the e-mail field";
    EXPECT_LT(messageY(), password->mapToScene({0, 0}).y()) << "above the password field";
    EXPECT_TRUE(email->property("hasError").toBool());
    EXPECT_EQ(qml.find("logInButton")->property("title").toString(), "Log in");
    qml.save("login-error.png");

    // The password reset trims the address and confirms it once the request has ended.
    qml.enter("emailField", "  Ada@X.io ");
    // The earlier failure left no task running, so the reset request is the second call.
    tapSettled("forgotPassword");
    ASSERT_EQ(accounts.calls.size(), 2);
    EXPECT_EQ(accounts.calls[1].arguments, QStringList({"Ada@X.io"}));
    accounts.lastTask->succeed();
    ASSERT_TRUE(waitUntil([&] { return qml.find("infoMessage") != nullptr; }));
    EXPECT_EQ(qml.textOf("infoMessage"), "Reset link sent to Ada@X.io. Check your inbox.");

    // Back leaves the log-in view and returns to the landing.
    tapSettled("backButton");
    ASSERT_TRUE(waitUntil([&] { return qml.find("loginView") == nullptr; }));
    EXPECT_TRUE(qml.find("authLanding"));
}

// The spinner replaces the logo while a Google attempt runs. Tapping again starts a fresh attempt,
// and a late failure of the first attempt changes nothing on screen. Cancel restores the logo with
// no message. A real failure's text survives a visit to log-in and back. Apple's platform failure
// is shown with an "Apple sign-in failed." prefix.
TEST_F(Screens, GoogleAttemptShowsTheSpinnerAndItsFailureSurvivesAVisitToLogIn)
{
    FakeAccountState accounts;
    ASSERT_TRUE(qml.show("AuthFlow", &accounts));
    tapSettled("googleButton");
    ASSERT_EQ(accounts.operations(), QStringList({"signInWithGoogle"}));
    EXPECT_TRUE(qml.find("googleSpinner"));
    EXPECT_FALSE(qml.find("googleLogo"));

    // A second tap starts afresh; the end of the first attempt no longer moves the button.
    QPointer<test::FakeAuthTask> first = accounts.lastTask;
    tapSettled("googleButton");
    ASSERT_EQ(accounts.operations(), QStringList({"signInWithGoogle", "signInWithGoogle"}));
    first->fail("Google sign-in failed: stale");
    // A short wait gives a stale result time to act, if it were going to.
    QTest::qWait(50);
    EXPECT_TRUE(qml.find("googleSpinner")) << "the second attempt still runs";
    EXPECT_FALSE(qml.find("landingMessage"));

    // The cancel link ends the wait without a word.
    tapSettled("googleCancel");
    EXPECT_EQ(accounts.operations().last(), "cancelGoogleSignIn");
    ASSERT_TRUE(waitUntil([&] { return qml.find("googleLogo") != nullptr; }));
    EXPECT_FALSE(qml.find("googleCancel"));
    EXPECT_FALSE(qml.find("landingMessage")) << "a cancel shows nothing";

    tapSettled("googleButton");
    // The failure text is shown on the landing exactly as the task reports it.
    accounts.lastTask->fail("Google OAuth Client ID is not configured");
    ASSERT_TRUE(waitUntil([&] { return qml.find("landingMessage") != nullptr; }));
    EXPECT_EQ(qml.textOf("landingMessage"), "Google OAuth Client ID is not configured");

    tapSettled("logInLink");
    ASSERT_TRUE(qml.waitFor("loginView"));
    tapSettled("backButton");
    ASSERT_TRUE(waitUntil([&] { return qml.find("loginView") == nullptr && qml.find("landingMessage"); }));
    EXPECT_EQ(qml.textOf("landingMessage"), "Google OAuth Client ID is not configured");

    // No Apple ID service on this desktop: a failed sign-in, shown as one.
    tapSettled("appleButton");
    ASSERT_EQ(accounts.operations().last(), "signInWithApple");
    // failOnPlatform marks the failure as coming from the system rather than the account service,
    // hence the different prefix.
    accounts.lastTask->failOnPlatform("Sign in with Apple is not available on this system");
    ASSERT_TRUE(waitUntil([&] { return qml.textOf("landingMessage").startsWith("Apple sign-in failed."); }));
}

// The mismatch message shows only while the confirmation differs from the password. The button
// does nothing until the terms row is tapped. Name and email are sent as typed: " Ada " keeps its
// spaces.
TEST_F(Screens, SignUpSendsTheFieldsAsTyped)
{
    FakeAccountState accounts;
    ASSERT_TRUE(qml.show("AuthFlow", &accounts));
    tapSettled("signUpLink");
    ASSERT_TRUE(qml.waitFor("signUpView"));
    qml.enter("nameField", " Ada ");
    qml.enter("emailField", "ada@x.i");
    qml.enter("passwordField", "12345678");
    // A confirmation one character short is enough to bring up the mismatch message.
    qml.enter("confirmField", "1234567");
    ASSERT_TRUE(qml.find("mismatchMessage"));
    qml.enter("confirmField", "12345678");
    EXPECT_FALSE(qml.find("mismatchMessage"));
    tapSettled("createAccountButton");
    EXPECT_TRUE(accounts.calls.isEmpty()) << "terms not accepted";
    tapSettled("termsRow");
    tapSettled("createAccountButton");
    ASSERT_EQ(accounts.operations(), QStringList({"signUp"}));
    EXPECT_EQ(accounts.calls[0].arguments, QStringList({" Ada ", "ada@x.i", "12345678"}));
    // The sign-up failure text appears in the same error line the log-in form uses.
    accounts.lastTask->fail("That doesn't look like a valid email address");
    ASSERT_TRUE(waitUntil([&] { return qml.find("errorMessage") != nullptr; }));
    EXPECT_EQ(qml.textOf("errorMessage"), "That doesn't look like a valid email address");
}

// The explanation uses the pending address. A check that comes back false shows the "not verified"
// line. Choosing a different email clears the pending verification, and the explanation falls back
// to "your email".
TEST_F(Screens, VerificationChecksResendsAndGivesUp)
{
    FakeAccountState accounts;
    accounts.setPendingVerification(QVariantMap{{"email", "ada@x.io"}});
    ASSERT_TRUE(qml.show("VerifyEmailView", &accounts));
    EXPECT_EQ(qml.textOf("explanation"), "We sent a confirmation link to ada@x.io. Tap it, then come back to continue.");

    tapSettled("checkButton");
    // succeed(false) ends the check without error but reports the address as not yet verified.
    accounts.lastTask->succeed(false);
    ASSERT_TRUE(waitUntil([&] { return qml.find("verifyMessage") != nullptr; }));
    EXPECT_EQ(qml.textOf("verifyMessage"), "Not verified yet \u2014 check your inbox and try again.");

    // Nobody signed up through the backend in this run: the mail cannot go, so the button
    // comes back, and the message line is left alone.
    tapSettled("resendButton");
    ASSERT_TRUE(waitUntil([&] { return qml.textOf("resendButton") == "Resend email"; }));
    EXPECT_TRUE(qml.find("resendButton")->property("interactive").toBool());
    EXPECT_EQ(qml.textOf("verifyMessage"), "Not verified yet \u2014 check your inbox and try again.");

    tapSettled("differentEmailButton");
    EXPECT_FALSE(accounts.pendingVerification().isValid());
    EXPECT_EQ(qml.textOf("explanation"),
              "We sent a confirmation link to your email. Tap it, then come back to continue.");
}

// Two accounts are seeded: Bob already owns "nightowl", and Night Owl, who is signed in, has no
// username yet. The suggestion from "Night Owl" therefore collides, and Continue reports it as
// taken. "night.owl" shows the format hint and is saved, ending profile set-up.
TEST_F(Screens, ProfileSetUpSuggestsAUsernameAndSavesIt)
{
    AppState state(uniquePath("accounts.sqlite"));
    ASSERT_TRUE(state.accountStore());
    auto taken = std::make_shared<Account>("bob@x.io", "Bob", "nightowl", "", "", "", std::nullopt, "email",
                                           QDateTime::currentDateTimeUtc());
    auto owl = std::make_shared<Account>("owl@x.io", "Night Owl", "", "", "", "", std::nullopt, "email",
                                         QDateTime::currentDateTimeUtc());
    state.accountStore()->insert(taken);
    state.accountStore()->insert(owl);
    // save() is expected to report nothing before the session is built on the stored accounts.
    ASSERT_FALSE(state.accountStore()->save());
    state.saveSession(owl->email);
    state.setUser(owl->profile());
    state.setLoggedIn(true);
    ASSERT_TRUE(state.needsProfileSetup());

    ASSERT_TRUE(qml.show("ProfileSetupView", &state));
    EXPECT_EQ(qml.textOf("usernameField"), "nightowl");
    EXPECT_EQ(qml.textOf("initial"), "N");
    tapSettled("continueButton");
    EXPECT_EQ(qml.textOf("usernameMessage"), "That username is taken");
    EXPECT_TRUE(qml.find("usernameField")->property("hasError").toBool());
    // The wait is only for the picture, so the press and the error outline have finished
    // animating.
    QTest::qWait(600); // let the press and the outline settle for the picture
    qml.save("profile-setup-taken.png");

    // Typing replaces the "taken" text with the format rule for usernames.
    qml.enter("usernameField", "night.owl");
    EXPECT_EQ(qml.textOf("usernameMessage"),
              "3\u201324 characters: lowercase letters, numbers, dots, underscores.");
    tapSettled("continueButton");
    EXPECT_EQ(state.user().username, "night.owl");
    EXPECT_FALSE(state.needsProfileSetup());
}

// Paints a mark into an image of the item's size on a transparent ground.
template <typename View>
QImage painted(View &view, QSize size)
{
    view.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(&painter);
    return image;
}

// Counts pixels with any alpha over an inclusive rect. QRect(x, y, w, h) ends at x+w-1, so {0, 0,
// 9, 9} covers 0..8 each way.
int paintedPixels(const QImage &image, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

// The mark is drawn in the top-left square whose side is the frame's shorter side. At 40x20 that
// is a 20x20 square, so x 21..39 stays empty. At 96x96, one point near each edge is sampled for a
// dominant channel. (6, 9) in the 18-pixel square falls in the G's opening and must stay
// transparent.
TEST(GoogleMark, FillsTheTopLeftSquareOfItsFrame)
{
    GoogleLogoView view;
    const QImage square = painted(view, {18, 18});
    EXPECT_GT(paintedPixels(square, {0, 0, 9, 9}), 20);   // red and yellow arcs
    EXPECT_GT(paintedPixels(square, {9, 9, 9, 9}), 20);   // blue bar and green arc
    EXPECT_EQ(qAlpha(square.pixel(6, 9)), 0) << "the G is open in the middle";

    const QImage wide = painted(view, {40, 20});
    EXPECT_GT(paintedPixels(wide, {0, 0, 20, 20}), 100);
    EXPECT_EQ(paintedPixels(wide, {21, 0, 19, 20}), 0) << "nothing right of the 20 by 20 square";
    // The four colours are all there.
    const QImage big = painted(view, {96, 96});
    for (const QPoint at : {QPoint(90, 48), QPoint(48, 92), QPoint(4, 48), QPoint(48, 4)})
        EXPECT_GT(qAlpha(big.pixel(at)), 200) << at.x() << "," << at.y();
    EXPECT_GT(qBlue(big.pixel(90, 48)), 200);
    EXPECT_GT(qGreen(big.pixel(48, 92)), 150);
    EXPECT_GT(qRed(big.pixel(4, 48)), 200);
    EXPECT_GT(qRed(big.pixel(48, 4)), 200);
    // The 96-pixel picture is saved for people to look at.
    big.save(OnboardingHarness::artifactPath("google-mark.png"));
}

// Pictures for people to look at, in the dark and the light theme.
namespace {

// Whether the whole item lies inside the window.
bool onScreen(OnboardingHarness &shot, const char *name)
{
    QQuickItem *item = shot.find(name);
    const QRectF window(QPointF(0, 0), QSizeF(shot.window->size()));
    return item && window.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// Scrolls the first visible scrolling page named `scroll` to its end.
void scrollToEnd(OnboardingHarness &shot, const char *scroll)
{
    QQuickItem *page = shot.find(scroll);
    ASSERT_TRUE(page) << scroll;
    EXPECT_GT(page->property("contentHeight").toReal(), page->height()) << "nothing to scroll at the smallest size";
    page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
    QTest::qWait(200);
}

} // namespace

// At 320x560, the hero and the sign-up link show without scrolling, and the other ways in are one
// scroll away, whole and tappable. Each theme gets its own harness. The shared ThemeManager is set
// back to dark afterwards so later tests start as the fixture expects.
TEST(SmallestWindow, SignInLandingScrollsToEveryWayIn)
{
    for (SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Light}) {
        ThemeManager::shared().setCurrent(theme);
        const QString suffix = theme == SorvaneTheme::Dark ? "-dark.png" : "-light.png";
        OnboardingHarness shot(320, 560);
        FakeAccountState accounts;
        ASSERT_TRUE(shot.show("AuthFlow", &accounts));
        QTest::qWait(400);
        shot.save("auth-landing-smallest" + suffix);
        EXPECT_TRUE(onScreen(shot, "hero"));
        EXPECT_TRUE(onScreen(shot, "signUpLink"));

        // The rest is a scroll away, whole and tappable.
        scrollToEnd(shot, "landingScroll");
        shot.save("auth-landing-smallest-scrolled" + suffix);
        for (const char *name : {"logInLink", "appleButton", "googleButton"})
            EXPECT_TRUE(onScreen(shot, name)) << name;
        // A tap that reaches the Apple button starts a task on the fake.
        ASSERT_TRUE(shot.tap("appleButton"));
        EXPECT_TRUE(accounts.lastTask);
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// On the values and notifications pages at the smallest size, scrolling to the end shows every
// button whole. Tapping the last one still acts: on page 1 it moves to page 2, and on page 3 ("Not
// now") it finishes onboarding.
TEST(SmallestWindow, OnboardingPagesScrollToTheirButtons)
{
    const struct {
        int page;
        const char *picture;
        std::vector<const char *> buttons;
    } pages[] = {
        {1, "onboarding-values-smallest", {"awesomeButton"}},
        {3, "onboarding-notifications-smallest", {"enableNotificationsButton", "notNowButton"}},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.picture);
        OnboardingHarness shot(320, 560);
        AppState state(uniquePath("accounts.sqlite"));
        ASSERT_TRUE(shot.show("OnboardingFlow", &state));
        shot.root->property("model").value<OnboardingModel *>()->setPage(page.page);
        // The wait covers the page transition before scrolling.
        QTest::qWait(1400);
        scrollToEnd(shot, "pageScroll");
        shot.save(QString::fromLatin1(page.picture) + ".png");
        for (const char *button : page.buttons)
            EXPECT_TRUE(onScreen(shot, button)) << button;
        ASSERT_TRUE(shot.tap(page.buttons.back()));
        EXPECT_TRUE(waitUntil([&] {
            return page.page == 1 ? shot.root->property("model").value<OnboardingModel *>()->page() == 2
                                  : state.hasCompletedOnboarding();
        }));
    }
}

// At the smallest size, the username field and Continue are both whole on screen once the page is
// scrolled to the end.
TEST(SmallestWindow, ProfileSetUpScrollsToContinue)
{
    OnboardingHarness shot(320, 560);
    FakeAccountState accounts;
    accounts.setUser({{"name", "Night Owl"}, {"email", "owl@x.io"}});
    ASSERT_TRUE(shot.show("ProfileSetupView", &accounts));
    QTest::qWait(300);
    scrollToEnd(shot, "pageScroll");
    shot.save("profile-setup-smallest.png");
    EXPECT_TRUE(onScreen(shot, "continueButton"));
    EXPECT_TRUE(onScreen(shot, "usernameField"));
}

// At the default size, the page's scroller is not interactive. The wrapped title keeps its
// implicit height, and the subtitle ends above the initial's disc.
TEST(SmallestWindow, AtFullSizeAScrollingPageStaysPutAndLaysOutAsBefore)
{
    OnboardingHarness shot;
    FakeAccountState accounts;
    accounts.setUser({{"name", "Night Owl"}, {"email", "owl@x.io"}});
    ASSERT_TRUE(shot.show("ProfileSetupView", &accounts));
    QTest::qWait(300);
    EXPECT_FALSE(shot.find("pageScroll")->property("interactive").toBool());
    // The wrapped title keeps its one-line height, so the line under it clears the avatar.
    const auto textItem = [&](const char *start) {
        const auto found = shot.items([&](QQuickItem *i) { return i->property("text").toString().startsWith(start); });
        return found.isEmpty() ? nullptr : found.first();
    };
    QQuickItem *title = textItem("Set up your");
    QQuickItem *subtitle = textItem("How you");
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->height(), title->implicitHeight());
    const qreal subtitleBottom = subtitle->mapToScene({0, subtitle->height()}).y();
    EXPECT_LT(subtitleBottom, shot.find("initialDisc")->mapToScene({0, 0}).y());
    EXPECT_TRUE(onScreen(shot, "continueButton"));
}

// Each screen gets its own scope, so its harness and state are destroyed before the next one. The
// waits let animations finish before each save.
TEST_F(Screens, PicturesOfEveryScreen)
{
    for (SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Light}) {
        ThemeManager::shared().setCurrent(theme);
        const QString suffix = theme == SorvaneTheme::Dark ? "-dark.png" : "-light.png";

        {
            OnboardingHarness shot;
            AppState state(uniquePath("accounts.sqlite"));
            ASSERT_TRUE(shot.show("OnboardingFlow", &state));
            auto *model = shot.root->property("model").value<OnboardingModel *>();
            QTest::qWait(900);
            shot.save("onboarding-welcome" + suffix);
            model->setPage(1);
            QTest::qWait(1400);
            shot.save("onboarding-values" + suffix);
            model->setPage(2);
            model->selection()->toggle("Jazz");
            model->selection()->toggle("Electronic");
            QTest::qWait(700);
            shot.save("onboarding-genres" + suffix);
            model->setPage(3);
            QTest::qWait(700);
            shot.save("onboarding-notifications" + suffix);
        }
        {
            OnboardingHarness shot;
            FakeAccountState accounts;
            ASSERT_TRUE(shot.show("AuthFlow", &accounts));
            // The Apple attempt is failed so the landing picture includes its message line.
            shot.tap("appleButton");
            accounts.lastTask->failOnPlatform("unavailable");
            QTest::qWait(400);
            shot.save("auth-landing" + suffix);
            shot.tap("signUpLink");
            QTest::qWait(700);
            shot.enter("nameField", "Ada Lovelace");
            shot.enter("emailField", "ada@x.io");
            shot.enter("passwordField", "12345678");
            // A short confirmation puts the mismatch message into the sign-up picture.
            shot.enter("confirmField", "1234");
            QTest::qWait(400);
            shot.save("sign-up" + suffix);
        }
        {
            OnboardingHarness shot;
            FakeAccountState accounts;
            ASSERT_TRUE(shot.show("AuthFlow", &accounts));
            shot.tap("logInLink");
            QTest::qWait(700);
            shot.enter("emailField", "ada@x.io");
            shot.enter("passwordField", "secret");
            shot.tap("logInButton");
            QTest::qWait(300);
            shot.save("log-in-working" + suffix);
            // The failed log-in and the successful reset leave both the error and the info lines
            // in the last log-in picture.
            accounts.lastTask->fail("Wrong email or password");
            shot.tap("forgotPassword");
            accounts.lastTask->succeed();
            QTest::qWait(700);
            shot.save("log-in" + suffix);
        }
        {
            OnboardingHarness shot;
            FakeAccountState accounts;
            accounts.setPendingVerification(QVariantMap{{"email", "ada@x.io"}});
            ASSERT_TRUE(shot.show("VerifyEmailView", &accounts));
            shot.tap("checkButton");
            // succeed(false) puts the "not verified" line into the verification picture.
            accounts.lastTask->succeed(false);
            QTest::qWait(400);
            shot.save("verify-email" + suffix);
        }
        {
            OnboardingHarness shot;
            FakeAccountState accounts;
            accounts.setUser({{"name", "Night Owl"}, {"email", "owl@x.io"}});
            ASSERT_TRUE(shot.show("ProfileSetupView", &accounts));
            QTest::qWait(300);
            shot.save("profile-setup" + suffix);
        }
    }
    // The shared theme is set back to dark for whatever runs next.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

} // namespace
