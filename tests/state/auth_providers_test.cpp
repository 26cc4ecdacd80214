/*
 * Exercises AppState's Sign in with Apple and Google sign-in against the fixture's fake backend,
 * covering how accounts are found, linked or created, and how failures, cancels and overtaken
 * attempts are reported. Each test starts a state, scripts what Google or the backend will answer,
 * and then drives the sign-in. Google runs through a recording browser: the test waits for the
 * opened authorisation URL and then feeds a callback carrying that URL's state back into
 * WebAuthSession. Apple sign-in either takes a credential directly or asks the current
 * AppleIDProvider, which a test can replace with a scripted one. TearDown clears both process-wide
 * hooks so later tests do not inherit them.
 */
#include "StateBackendFixture.h"

#include "FakeBrowser.h"

#include "platform/appleid/AppleIDProvider.h"
#include "platform/webauth/WebAuthSession.h"
#include "services/ConfigManager.h"
#include "services/GoogleOAuth.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <QSignalSpy>
#include <QTimer>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kAnn = "ann@example.com";
const QString kPassword = "correct horse";
// The browser coming back to the newest sign-in through the callback scheme, with its state.
QUrl callbackFor(const QUrl &authUrl, const QString &query = "code=4/abc")
{
    // Copies the state item out of the opened URL so the session matches this callback to the
    // waiting sign-in. For example, an auth URL with state=s1 gives ?state=s1&code=4/abc. Passing
    // another query, such as error=..., replaces the code.
    return QUrl("com.googleusercontent.apps.123-abc:/oauth2callback?state="
                + QUrlQuery(authUrl).queryItemValue("state", QUrl::FullyDecoded) + "&" + query);
}

// Hands out one prepared outcome per request, later, like the system sheet.
class ScriptedAppleIDProvider final : public AppleIDProvider {
public:
    explicit ScriptedAppleIDProvider(Outcome outcome) : m_outcome(std::move(outcome)) {}
    void requestCredential(const QObject *owner, Completion done) override
    {
        // The outcome is copied into each request, so the same outcome can be handed out
        // repeatedly. Because the delay is zero and owner is the context, done runs on the next
        // event-loop turn, and Qt skips it if owner is destroyed before then.
        QTimer::singleShot(0, owner, [done = std::move(done), outcome = m_outcome] { done(outcome); });
    }

private:
    Outcome m_outcome;
};

class AuthProvidersTest : public StateBackendTest {
protected:
    void SetUp() override
    {
        // Endpoints are pointed at the backend before it is installed, and the browser is recorded
        // before any sign-in can open a URL.
        StateBackendTest::SetUp();
        pointEndpointsAt(backend.baseUrl());
        backend.install();
        test::useRecordingBrowser(opened);
        google = std::make_unique<GoogleOAuth>(&config);
    }
    void TearDown() override
    {
        // Resets the global opener and Apple provider before the base teardown, so no later test
        // sees this fixture's recording browser or scripted provider.
        WebAuthSession::setOpener({});
        AppleIDProvider::setCurrent(nullptr);
        StateBackendTest::TearDown();
    }

    AppState &startWithGoogle()
    {
        AppState &s = start();
        s.setGoogleSignIn(google.get());
        return s;
    }

    // Google answers the code with an ID token for this address and name; the backend knows
    // the token unless told otherwise.
    QString googleWillSignIn(const QString &email, const std::optional<QString> &name, bool backendKnowsToken = true)
    {
        // The subject is fixed. The name is omitted when absent, which lets a test cover Google
        // sending no name.
        QJsonObject payload{{"email", email}, {"sub", "1"}};
        if (name)
            payload.insert("name", *name);
        const QString token = googleIdToken(payload);
        backend.http().route("POST", "/google/token",
                             FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", token}}).toJson()));
        if (backendKnowsToken)
            backend.addGoogleIdToken(token, email.trimmed().toLower());
        return token;
    }

    // Starts Google sign-in, lets the browser come back with a code and waits for the report.
    AuthTask *googleSignIn()
    {
        // Clearing first makes the wait below end only on this sign-in's URL, which then becomes
        // last().
        opened.clear();
        AuthTask *task = state->signInWithGoogle(&screen);
        EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in void
        // functions, and this helper returns a task.
        EXPECT_TRUE(WebAuthSession::deliverCallback(callbackFor(opened.last())));
        return finished(task);
    }

    ConfigManager config;
    std::unique_ptr<GoogleOAuth> google;
    QList<QUrl> opened;
};

} // namespace

