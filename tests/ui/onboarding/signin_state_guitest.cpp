// The sign-in screens on the real AppState, talking to a fake backend: a refused log-in, the
// Apple button on a desktop without Apple ID, Google without a client id, and a sign-up that
// waits for its address to be confirmed through to the signed-in state.
#include "OnboardingHarness.h"

#include "Theme.h"

#include "FakeBackend.h"
#include "FakeBrowser.h"
#include "TestSupport.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/webauth/WebAuthSession.h"
#include "services/ConfigManager.h"
#include "services/FirebaseService.h"
#include "services/GoogleOAuth.h"
#include "state/AppState.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

using namespace sorvane;
using sorvane::test::OnboardingHarness;
using sorvane::test::waitUntil;

namespace {

// The notice of a sign-up or sign-in that went on on this device alone, in every theme: its
// words and its "Try again"; saved as PREFIX-THEME.png.
void expectDeviceOnlyNotice(AppState *state, const QString &words, const QString &prefix)
{
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        SCOPED_TRACE(SorvaneTheme::rawValue(theme).toStdString());
        ThemeManager::shared().setCurrent(theme);
        OnboardingHarness notice;
        ASSERT_TRUE(notice.show("AccountOnDeviceNotice", state));
        EXPECT_EQ(notice.textOf("accountOnDeviceText"), words);
        EXPECT_EQ(notice.find("accountOnDeviceRetry")->property("title").toString(), "Try again");
        EXPECT_FALSE(notice.find("accountOnDeviceError"));
        notice.save(QStringLiteral("%1-%2.png").arg(prefix, SorvaneTheme::rawValue(theme)));
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

class SignInOnTheState : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        // Nothing leaves the machine: every service, the backend included, is the fake.
        test::pointEndpointsAt(backend.baseUrl());
        backend.install();
        FirebaseService::shared().signOut();
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(test::tempRoot() + "/n-" + unique + ".json"));
        state = std::make_unique<AppState>(test::tempRoot() + "/db-" + unique + "/accounts.sqlite");
        state->setHasCompletedOnboarding(true);
    }
    void TearDown() override
    {
        state.reset();
        FirebaseService::shared().signOut();
        NotificationCenter::setCurrent(nullptr);
        Endpoints::setCurrent(Endpoints::builtIn());
    }

    // Taps once the item is out of any stack transition.
    void tapWhenReady(const QString &name) { ASSERT_TRUE(qml.tap(name)); }

    // From the landing: fills the sign-up form for Night Owl at `email` and sends it.
    void signUpAs(const QString &email)
    {
        tapWhenReady("signUpLink");
        qml.enter("nameField", "Night Owl");
        qml.enter("emailField", email);
        qml.enter("passwordField", "secret123");
        qml.enter("confirmField", "secret123");
        tapWhenReady("termsRow");
        tapWhenReady("createAccountButton");
    }

    test::FakeBackend backend;
    std::unique_ptr<AppState> state;
    OnboardingHarness qml;
};

// The landing with a Google client id, a browser that only records what it was asked to open,
// and Google's consent page on the fake server.
class GoogleOnTheLanding : public SignInOnTheState {
protected:
    void SetUp() override
    {
        SignInOnTheState::SetUp();
        test::useRecordingBrowser(opened);
        google = std::make_unique<GoogleOAuth>(&config);
        state->setGoogleSignIn(google.get());
        ASSERT_TRUE(qml.show("AuthFlow", state.get()));
        landing = qml.find("authLanding")->property("landing").value<QObject *>();
        ASSERT_TRUE(landing);
    }
    void TearDown() override
    {
        WebAuthSession::setOpener({});
        SignInOnTheState::TearDown();
    }

