// The view state of the sign-in screens driven through stand-in tasks: working flags,
// message lines, cancellations, the password reset, verification, profile set-up, the value
// page's reveal and the notification request.
#include "AuthForms.h"
#include "OnboardingModel.h"
#include "OnboardingUi.h"

#include "FakeBackend.h"
#include "OnboardingFakes.h"
#include "TestSupport.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/haptics/Haptics.h"
#include "platform/notifications/NotificationCenter.h"
#include "services/FirebaseService.h"
#include "services/NotificationManager.h"
#include "state/AppState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorvane;
using sorvane::test::FakeAuthTask;
using sorvane::test::waitUntil;

namespace {

// Runs the event loop until the task has reported.
void settle(FakeAuthTask *task)
{
    // The spy is made after the test has already called fail, succeed or cancel, so this wait
    // passes only when the task emits finished later from the event loop; the 15 s limit stops a
    // hang.
    QSignalSpy spy(task, &FakeAuthTask::finished);
    ASSERT_TRUE(spy.wait(15000));
    // Lets any queued slot that reacts to finished run before the caller checks the form's state.
    QCoreApplication::processEvents();
}

TEST(LoginFormFlow, AFailureShowsItsTextAndEndsTheWork)
{
    LoginForm form;
    form.setEmail("ada@x.io");
    form.setPassword("wrong");
    ASSERT_TRUE(form.canSubmit());

    // Each case has three parts: why labels any failure output, end decides how the task finishes,
    // and message is the error text expected afterwards (empty on success).
    struct Case { const char *why; std::function<void(FakeAuthTask &)> end; QString message; };
    const Case cases[] = {
        {"refused", [](FakeAuthTask &t) { t.fail("Wrong email or password"); }, "Wrong email or password"},
        {"store closed", [](FakeAuthTask &t) { t.fail("The account database is unavailable"); },
         "The account database is unavailable"},
        {"signed in", [](FakeAuthTask &t) { t.succeed(); }, ""},
    };
    // All cases share one form in order, so the second and third runs begin while an earlier
    // failure's text is still shown.
    for (const Case &c : cases) {
        // Parented to the form, so the form owns and frees each task.
        auto *task = new FakeAuthTask(&form);
        form.logIn(task);
        EXPECT_TRUE(form.isLoading()) << c.why;
        EXPECT_EQ(form.buttonTitle(), "Logging in");
        // Each new attempt clears the previous error as soon as it starts, before the task
        // reports.
        EXPECT_EQ(form.errorMessage(), "") << c.why << ": cleared at the start";
        c.end(*task);
        settle(task);
        EXPECT_FALSE(form.isLoading()) << c.why;
        EXPECT_EQ(form.buttonTitle(), "Log in");
        EXPECT_EQ(form.errorMessage(), c.message) << c.why;
    }
}

TEST(LoginFormFlow, ForgotPasswordHintsOrSendsTheTrimmedAddress)
{
    Haptics::clearRecorded();
    LoginForm form;
    // With no email entered, prepareReset returns an empty address, shows the hint and plays no
    // haptic.
    EXPECT_EQ(form.prepareReset(), "");
    EXPECT_EQ(form.errorMessage(), "Enter your email above, then tap Forgot password.");
    EXPECT_TRUE(Haptics::recorded().isEmpty());

    form.setEmail("  Ada@X.io\t");
    const QString address = form.prepareReset();
    EXPECT_EQ(address, "Ada@X.io");
    EXPECT_EQ(form.errorMessage(), "");
    EXPECT_EQ(Haptics::recorded(), QList<Haptics::Feedback>{Haptics::Feedback::Light});

    // The state reports only an outage; the confirmation must not claim a mail went out.
    auto *lost = new FakeAuthTask(&form);
    // A failed reset shows only the task's error text and leaves the confirmation line empty.
    form.resetRequested(address, lost);
    lost->fail("Couldn't reach the server. Check your connection and try again.");
    settle(lost);
    EXPECT_EQ(form.infoMessage(), "");
    EXPECT_EQ(form.errorMessage(), "Couldn't reach the server. Check your connection and try again.");

    auto *reset = new FakeAuthTask(&form);
    form.resetRequested(address, reset);
    // The confirmation appears only after the request ends, and it names the address passed to
    // resetRequested.
    EXPECT_EQ(form.infoMessage(), "") << "shown once the request has ended";
    reset->succeed();
    settle(reset);
    EXPECT_EQ(form.infoMessage(), "Reset link sent to Ada@X.io. Check your inbox.");

    // A later failed log-in shows its error beside the older confirmation.
    form.setPassword("x");
    auto *login = new FakeAuthTask(&form);
    form.logIn(login);
    login->fail("Wrong email or password");
    settle(login);
    EXPECT_EQ(form.errorMessage(), "Wrong email or password");
    EXPECT_EQ(form.infoMessage(), "Reset link sent to Ada@X.io. Check your inbox.");
}

TEST(LoginFormFlow, OverlappingResetsLeaveTheLastToFinish)
{
    LoginForm form;
    auto *first = new FakeAuthTask(&form);
    auto *second = new FakeAuthTask(&form);
    form.resetRequested("first@x.io", first);
    form.resetRequested("second@x.io", second);
    second->succeed();
    settle(second);
    first->succeed();
    settle(first);
    EXPECT_EQ(form.infoMessage(), "Reset link sent to first@x.io. Check your inbox.");
}

TEST(SignUpFormFlow, MismatchFollowsTypingAndFailuresGoUnderTheEmail)
{
    SignUpForm form;
    form.setName("Ada");
    form.setEmail("ada@x.i");
    form.setPassword("12345678");
    // While the confirmation is empty, no mismatch is reported. "1234" against "12345678" is a
    // mismatch, and an equal value clears it again.
    EXPECT_FALSE(form.passwordsMismatch());
    form.setConfirm("1234");
    EXPECT_TRUE(form.passwordsMismatch());
    form.setConfirm("12345678");
    EXPECT_FALSE(form.passwordsMismatch());
    EXPECT_FALSE(form.canSubmit()) << "terms not accepted";
    form.toggleTerms();
    EXPECT_TRUE(form.canSubmit());
    // Toggling twice shows that toggleTerms flips the flag; the third toggle turns terms back on
    // before submitting.
    form.toggleTerms();
    EXPECT_FALSE(form.agreedToTerms());
    form.toggleTerms();

    auto *task = new FakeAuthTask(&form);
    form.createAccount(task);
    EXPECT_TRUE(form.isLoading());
    task->fail("That doesn't look like a valid email address");
    settle(task);
    EXPECT_FALSE(form.isLoading());
    EXPECT_EQ(form.errorMessage(), "That doesn't look like a valid email address");

    auto *again = new FakeAuthTask(&form);
    form.createAccount(again);
    // The earlier failure stays on screen until createAccount is called again.
    EXPECT_EQ(form.errorMessage(), "") << "cleared only by the next attempt";
    again->succeed();
    settle(again);
    EXPECT_EQ(form.errorMessage(), "");
}

TEST(LandingFlow, GoogleAndAppleAttemptsAndTheirMessages)
{
    AuthLandingState landing;

    // Google: an error shows; the next attempt clears it at once; a cancel shows nothing.
    auto *google = new FakeAuthTask(&landing);
    // googleSignIn sets its own working flag, and finishing the task in any way clears it.
    landing.googleSignIn(google);
    EXPECT_TRUE(landing.isGoogleWorking());
    google->fail("Google OAuth Client ID is not configured");
    settle(google);
    EXPECT_FALSE(landing.isGoogleWorking());
    EXPECT_EQ(landing.errorMessage(), "Google OAuth Client ID is not configured");

    auto *cancelled = new FakeAuthTask(&landing);
    // Starting a Google attempt clears the old error, and a cancelled attempt adds no text.
    landing.googleSignIn(cancelled);
    EXPECT_EQ(landing.errorMessage(), "");
    cancelled->cancel();
    settle(cancelled);
    EXPECT_FALSE(landing.isGoogleWorking());
    EXPECT_EQ(landing.errorMessage(), "");

    // Apple: the earlier message stays while it runs and after a cancel.
    auto *google2 = new FakeAuthTask(&landing);
    landing.googleSignIn(google2);
    google2->fail("Token exchange failed: 500");
    settle(google2);

    auto *appleCancel = new FakeAuthTask(&landing);
    // An Apple attempt does not clear the earlier Google error, either when it starts or after a
    // cancel.
    landing.appleSignIn(appleCancel);
    EXPECT_EQ(landing.errorMessage(), "Token exchange failed: 500");
    appleCancel->cancel();
    settle(appleCancel);
    EXPECT_EQ(landing.errorMessage(), "Token exchange failed: 500");

    // No Apple ID service here: one fixed text, not a silent cancel.
    auto *appleUnavailable = new FakeAuthTask(&landing);
    landing.appleSignIn(appleUnavailable);
    // A platform failure is replaced by one fixed text, whatever message the platform gave.
    appleUnavailable->failOnPlatform("Sign in with Apple is not available on this system");
    settle(appleUnavailable);
    EXPECT_EQ(landing.errorMessage(), "Apple sign-in failed. On a real device this needs the Sign In with Apple "
                                      "capability enabled for your team.");

    // The account work failing shows its own text.
    auto *appleStore = new FakeAuthTask(&landing);
    landing.appleSignIn(appleStore);
    appleStore->fail("The account database is unavailable");
    settle(appleStore);
    EXPECT_EQ(landing.errorMessage(), "The account database is unavailable");
}

TEST(TaskWatching, AMissingOperationStillEndsTheWork)
{
    LoginForm form;
    // With a null task the form still enters loading and must leave it on its own, with no error
    // text.
    form.logIn(nullptr); // the state lacks the operation
    EXPECT_TRUE(form.isLoading());
    EXPECT_TRUE(waitUntil([&] { return !form.isLoading(); }));
    EXPECT_EQ(form.errorMessage(), "");
}

TEST(VerifyFlow, FailedChecksShowOneText)
{
    VerifyEmailState state;
    auto *check = new FakeAuthTask(&state);
    state.check(check);
    EXPECT_TRUE(state.isChecking());
    // succeed(false) means the check finished but the address is not confirmed, which shows one
    // fixed prompt.
    check->succeed(false);
    settle(check);
    EXPECT_FALSE(state.isChecking());
    EXPECT_EQ(state.message(), "Not verified yet \u2014 check your inbox and try again.");

    // An outage is not an unconfirmed address.
    auto *lost = new FakeAuthTask(&state);
    state.check(lost);
    lost->fail("Couldn't reach the server. Check your connection and try again.");
    settle(lost);
    EXPECT_EQ(state.message(), "Couldn't reach the server. Check your connection and try again.");

    auto *second = new FakeAuthTask(&state);
    // The outage text from the previous check is cleared as soon as a new check starts.
    state.check(second);
    EXPECT_EQ(state.message(), "") << "cleared as the check starts";
    second->succeed(true);
    settle(second);
    EXPECT_EQ(state.message(), "");
}

class Resend : public ::testing::Test {
protected:
    // Each test starts with fresh settings, the built-in endpoints, the fake backend installed and
    // the shared FirebaseService signed out, so no account carries over from another test.
    void SetUp() override
    {
        test::freshSettings();
        Endpoints::setCurrent(Endpoints::builtIn());
        backend.install();
        FirebaseService::shared().signOut();
    }
    // Signing out again afterwards keeps this test's signed-in user out of later tests that use
    // the shared service.
    void TearDown() override { FirebaseService::shared().signOut(); }
    test::FakeBackend backend;
};

TEST_F(Resend, ReadsSentAtOnceAndStaysSoWhenTheMailWent)
{
    // In this mode sign-up itself sends one mail, which is why the expected total below is 2.
    backend.setConfirmEmailMode(true);
    QObject owner;
    bool signedUp = false;
    FirebaseService::shared().signUp("ada@x.io", "secret123", &owner, [&](const auto &) { signedUp = true; });
    ASSERT_TRUE(waitUntil([&] { return signedUp; }));

    VerifyEmailState state;
    EXPECT_EQ(state.resendTitle(), "Resend email");
    state.resend();
    EXPECT_TRUE(state.didResend());
    EXPECT_EQ(state.resendTitle(), "Verification email sent");
    // While didResend is true the button sends nothing. After the count reaches 2, the 50 ms wait
    // gives any stray third mail time to arrive before the count is checked again.
    state.resend(); // disabled: no second mail
    ASSERT_TRUE(waitUntil([&] { return backend.mails().size() == 2; })); // the sign-up's and one resend
    QTest::qWait(50);
    EXPECT_EQ(backend.mails().size(), 2);
    EXPECT_TRUE(state.didResend());
    EXPECT_EQ(state.message(), "");
}

TEST_F(Resend, AFailedMailGivesTheButtonBackWithoutAMessage)
{
    // With no signed-in email the resend fails. didResend is set at the tap, then goes back to
    // false and the button title returns, with no message shown.
    VerifyEmailState state; // the client holds no e-mail: "Not signed in"
    state.resend();
    EXPECT_TRUE(state.didResend()) << "announced at the tap";
    ASSERT_TRUE(waitUntil([&] { return !state.didResend(); }));
    EXPECT_EQ(state.resendTitle(), "Resend email");
    EXPECT_EQ(state.message(), "");
}

TEST(VerifyFlow, ExplanationNamesThePendingAddress)
{
    PendingSignup pending{"Ada", "ada@x.io", "secret"};
    // explanationFor takes a PendingSignup, a map with an "email" key, or an empty QVariant; only
    // the empty case falls back to "your email".
    EXPECT_EQ(VerifyEmailState::explanationFor(QVariant::fromValue(pending)),
              "We sent a confirmation link to ada@x.io. Tap it, then come back to continue.");
    EXPECT_EQ(VerifyEmailState::explanationFor(QVariantMap{{"email", "b@y.io"}}),
              "We sent a confirmation link to b@y.io. Tap it, then come back to continue.");
    EXPECT_EQ(VerifyEmailState::explanationFor(QVariant()),
              "We sent a confirmation link to your email. Tap it, then come back to continue.");
}

TEST(ProfileSetupFlow, SuggestionFillsOnlyAnEmptyFieldAndEditsClearTheMessage)
{
    ProfileSetupForm form;
    form.setUserName("Night Owl");
    // The initial is the first letter of the name. The suggestion lowercases the name and drops
    // the space: "Night Owl" becomes "nightowl".
    EXPECT_EQ(form.initial(), "N");
    form.suggestUsername();
    EXPECT_EQ(form.username(), "nightowl");
    EXPECT_TRUE(form.canContinue());

    // completed accepts either a map with ok and error keys or a plain error string (see below). A
    // failure is cleared by editing the username, not by editing the bio.
    form.completed(QVariantMap{{"ok", false}, {"error", "That username is taken"}});
    EXPECT_EQ(form.errorMessage(), "That username is taken");
    form.setBio("hi");
    EXPECT_EQ(form.errorMessage(), "That username is taken") << "the bio does not clear it";
    form.setUsername("nightowl2");
    EXPECT_EQ(form.errorMessage(), "");

    form.setUsername("");
    // suggestUsername fills the field only while it is empty; text the user typed is kept.
    form.suggestUsername();
    EXPECT_EQ(form.username(), "nightowl") << "an emptied field is filled again only when the screen is shown";
    form.setUsername("typed");
    form.suggestUsername();
    EXPECT_EQ(form.username(), "typed");

    form.completed(QVariantMap{{"ok", true}, {"error", ""}});
    EXPECT_EQ(form.errorMessage(), "");
    form.completed(QStringLiteral("Usernames are 3\u201324 characters: lowercase letters, numbers, dots, underscores"));
    EXPECT_TRUE(form.errorMessage().startsWith("Usernames are"));

    // With no name, the initial is a bullet, no username is suggested and canContinue stays false.
    ProfileSetupForm nameless;
    nameless.suggestUsername();
    EXPECT_EQ(nameless.initial(), "\u2022");
    EXPECT_EQ(nameless.username(), "");
    EXPECT_FALSE(nameless.canContinue());
}

TEST(FeatureRevealTiming, RowsAppearOneEveryStepAndReplayFromZero)
{
    FeatureReveal reveal;
    QList<int> seen;
    // Records every value that visibleItems passes through, so both the order of steps and the
    // reset to zero can be checked.
    QObject::connect(&reveal, &FeatureReveal::visibleItemsChanged, [&] { seen << reveal.visibleItems(); });
    QElapsedTimer clock;
    clock.start();
    reveal.reveal(5);
    EXPECT_TRUE(waitUntil([&] { return reveal.visibleItems() == 5; }));
    // Five rows take at least four step gaps after the first; the 20 ms allows for timer jitter.
    EXPECT_GE(clock.elapsed(), 4 * FeatureReveal::kStepMs - 20);
    EXPECT_EQ(seen, QList<int>({1, 2, 3, 4, 5}));

    seen.clear();
    reveal.reveal(3);
    // A new reveal hides all rows at once, before its steps begin, so the recorded values start at
    // 0.
    EXPECT_EQ(reveal.visibleItems(), 0) << "hidden at once";
    EXPECT_TRUE(waitUntil([&] { return reveal.visibleItems() == 3; }));
    EXPECT_EQ(seen, QList<int>({0, 1, 2, 3}));

    reveal.reveal(0);
    EXPECT_EQ(reveal.visibleItems(), 0);
}

class NotificationRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::freshSettings();
        // Each test gets a new center backed by its own JSON file; the static serial gives every
        // test a different file name.
        auto owned = std::make_unique<NotificationCenter>(test::tempRoot() + "/notifications-" +
                                                          QString::number(++serial) + ".json");
        // setCurrent takes ownership of the center, and the fixture keeps only a raw pointer to
        // it.
        center = owned.get();
        NotificationCenter::setCurrent(std::move(owned));
    }
    QStringList pendingIds() const
    {
        QStringList ids;
        for (const auto &r : center->pendingRequests())
            ids << r.identifier;
        // Sorted so the comparison does not depend on the order in which requests were scheduled.
        ids.sort();
        return ids;
    }
    static inline int serial = 0;
    NotificationCenter *center = nullptr;
};