// ---- Sign in with Apple ----

TEST_F(AuthProvidersTest, AppleCredentialsFindLinkOrCreateTheAccount)
{
    AppState &s = start();
    // An existing e-mail account, used by the last case to check that linking keeps its username,
    // password hash and provider.
    auto emailAccount = std::make_shared<Account>("lee@example.com", "Lee", "lee", "bio", "hash", "salt",
                                                  std::nullopt, "email", QDateTime::currentDateTimeUtc());
    s.accountStore()->insert(emailAccount);
    // save() returns a failure when it fails, so a false result means the account was stored.
    ASSERT_FALSE(s.accountStore()->save());

    struct Case {
        const char *name;
        AppleIDCredential credential;
        QString email;           // of the account signed in
        QString accountName;
        QString provider;
    };
    // The cases run in order on one state, so the second relies on the account made by the first,
    // and its given name "Someone" does not rename it. The expected address is the identifier with
    // its dots removed. The shared address is trimmed and lower-cased, given and family names are
    // joined ("Kim Park"), and a family name alone is trimmed ("Solo"). The last address matches
    // Lee's account regardless of case, so it is linked and keeps "email" and "Lee".
    const Case cases[] = {
        {"first sign-in, nothing shared", {"000123.9f8e7d6c5b4a.0042", {}, {}, {}},
         "apple.0001239f8e7d6c5b4a0042@sorvane.app", "Listener", "apple"},
        {"the same identifier again", {"000123.9f8e7d6c5b4a.0042", {}, QString("Someone"), {}},
         "apple.0001239f8e7d6c5b4a0042@sorvane.app", "Listener", "apple"},
        {"ids that share their first 12 characters stay apart", {"000123.9f8e7d6c5b4a.0099", {}, {}, {}},
         "apple.0001239f8e7d6c5b4a0099@sorvane.app", "Listener", "apple"},
        {"shared address and name", {"000777.aa", QString(" Kim@Example.COM "), QString("Kim"), QString("Park")},
         "kim@example.com", "Kim Park", "apple"},
        {"family name only", {"000888.bb", QString("solo@example.com"), {}, QString("  Solo ")},
         "solo@example.com", "Solo", "apple"},
        {"address of an e-mail account: linked", {"000999.cc", QString("LEE@example.com"), QString("X"), {}},
         "lee@example.com", "Lee", "email"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case signs in from a logged-out state.
        s.logOut();
        const auto failure = s.signInWithApple(c.credential);
        ASSERT_FALSE(failure) << failure->description().toStdString();
        EXPECT_TRUE(s.isLoggedIn());
        EXPECT_EQ(s.user().email, c.email);
        const AccountRef account = s.findAccountByEmail(c.email);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->name, c.accountName);
        EXPECT_EQ(account->provider, c.provider);
        // The identifier is stored on the account, so a lookup by the identifier alone returns the
        // same account.
        EXPECT_EQ(account->appleUserID, c.credential.user);
        EXPECT_EQ(s.findAccountByAppleUserID(c.credential.user), account);
    }
    EXPECT_EQ(emailAccount->username, "lee") << "linking changes nothing else";
    EXPECT_EQ(emailAccount->passwordHash, "hash");
    EXPECT_TRUE(requests("POST", "/auth/v1/token").isEmpty()) << "Apple sign-in makes no backend call";

    // Linked for good: the next start finds it by the identifier alone.
    start();
    // From here the test uses the state built by the fresh start, which reads the saved accounts
    // rather than the ones in memory.
    state->logOut();
    ASSERT_FALSE(state->signInWithApple(AppleIDCredential{"000999.cc", {}, {}, {}}));
    EXPECT_EQ(state->user().email, "lee@example.com");
}