    bool working() const { return landing->property("isGoogleWorking").toBool(); }
    // Taps "Continue with Google" and waits for the browser to be asked.
    void tapGoogle()
    {
        const qsizetype before = opened.size();
        tapWhenReady("googleButton");
        ASSERT_TRUE(waitUntil([&] { return opened.size() == before + 1; }));
        EXPECT_TRUE(working());
        EXPECT_TRUE(qml.find("googleSpinner"));
    }
    bool listening(const QUrl &authUrl) const
    {
        const QUrl redirect(QUrlQuery(authUrl).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        return test::visitInBrowser(redirect).error != QNetworkReply::ConnectionRefusedError;
    }

    ConfigManager config;
    std::unique_ptr<GoogleOAuth> google;
    QList<QUrl> opened;
    QObject *landing = nullptr;
};

TEST_F(SignInOnTheState, RefusedLogInShowsTheStatesTextUnderTheForm)
{
    backend.addConfirmedUser("ada@x.io", "right-password");
    ASSERT_TRUE(qml.show("AuthFlow", state.get()));
    tapWhenReady("logInLink");
    qml.enter("emailField", "ada@x.io");
    qml.enter("passwordField", "wrong-password");
    tapWhenReady("logInButton");
    ASSERT_TRUE(waitUntil([&] { return qml.textOf("errorMessage") == "Wrong email or password"; }));
    EXPECT_FALSE(state->isLoggedIn());
    EXPECT_TRUE(qml.find("emailField")->property("hasError").toBool());
    EXPECT_EQ(qml.find("logInButton")->property("title").toString(), "Log in");

    // The right password signs in; the screen itself stays where it is.
    qml.enter("passwordField", "right-password");
    tapWhenReady("logInButton");
    ASSERT_TRUE(waitUntil([&] { return state->isLoggedIn(); }));
    EXPECT_TRUE(qml.find("loginView"));
}

TEST_F(SignInOnTheState, LogInWithTheBackendOutOfReachSaysSo)
{
    Endpoints e = Endpoints::current();
    e.bundle.insert("SUPABASE_URL", test::deadBase());   // nothing answers there
    Endpoints::setCurrent(e);

    ASSERT_TRUE(qml.show("AuthFlow", state.get()));
    tapWhenReady("logInLink");
    qml.enter("emailField", "ada@x.io");
    qml.enter("passwordField", "right-password");
    tapWhenReady("logInButton");
    ASSERT_TRUE(waitUntil([&] { return !qml.textOf("errorMessage").isEmpty(); }));
    EXPECT_EQ(qml.textOf("errorMessage"), "Couldn't reach the server. Check your connection and try again.");
    EXPECT_EQ(qml.find("logInButton")->property("title").toString(), "Log in");
    EXPECT_TRUE(waitUntil([&] { return qml.find("errorMessage")->opacity() == 1; })) << "faded in";
    qml.save("login-unreachable.png");
}

TEST_F(SignInOnTheState, AppleOnThisDesktopIsAFailedSignIn)
{
    ASSERT_TRUE(qml.show("AuthFlow", state.get()));
    tapWhenReady("appleButton");
    ASSERT_TRUE(waitUntil([&] { return qml.find("landingMessage") != nullptr; }));
    EXPECT_EQ(qml.textOf("landingMessage"), "Apple sign-in failed. On a real device this needs the Sign In with Apple "
                                            "capability enabled for your team.");
    EXPECT_FALSE(state->isLoggedIn());
}

TEST_F(SignInOnTheState, GoogleWithoutAClientIdSaysSoAndComesBack)
{
    ASSERT_TRUE(qml.show("AuthFlow", state.get()));
    tapWhenReady("googleButton");
    ASSERT_TRUE(waitUntil([&] { return qml.find("landingMessage") != nullptr; }));
    EXPECT_EQ(qml.textOf("landingMessage"), "Google OAuth Client ID is not configured");
    EXPECT_TRUE(qml.find("googleLogo")) << "the button is usable again";
}

TEST_F(GoogleOnTheLanding, CancelReturnsTheButtonToIdleWithoutAWord)
{
    tapGoogle();
    QQuickItem *cancel = qml.waitFor("googleCancel");
    ASSERT_TRUE(cancel);
    QQuickItem *button = qml.find("googleButton");
    // Once the column has laid the new line out.
    EXPECT_TRUE(waitUntil([&] { return cancel->mapToScene({0, 0}).y() >= button->mapToScene({0, button->height()}).y(); },
                          1000)) << "under the button";
    qml.save("landing-google-waiting.png");
    tapWhenReady("googleCancel");
    ASSERT_TRUE(waitUntil([&] { return !working(); }));
    EXPECT_TRUE(qml.find("googleLogo"));
    EXPECT_FALSE(qml.find("googleCancel"));
    EXPECT_FALSE(qml.find("landingMessage"));
    EXPECT_FALSE(listening(opened.last())) << "the redirect listener is gone";
    EXPECT_FALSE(state->isLoggedIn());
}

TEST_F(GoogleOnTheLanding, AnEmailLogInDuringTheWaitEndsTheGoogleAttempt)
{
    backend.addConfirmedUser("ada@x.io", "right-password");
    tapGoogle();
    tapWhenReady("logInLink");
    qml.enter("emailField", "ada@x.io");
    qml.enter("passwordField", "right-password");
    tapWhenReady("logInButton");
    ASSERT_TRUE(waitUntil([&] { return state->isLoggedIn(); }));
    EXPECT_TRUE(waitUntil([&] { return !working(); })) << "the Google spinner stopped";
    EXPECT_FALSE(listening(opened.last()));
    EXPECT_EQ(state->user().email, "ada@x.io");
}

TEST_F(GoogleOnTheLanding, ASecondTapSupersedesTheFirst)
{
    tapGoogle();
    tapGoogle();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_FALSE(listening(opened[0])) << "the first attempt's listener is gone";
    QTest::qWait(50);
    EXPECT_TRUE(working()) << "the first attempt's end leaves the second one's spinner";

    // The listener declines in the second tab: back to idle, nothing shown.
    backend.http().route("GET", "/google/auth", test::googleConsent("error=access_denied"));
    EXPECT_EQ(test::visitInBrowser(opened[1]).status, 200);
    ASSERT_TRUE(waitUntil([&] { return !working(); }));
    EXPECT_FALSE(qml.find("landingMessage"));
    EXPECT_FALSE(state->isLoggedIn());
}

TEST_F(SignInOnTheState, SignUpWaitsForTheAddressThenVerificationSignsIn)
{
    backend.setConfirmEmailMode(true);
    ASSERT_TRUE(qml.show("AuthFlow", state.get()));
    signUpAs("Owl@X.io");
    ASSERT_TRUE(waitUntil([&] { return state->pendingVerification().has_value(); }));
    EXPECT_EQ(state->pendingVerification()->email, "owl@x.io");
    EXPECT_FALSE(state->isLoggedIn());

    // What the root view shows next.
    OnboardingHarness verify;
    ASSERT_TRUE(verify.show("VerifyEmailView", state.get()));
    EXPECT_EQ(verify.textOf("explanation"),
              "We sent a confirmation link to owl@x.io. Tap it, then come back to continue.");
    verify.tap("checkButton");
    ASSERT_TRUE(waitUntil([&] { return verify.find("verifyMessage") != nullptr; }));
    EXPECT_EQ(verify.textOf("verifyMessage"), "Not verified yet \u2014 check your inbox and try again.");

    // The backend knows the address from the sign-up, so the mail goes and the label stays.
    const qsizetype mailsBefore = backend.mails().size();
    verify.tap("resendButton");
    ASSERT_TRUE(waitUntil([&] { return backend.mails().size() == mailsBefore + 1; }));
    // The label changes once the backend's answer is back, a moment after it sent the mail.
    EXPECT_TRUE(waitUntil([&] { return verify.textOf("resendButton") == "Verification email sent"; }))
        << verify.textOf("resendButton").toStdString();

    backend.confirmEmail("owl@x.io");
    verify.tap("checkButton");
    ASSERT_TRUE(waitUntil([&] { return !state->pendingVerification().has_value(); }));
    EXPECT_TRUE(state->isLoggedIn());
    EXPECT_TRUE(state->needsProfileSetup());
}

// A sign-up that reached no backend signs in on this device and the notice says so; its
// "Try again" says why it failed while the backend is away and, once it is back, makes the
// account there and goes.
TEST_F(SignInOnTheState, AnAccountMadeOnThisDeviceAloneIsSaidAndTryAgainMakesItOnline)
{
    const Endpoints reachable = Endpoints::current();
    Endpoints away = reachable;
    away.bundle.insert("SUPABASE_URL", test::deadBase());
    Endpoints::setCurrent(away);

    ASSERT_TRUE(qml.show("AuthFlow", state.get()));
    signUpAs("owl@x.io");
    ASSERT_TRUE(waitUntil([&] { return state->isLoggedIn(); }));
    ASSERT_TRUE(state->isAccountOnDeviceOnly());

    expectDeviceOnlyNotice(state.get(), "Your account couldn't be created online. It lives on this device for now.",
                           "account-on-device");

    OnboardingHarness notice;
    ASSERT_TRUE(notice.show("AccountOnDeviceNotice", state.get()));
    notice.tap("accountOnDeviceRetry");
    ASSERT_TRUE(waitUntil([&] { return notice.find("accountOnDeviceError") != nullptr; }));
    EXPECT_EQ(notice.textOf("accountOnDeviceError"), "Couldn't reach the server. Check your connection and try again.");
    EXPECT_TRUE(notice.find("accountOnDeviceRetry")) << "offered again";
    EXPECT_TRUE(state->isAccountOnDeviceOnly());
    notice.save("account-on-device-retry-failed.png");

    Endpoints::setCurrent(reachable);
    notice.tap("accountOnDeviceRetry");
    ASSERT_TRUE(waitUntil([&] { return !state->isAccountOnDeviceOnly(); }));
    EXPECT_TRUE(backend.passwordIs("owl@x.io", "secret123"));
    EXPECT_TRUE(state->isLoggedIn());
    EXPECT_TRUE(FirebaseService::shared().hasAccessToken());
}

// A Google sign-in whose exchange met a backend outage goes on on this device. The account may
// have lived online for years: the notice says the sign-in could not reach the backend, not
// that an account could not be made, and still offers "Try again".
TEST_F(GoogleOnTheLanding, AGoogleSignInThatCouldNotReachTheBackendIsSaidAsASignIn)
{
    const QString token = test::googleIdToken({{"email", "ada@x.io"}, {"sub", "1"}, {"name", "Ada"}});
    backend.http().route("POST", "/google/token",
                         test::FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", token}}).toJson()));
    backend.addGoogleIdToken(token, "ada@x.io");
    backend.http().route("POST", "/auth/v1/token", test::FakeHttpServer::json("Service Unavailable", 503));
    backend.http().route("GET", "/google/auth", test::googleConsent("code=c"));
    tapGoogle();
    EXPECT_EQ(test::visitInBrowser(opened.last()).status, 200);
    ASSERT_TRUE(waitUntil([&] { return state->isLoggedIn(); }));
    ASSERT_TRUE(state->isAccountOnDeviceOnly());

    expectDeviceOnlyNotice(state.get(),
                           "Couldn't reach the server to sign you in online. You're signed in on this device for now.",
                           "signin-on-device");
}

} // namespace