TEST_F(NotificationRequest, AllowedSchedulesTheThreeRemindersThenFinishes)
{
    int prompts = 0;
    // Counts the prompts, checks that alert, badge and sound are requested, and grants permission
    // at once.
    center->setPrompt([&](NotificationCenter::AuthorizationOptions options, std::function<void(bool)> answer) {
        ++prompts;
        EXPECT_EQ(options, NotificationCenter::Alert | NotificationCenter::Badge | NotificationCenter::Sound);
        answer(true);
    });
    NotificationsPermission page;
    QSignalSpy done(&page, &NotificationsPermission::done);
    page.enableNotifications();
    ASSERT_TRUE(done.wait(15000));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(pendingIds(), QStringList({"sorvane.notif.listening", "sorvane.notif.releases", "sorvane.notif.streak"}));
    for (const auto &r : center->pendingRequests())
        if (r.identifier == "sorvane.notif.streak") {
            EXPECT_EQ(r.content.title, "Start a listening streak \U0001F525");
            EXPECT_EQ(r.content.body, "Play something today and start your streak.");
        }

    // Later taps do not ask again and still finish.
    page.enableNotifications();
    ASSERT_TRUE(done.wait(15000));
    EXPECT_EQ(prompts, 1);
}

TEST_F(NotificationRequest, RefusedSchedulesNothingAndStillFinishes)
{
    // When permission is refused, done is still emitted and nothing is scheduled.
    center->setPrompt([](NotificationCenter::AuthorizationOptions, std::function<void(bool)> answer) { answer(false); });
    NotificationsPermission page;
    QSignalSpy done(&page, &NotificationsPermission::done);
    page.enableNotifications();
    ASSERT_TRUE(done.wait(15000));
    EXPECT_TRUE(pendingIds().isEmpty());
}