TEST_F(AuthProvidersTest, AppleSaveFailuresArePassedOnAndNobodyIsSignedIn)
{
    AppState &s = start();
    s.createLocalAccount("lee@example.com");
    // With saves broken, the text of each failure includes "disk is full".
    breakAccountSaves();
    // One credential would create a new account; the other would link to Lee's account through its
    // address.
    const AppleIDCredential cases[] = {{"001.new", {}, {}, {}}, {"001.link", QString("lee@example.com"), {}, {}}};
    for (const AppleIDCredential &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        const auto failure = s.signInWithApple(c);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->source, AuthFailure::Source::Store);
        EXPECT_TRUE(failure->description().contains("disk is full")) << failure->description().toStdString();
        EXPECT_FALSE(s.isLoggedIn());
    }
}

TEST_F(AuthProvidersTest, AppleThroughTheSystemProvider)
{
    AppState &s = start();
    // This desktop has no Apple ID: a failure with its text, not a silent cancel.
    AuthTask *task = finished(s.signInWithApple(&screen));
    EXPECT_EQ(task->errorText(), "Sign in with Apple is not available on this system");
    EXPECT_FALSE(task->isCancelled());
    EXPECT_FALSE(s.isLoggedIn());

    // The scripted provider answers on the next event-loop turn, and finished() waits for that
    // answer.
    AppleIDProvider::setCurrent(std::make_unique<ScriptedAppleIDProvider>(
        AppleIDCredential{"001.kim", QString("kim@example.com"), QString("Kim"), {}}));
    task = finished(s.signInWithApple(&screen));
    EXPECT_TRUE(task->result()) << task->errorText().toStdString();
    EXPECT_EQ(s.user().email, "kim@example.com");
}

// ---- Google ----

TEST_F(AuthProvidersTest, GoogleCreatesAnAccountWithTheNameAsReceived)
{
    AppState &s = startWithGoogle();
    // A name is stored exactly as received, including spaces and the tab. A missing name falls
    // back to "Listener".
    const std::pair<std::optional<QString>, QString> cases[] = {{QString("  Ann\tB "), "  Ann\tB "},
                                                               {std::nullopt, "Listener"}};
    int n = 0;
    for (const auto &[given, stored] : cases) {
        // Counting gives each case a new address (g1, g2, ...). Google is sent the upper-case
        // form, and the lookup uses the lower-case form.
        const QString email = QStringLiteral("g%1@example.com").arg(++n);
        SCOPED_TRACE(email.toStdString());
        s.logOut();
        googleWillSignIn(email.toUpper(), given);
        AuthTask *task = googleSignIn();
        ASSERT_TRUE(task->result()) << task->errorText().toStdString();
        EXPECT_TRUE(s.isLoggedIn());
        // An access token shows that the backend exchange gave a session.
        EXPECT_TRUE(service.hasAccessToken());
        const AccountRef account = s.findAccountByEmail(email);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->name, stored);
        EXPECT_EQ(account->provider, "google");
        EXPECT_TRUE(account->passwordHash.isEmpty());
        // Once the backend said it holds no profile for the address.
        EXPECT_TRUE(waitUntil([&] { return s.needsProfileSetup(); }));
    }
}

// A listener whose backend profile has a username, new to this device: profile set-up (whose
// answers would replace that profile) is never shown, not even while the row is being read.
TEST_F(AuthProvidersTest, GoogleShowsNoProfileSetUpBeforeTheProfileIsRead)
{
    AppState &s = startWithGoogle();
    // The stored profile already has a username, and reads of users are delayed 200 ms, so the
    // sign-in finishes before the row arrives.
    backend.putRow("users", QJsonObject{{"email", "ada@example.com"}, {"name", "Ada L"}, {"username", "ada"}});
    backend.setDelay("/rest/v1/users", 200);
    bool setUpShown = false;
    // Records whether set-up was reported as needed at any change, including while the row was
    // still loading.
    QObject::connect(&s, &AppState::needsProfileSetupChanged, &s, [&] { setUpShown |= s.needsProfileSetup(); });
    googleWillSignIn("ada@example.com", QString("Ada"));
    ASSERT_TRUE(googleSignIn()->result());
    EXPECT_FALSE(s.needsProfileSetup());
    ASSERT_TRUE(waitUntil([&] { return s.user().username == "ada"; }));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(setUpShown);
    // The backend's row keeps its username, so nothing overwrote the profile.
    EXPECT_EQ(backend.row("users", "ada@example.com")->value("username"), "ada");
}