TEST_F(NotificationRequest, TheSchedulingOutlivesThePage)
{
    std::function<void(bool)> pendingAnswer;
    // The answer is kept rather than called, so permission is granted only after the page has been
    // destroyed.
    center->setPrompt([&](NotificationCenter::AuthorizationOptions, std::function<void(bool)> answer) {
        pendingAnswer = std::move(answer);
    });
    {
        NotificationsPermission page;
        page.enableNotifications();
    }
    // Confirms that the prompt was asked while the page still existed.
    ASSERT_TRUE(pendingAnswer);
    pendingAnswer(true);
    // The three reminders are still scheduled once the saved answer grants permission.
    EXPECT_TRUE(waitUntil([&] { return pendingIds().size() == 3; }));
}

TEST(LegalLinks, OpenTheConfiguredPagesOutsideTheApp)
{
    QList<QUrl> opened;
    // The recording opener replaces the real one, and it is reset to an empty function before the
    // asserts so a failure cannot leave it in place.
    OnboardingUi::setOpener([&](const QUrl &url) { opened << url; });
    OnboardingUi::openExternally(OnboardingUi::termsURL());
    OnboardingUi::openExternally(OnboardingUi::privacyURL());
    OnboardingUi::setOpener({});
    ASSERT_EQ(opened.size(), 2);
    // Only the fragment endings are checked, so the configured host can differ.
    EXPECT_TRUE(opened[0].toString().endsWith("/#/terms"));
    EXPECT_TRUE(opened[1].toString().endsWith("/#/privacy"));
}

} // namespace