TEST_F(AuthProvidersTest, GoogleSignsIntoTheEmailAccountOfTheSameAddress)
{
    AppState &s = startWithGoogle();
    // With the backend unreachable, sign-up makes an account only on this device. install() below
    // brings the backend back.
    setBackendBase(unreachableBase());
    ASSERT_TRUE(finished(s.signUp("Ann", kAnn, kPassword, &screen))->result());
    s.logOut();
    backend.install();

    googleWillSignIn(kAnn, QString("Google Ann"));
    ASSERT_TRUE(googleSignIn()->result());
    const AccountRef account = s.findAccountByEmail(kAnn);
    // Google's name "Google Ann" replaces neither the account name nor the provider.
    EXPECT_EQ(account->provider, "email");
    EXPECT_EQ(account->name, "Ann");
    EXPECT_EQ(s.user().name, "Ann");

    // Its password still opens it on this device.
    s.logOut();
    setBackendBase(unreachableBase());
    EXPECT_TRUE(finished(s.logIn(kAnn, kPassword, &screen))->result());
}

// The sign-in goes on on this device and says so; "Try again" sends the same exchange and,
// once the backend takes it, makes the session and starts the pull.
TEST_F(AuthProvidersTest, GoogleGoesOnWithoutABackendSessionWhenTheExchangeFailsAndSaysSo)
{
    AppState &s = startWithGoogle();
    // The backend does not know this token, so the exchange fails with "Bad ID token", yet the
    // sign-in still succeeds.
    const QString token = googleWillSignIn(kAnn, QString("Ann"), false);
    ASSERT_TRUE(googleSignIn()->result());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_TRUE(logs.lines.contains("[FirebaseService] Google IdP exchange failed: Bad ID token"));
    EXPECT_TRUE(s.isAccountOnDeviceOnly());

    // The backend answers the exchange with an outage, then with a 200 carrying no session.
    const QString exchange = "/auth/v1/token";
    // Now the backend would accept the token, but the route overrides below answer first.
    backend.addGoogleIdToken(token, kAnn);
    // An outage and a 200 with no session both give the same connection message and leave the
    // account on this device only.
    for (const FakeResponse &answer : {FakeHttpServer::json("Service Unavailable", 503),
                                       FakeHttpServer::json(R"({"user":{"id":"u1"}})")}) {
        backend.http().route("POST", exchange, answer);
        AuthTask *task = finished(s.retrySignUp(&screen));
        EXPECT_EQ(task->errorText(), "Couldn't reach the server. Check your connection and try again.");
        EXPECT_TRUE(s.isAccountOnDeviceOnly());
        EXPECT_TRUE(s.isLoggedIn());
    }

    // Removing the overrides lets the backend take the exchange. The row with a username lets the
    // test check that the pull ran.
    backend.clearOverrides();
    backend.putRow("users", QJsonObject{{"email", kAnn}, {"name", "Ann"}, {"username", "ann"}});
    AuthTask *task = finished(s.retrySignUp(&screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    EXPECT_FALSE(s.isAccountOnDeviceOnly());
    EXPECT_TRUE(service.hasAccessToken());
    ASSERT_TRUE(settled());
    EXPECT_EQ(s.user().username, "ann") << "the pull ran under the new session";
}

TEST_F(AuthProvidersTest, GoogleFailuresArePassedOnUnchanged)
{
    AppState &s = startWithGoogle();

    // Cancelled: a failure the screen shows nothing for.
    AuthTask *task = s.signInWithGoogle(&screen);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    // Cancelling through GoogleOAuth while the browser is open ends the task as cancelled.
    google->cancelSignIn();
    finished(task);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_EQ(task->errorText(), "Sign-in was cancelled");

    // Google's own error in the redirect.
    opened.clear();
    task = s.signInWithGoogle(&screen);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    // The error item takes the place of the code in the callback.
    WebAuthSession::deliverCallback(callbackFor(opened.last(), "error=temporarily_unavailable"));
    finished(task);
    EXPECT_FALSE(task->isCancelled());
    EXPECT_EQ(task->errorText(), "Google sign-in failed: Google reported an error");

    // The account cannot be stored.
    googleWillSignIn(kAnn, QString("Ann"));
    // Saves break only after the redirect cases, so only this sign-in meets the store failure.
    breakAccountSaves();
    task = googleSignIn();
    ASSERT_TRUE(task->failure());
    EXPECT_EQ(task->failure()->source, AuthFailure::Source::Store);
    EXPECT_FALSE(s.isLoggedIn());
}

TEST_F(AuthProvidersTest, AGoogleSignInOvertakenByAnotherSignInIsDropped)
{
    AppState &s = startWithGoogle();
    googleWillSignIn(kAnn, QString("Ann"));
    // The token exchange is held for 150 ms, so the Apple sign-in below completes while Ann's
    // exchange is still pending.
    backend.setDelay("/auth/v1/token", 150);
    AuthTask *ann = s.signInWithGoogle(&screen);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    ASSERT_TRUE(WebAuthSession::deliverCallback(callbackFor(opened.last())));
    // Waits until the exchange has actually been sent.
    ASSERT_TRUE(waitUntil([&] { return requests("POST", "/auth/v1/token").size() == 1; }));

    ASSERT_FALSE(s.signInWithApple(AppleIDCredential{"001.bob", QString("bob@example.com"), {}, {}}));
    // The late session raises this generation, which marks when it has arrived.
    const quint64 session = service.sessionGeneration();
    finished(ann);
    // The backend's late session arrives and is let go.
    ASSERT_TRUE(waitUntil([&] { return service.sessionGeneration() > session; }));
    // Lets any handling of the late session run before the checks.
    QTest::qWait(50);

    EXPECT_TRUE(ann->isDropped());
    EXPECT_EQ(s.user().email, "bob@example.com");
    // The dropped sign-in created no account for Ann.
    EXPECT_FALSE(s.findAccountByEmail(kAnn));
    EXPECT_FALSE(service.hasAccessToken()) << "the late session is let go";
}

TEST_F(AuthProvidersTest, AnyOtherSignInOrLogOutEndsTheGoogleWait)
{
    AppState &s = startWithGoogle();
    // A confirmed user lets the e-mail log-in case succeed.
    backend.addConfirmedUser(kAnn, kPassword);
    struct Case {
        const char *name;
        std::function<void()> overtake;
        bool cancelled;   // else dropped
    };
    const Case cases[] = {
        {"e-mail log-in", [&] { s.logIn(kAnn, kPassword, &screen); }, false},
        {"log-out", [&] { s.logOut(); }, false},
        {"another Google sign-in", [&] { s.signInWithGoogle(&screen); }, false},
        {"cancel", [&] { s.cancelGoogleSignIn(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.logOut();
        opened.clear();
        AuthTask *task = s.signInWithGoogle(&screen);
        // The spy is attached before anything can finish, so the single report is counted.
        QSignalSpy reports(task, &AuthTask::finished);
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        // QPointer becomes null if the session is deleted when its wait ends, which the check
        // below accepts.
        const QPointer<WebAuthSession> waiting = google->activeSession();
        ASSERT_TRUE(waiting);

        c.overtake();
        ASSERT_TRUE(waitUntil([&] { return reports.count() == 1; }));
        EXPECT_EQ(task->isCancelled(), c.cancelled);
        EXPECT_EQ(task->isDropped(), !c.cancelled);
        EXPECT_TRUE(!waiting || !waiting->isWaiting()) << "the browser round trip is over";
        // Waits briefly to catch any second report.
        QTest::qWait(30);
        EXPECT_EQ(reports.count(), 1) << "reports once";
    }
}
