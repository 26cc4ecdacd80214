/*
 * Tests the email flows of AppState (log-in, sign-up, password reset, the confirmation check and
 * log-out) against a fake HTTP backend, including a backend that is unreachable, unconfigured, or
 * answers with something that is not a verdict on the credentials. Each test starts the state
 * through the fixture, arranges the fake backend with users, rows, routes or delays, then calls
 * one AppState flow with a screen object as the task's owner and waits on the returned AuthTask
 * through finished(). Results are read back from the task's result or error text, AppState's
 * session, the local account store, the settings store, the backend's recorded requests and rows,
 * and the auth-failure log lines. Routes added later on the fake server override earlier ones, so
 * case tables that add routes depend on running in their written order.
 */
#include "StateBackendFixture.h"

#include "platform/appleid/AppleIDProvider.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The trimmed, lowercase form of the address. Tests that type it padded or in mixed case expect
// the stored account, the session and the backend row to end up under exactly this value.
const QString kAnn = "ann@example.com";
// Thirteen characters, so it passes the eight-character minimum that sign-up enforces.
const QString kPassword = "correct horse";

// Adds two helpers to the backend fixture: one makes a local-only account, the other reads the
// session that AppState persisted.
class AuthEmailTest : public StateBackendTest {
protected:
    // A listener made on this device while the backend could not be reached.
    AccountRef offlineAccount(const QString &email, const QString &password)
    {
        // The current base is saved first so that the sign-up below reaches no backend and falls
        // back to an account on this device with a local password hash. The base is then restored,
        // so the caller's arrangement starts from the configured backend.
        const QString base = FirebaseService::supabaseURL();
        setBackendBase(unreachableBase());
        // A device-only sign-up still ends in success, so a failed result here means the local
        // fallback broke, and the task's text is printed.
        AuthTask *task = finished(state->signUp("Ann", email, password, &screen));
        EXPECT_TRUE(task->result()) << task->errorText().toStdString();
        // Log-out keeps the account in the store, so callers start signed out but with the local
        // password still able to judge a log-in offline.
        state->logOut();
        setBackendBase(base);
        // The lookup is local only. Callers use the returned reference to snapshot the record, or
        // just to make sure it exists.
        return state->findAccountByEmail(email);
    }

    // Returns the address stored under the session key, or nullopt after log-out.
    std::optional<QString> storedSession() const
    {
        // Pending state is flushed first so the read sees the latest log-in or log-out rather than
        // a value still waiting to be written.
        state->flushPending();
        return SettingsStore::shared().stringValue(AppState::kSessionKey);
    }
};

} // namespace

// Pins the exact user-facing text for each AuthError. Later tests compare error texts against
// these same strings, so changing one here means changing them there too.
TEST(AuthErrorTexts, InDeclarationOrder)
{
    const std::pair<AuthError, const char *> cases[] = {
        {AuthError::invalidEmail, "That doesn't look like a valid email address"},
        {AuthError::weakPassword, "Password must be at least 8 characters"},
        {AuthError::emailTaken, "An account with this email already exists"},
        {AuthError::invalidCredentials, "Wrong email or password"},
        {AuthError::invalidUsername, "Usernames are 3\u201324 characters: lowercase letters, numbers, dots, underscores"},
        {AuthError::usernameTaken, "That username is taken"},
        {AuthError::storeUnavailable, "The account database is unavailable"},
        {AuthError::serverUnreachable, "Couldn't reach the server. Check your connection and try again."},
    };
    // EXPECT_EQ keeps going after a mismatch, so every wrong description is reported, not just the
    // first.
    for (const auto &[error, text] : cases)
        EXPECT_EQ(AuthFailure::of(error).description(), QString::fromUtf8(text));
}

// A confirmed backend user with a users row: log-in must fill the profile and streak from that row
// and persist the session under the normalized address.
TEST_F(AuthEmailTest, LogInThroughTheBackendTakesTheListenersRows)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    backend.putRow("users", QJsonObject{{"email", kAnn}, {"name", "Ann"}, {"username", "ann"}, {"bio", "b"},
                                        {"streak", 3}, {"last_listened", 0}, {"avatar_url", ""}});
    // Counts emissions across the whole log-in, to prove the listener never passes through a
    // "needs profile setup" state.
    QSignalSpy profileSetup(&s, &AppState::needsProfileSetupChanged);

    // Leading spaces, a trailing newline and mixed case must all be reduced to the kAnn form
    // before the backend is asked. Otherwise the confirmed user would not match and the stored
    // session would differ.
    AuthTask *task = finished(s.logIn("  ANN@Example.com\n", kPassword, &screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    EXPECT_TRUE(task->errorText().isEmpty());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_EQ(s.user().username, "ann");
    EXPECT_EQ(s.listeningStreak(), 3);
    // Zero emissions means username "ann" and streak 3 were applied before the session counted as
    // signed in.
    EXPECT_EQ(profileSetup.count(), 0) << "the row was read before the sign-in ended";
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_EQ(storedSession(), kAnn);
    const AccountRef account = s.findAccountByEmail(kAnn);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->provider, "email");
    // An account created from a backend sign-in has an empty hash. A later offline log-in for it
    // therefore has nothing to compare against and cannot pass locally.
    EXPECT_TRUE(account->passwordHash.isEmpty()) << "a backend-only listener gets no local password";
    // A successful backend sign-in logs no auth failure line.
    EXPECT_TRUE(authFailureLines().isEmpty());
}

// Each case has a local account with kPassword, then the backend refuses or fails. The right
// password must still open the account on the device, with no backend session, and the wrong one
// must be refused.
TEST_F(AuthEmailTest, LogInFallsBackToTheLocalPasswordWheneverTheBackendSaysNo)
{
    AppState &s = start();
    struct Case {
        QString email;
        std::function<void()> arrange;
        // With nullptr only the count of failure lines is checked, because the unreachable case
        // logs whatever text the transport produced.
        const char *logged; // nullptr: the transport's own text
    };
    const Case cases[] = {
        {"down@example.com", [&] { setBackendBase(unreachableBase()); }, nullptr},
        {"unset@example.com", [&] { setBackendBase(""); }, "Backend not configured"},
        {"refused@example.com", [&] { backend.addConfirmedUser("refused@example.com", "the backend's own"); },
         "Incorrect email or password"},
        {"unconfirmed@example.com", [&] {
             // In confirm mode the backend answers sign-up without a session, so this address
             // stays unconfirmed at the backend.
             backend.setConfirmEmailMode(true);
             bool done = false;
             // The sign-up goes through the service directly, not AppState, so the local account
             // keeps its own hash while the backend holds the address unconfirmed. The callback
             // flips done once the request completes.
             service.signUp("unconfirmed@example.com", kPassword, &screen, [&](const auto &) { done = true; });
             ASSERT_TRUE(waitUntil([&] { return done; }));
             // Dropping the service's session here means the later log-in cannot reuse it.
             service.signOut();
         }, "Please confirm your email address first"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        // The local account is made before the case is arranged. For "refused" this means the
        // backend and the device hold different passwords for the same address.
        offlineAccount(c.email, kPassword);
        backend.install();
        c.arrange();
        // Clearing the log drops the failure line that offlineAccount's own sign-up wrote, so the
        // count below covers this log-in alone.
        logs.lines.clear();

        AuthTask *task = finished(s.logIn(c.email, kPassword, &screen));
        EXPECT_TRUE(task->result()) << task->errorText().toStdString();
        EXPECT_TRUE(s.isLoggedIn());
        // No access token: the success came from the local hash, not from a backend session.
        EXPECT_FALSE(service.hasAccessToken());
        // The backend's refusal or outage is still logged exactly once, even though the log-in as
        // a whole succeeded.
        ASSERT_EQ(authFailureLines().size(), 1);
        if (c.logged)
            EXPECT_EQ(authFailureLines().first(), QString("[AppState] Auth failed: ") + c.logged);
        s.logOut();

        // The local fallback compares against the stored hash, so a wrong password gets the
        // invalid-credentials text, not an outage text.
        task = finished(s.logIn(c.email, "wrong password", &screen));
        EXPECT_EQ(task->errorText(), "Wrong email or password");
        EXPECT_FALSE(s.isLoggedIn());
    }
}

// With no local hash, only a well-formed refusal from the backend may say "Wrong email or
// password". Every other answer is shown as the server being unreachable, so nobody is told their
// password is wrong on the basis of noise.
TEST_F(AuthEmailTest, LogInWithoutALocalPasswordTellsAnUnreachableBackendFromARefusal)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    const QString unreachable = "Couldn't reach the server. Check your connection and try again.";
    // Routes added later take precedence over the backend's own.
    auto tokenAnswer = [&](const FakeResponse &answer) { backend.http().route("POST", "/auth/v1/token", answer); };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString password;
        QString text;
    };
    const Case cases[] = {
        {"no answer", [&] { setBackendBase(unreachableBase()); }, kPassword, unreachable},
        {"not configured", [&] { setBackendBase(""); }, kPassword, unreachable},
        // The backend's own refusal, as a route of its own: the routes of earlier cases stay.
        {"refused", [&] {
             // A JSON body with error_code invalid_credentials and status 400 is the one shape
             // counted as the backend's refusal.
             tokenAnswer(FakeHttpServer::json(
                 R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})", 400));
         }, "not the password", "Wrong email or password"},
        {"unconfirmed address", [&] {
             // email_not_confirmed with the right password is also shown as wrong credentials. The
             // user gets the same text as for a wrong password.
             tokenAnswer(FakeHttpServer::json(R"({"error_code":"email_not_confirmed","msg":"Email not confirmed"})", 400));
         }, kPassword, "Wrong email or password"},
        // Answers that are not the backend's word on the credentials decide nothing.
        {"server error", [&] { tokenAnswer(FakeHttpServer::json(R"({"message":"upstream down"})", 503)); }, kPassword,
         unreachable},
        {"rate limit", [&] {
             // Several outage cases use a password that would be wrong, which shows the outage
             // text wins over any guess about the credentials.
             tokenAnswer(FakeHttpServer::json(
                 R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})", 429));
         }, "not the password", unreachable},
        {"captive portal", [&] { tokenAnswer(FakeHttpServer::text("<html><body>Sign in to the network</body></html>")); },
         "not the password", unreachable},
        {"not JSON, refusal status", [&] { tokenAnswer(FakeHttpServer::text("Bad Request", "text/plain", 400)); },
         "not the password", unreachable},
        {"empty, refusal status", [&] { tokenAnswer(FakeHttpServer::json("", 400)); }, "not the password", unreachable},
        {"empty, success status", [&] { tokenAnswer(FakeHttpServer::json("")); }, kPassword, unreachable},
        {"JSON without an error", [&] { tokenAnswer(FakeHttpServer::json(R"({"status":"busy"})", 400)); },
         "not the password", unreachable},
        {"refusal cut short", [&] {
             // The body would be a valid refusal, but truncate cuts it short. An unparsable
             // refusal decides nothing and reads as an outage.
             FakeResponse cut = FakeHttpServer::json(
                 R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})", 400);
             cut.truncate = true;
             tokenAnswer(cut);
         }, "not the password", unreachable},
        // A success that carries no session the client can use is no sign-in.
        {"token not text", [&] {
             // A numeric access_token, an empty one, a missing one, or a numeric user id each
             // leaves no usable session, so status 200 alone is not a sign-in.
             tokenAnswer(FakeHttpServer::json(R"({"access_token":0,"refresh_token":"r","user":{"id":"1"}})"));
         }, kPassword, unreachable},
        {"token empty", [&] {
             tokenAnswer(FakeHttpServer::json(R"({"access_token":"","refresh_token":"r","user":{"id":"1"}})"));
         }, kPassword, unreachable},
        {"no token", [&] { tokenAnswer(FakeHttpServer::json(R"({"refresh_token":"r","user":{"id":"1"}})")); },
         kPassword, unreachable},
        {"no user id", [&] { tokenAnswer(FakeHttpServer::json(R"({"access_token":"a","user":{"id":1}})")); },
         kPassword, unreachable},
        {"session cut short", [&] {
             FakeResponse cut = FakeHttpServer::json(R"({"access_token":"a","refresh_token":"r","user":{"id":"1"}})");
             cut.truncate = true;
             tokenAnswer(cut);
         }, kPassword, unreachable},
    };
    // The same again once the device keeps its copy of the backend's account: that copy holds
    // no password, so it can no more judge one than an address the device does not know.
    for (const bool copyHere : {false, true}) {
        SCOPED_TRACE(copyHere ? "a copy of the account on this device" : "nothing on this device");
        // Created once, before the second pass. Every case in that pass runs with a password-less
        // copy of the account on the device.
        if (copyHere)
            ASSERT_TRUE(s.createLocalAccount(kAnn));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Each case restores the fake backend's base, because the first two cases replace it.
            setBackendBase(backend.baseUrl());
            backend.install();
            c.arrange();
            logs.lines.clear();
            AuthTask *task = finished(s.logIn(kAnn, c.password, &screen));
            EXPECT_EQ(task->errorText(), c.text);
            EXPECT_FALSE(s.isLoggedIn());
            // Each attempt logs one failure line, whether it was refused or hit an outage.
            EXPECT_EQ(authFailureLines().size(), 1);
        }
    }

    // An account on this device decides offline: its own password is the refusal.
    offlineAccount("local@example.com", kPassword);
    setBackendBase(unreachableBase());
    EXPECT_EQ(finished(s.logIn("local@example.com", "not the password", &screen))->errorText(), "Wrong email or password");
}

TEST_F(AuthEmailTest, LogInNeverChecksTheAddressAndAccountsWithoutPasswordNeverPassLocally)
{
    AppState &s = start();
    // The account gets provider "google" and no password hash, so an empty password has nothing it
    // could match.
    s.createLocalAccount("google@example.com")->provider = "google";
    const std::pair<QString, QString> cases[] = {{"google@example.com", ""}, {"not-an-address", kPassword}};
    for (const auto &[email, password] : cases) {
        SCOPED_TRACE(email.toStdString());
        backend.http().clearRequests();
        AuthTask *task = finished(s.logIn(email, password, &screen));
        // Both cases fail with invalidCredentials, never invalidEmail: log-in does not validate
        // the address format.
        EXPECT_EQ(task->failure()->error, AuthError::invalidCredentials);
        EXPECT_FALSE(s.isLoggedIn());
        // Requests are cleared per case, so the count shows exactly one token request even for a
        // string that is not an address.
        ASSERT_EQ(requests("POST", "/auth/v1/token").size(), 1) << "the backend is asked first";
        // The address goes into the request body unchanged.
        EXPECT_EQ(bodyObject(requests("POST", "/auth/v1/token").first()).value("email"), email);
    }
}

// Sign-up validates the address before the password and sends nothing when either check fails.
TEST_F(AuthEmailTest, SignUpChecksTheAddressThenThePasswordBeforeAnyRequest)
{
    AppState &s = start();
    struct Case {
        const char *email;
        const char *password;
        AuthError error;
    };
    // The first case has both a bad address and a short password. Getting invalidEmail proves the
    // address is checked first. "a@b" fails for lacking a dotted domain part.
    const Case cases[] = {
        {"no-at-sign", "short", AuthError::invalidEmail},
        {"a@b", "long enough", AuthError::invalidEmail},
        {"a@b.co", "seven!!", AuthError::weakPassword},
        {"a@b.co", "\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5", AuthError::weakPassword},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        AuthTask *task = finished(s.signUp("Ann", c.email, QString::fromUtf8(c.password), &screen));
        ASSERT_TRUE(task->failure());
        EXPECT_TRUE(task->failure()->is(c.error)) << task->errorText().toStdString();
    }
    // Not one request reached the backend for any case.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(AuthEmailTest, SignUpWithASessionSignsInAndWritesTheFirstRow)
{
    AppState &s = start();
    // A blank name becomes "Listener", and the padded, mixed-case address becomes kAnn.
    AuthTask *task = finished(s.signUp("   ", " Ann@Example.COM", kPassword, &screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    // The backend's users row is checked only after settled() returns.
    ASSERT_TRUE(settled());

    EXPECT_TRUE(s.isLoggedIn());
    // The first row has an empty username, so profile setup is still needed after signing in.
    EXPECT_TRUE(s.needsProfileSetup());
    EXPECT_EQ(s.user().name, "Listener");
    EXPECT_TRUE(backend.passwordIs(kAnn, kPassword));
    EXPECT_EQ(*backend.row("users", kAnn), (QJsonObject{{"email", kAnn}, {"name", "Listener"}, {"username", ""},
                                                         {"bio", ""}, {"streak", 0}, {"last_listened", 0},
                                                         {"avatar_url", ""}}));
    const AccountRef account = s.findAccountByEmail(kAnn);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->provider, "email");
    // The local account keeps a salted hash of the sign-up password, which is what lets it pass a
    // later offline log-in.
    EXPECT_EQ(account->passwordHash, Account::hashPassword(kPassword, account->salt));
}

TEST_F(AuthEmailTest, SignUpWaitsForTheConfirmedAddress)
{
    AppState &s = start();
    backend.setConfirmEmailMode(true);
    // The name is trimmed to "Ann" and the address lowercased. Both show up in the pending record.
    AuthTask *task = finished(s.signUp(" Ann ", "ANN@example.com", kPassword, &screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    EXPECT_FALSE(s.isLoggedIn());
    ASSERT_TRUE(s.pendingVerification());
    // The pending record keeps the password so that checkVerification can sign in once the address
    // is confirmed.
    EXPECT_EQ(*s.pendingVerification(), (PendingSignup{"Ann", kAnn, kPassword}));
    EXPECT_TRUE(s.findAccountByEmail(kAnn));
    // Exactly one signup mail, to the normalized address.
    EXPECT_EQ(backend.mails(), (QList<FakeBackend::Mail>{{"signup", kAnn}}));

    // Before confirmation the check gives neither a result nor a failure. "Not yet" is not an
    // error.
    task = finished(s.checkVerification(&screen));
    EXPECT_FALSE(task->result());
    EXPECT_FALSE(task->failure());
    EXPECT_TRUE(s.pendingVerification());
    EXPECT_FALSE(s.isLoggedIn());

    backend.confirmEmail(kAnn);
    task = finished(s.checkVerification(&screen));
    EXPECT_TRUE(task->result());
    EXPECT_FALSE(s.pendingVerification());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_TRUE(service.hasAccessToken());

    s.logOut();
    // After log-out nothing is pending, so the check returns no result.
    EXPECT_FALSE(finished(s.checkVerification(&screen))->result()) << "nothing pending";
}

// Anybody can type an address: until it is confirmed, the account this device holds for it
// keeps its owner's password and name.
TEST_F(AuthEmailTest, AnUnconfirmedSignUpLeavesTheDevicesAccountAlone)
{
    AppState &s = start();
    // The owner's account is made offline, so the device holds the owner's hash and name before
    // anyone else types this address.
    const AccountRef owner = offlineAccount(kAnn, kPassword);
    ASSERT_TRUE(owner);
    // A value copy, so later comparisons are not affected by edits made through the shared
    // reference.
    const Account before = *owner;

    backend.setConfirmEmailMode(true);
    AuthTask *task = finished(s.signUp("Mallory", kAnn, "stranger pass", &screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    ASSERT_TRUE(s.pendingVerification());
    // Neither the in-memory account nor the one reopened from the database file at dbPath was
    // touched by the unconfirmed sign-up.
    EXPECT_TRUE(s.findAccountByEmail(kAnn)->sameValues(before));
    const auto stored = AccountStore::open(dbPath);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->fetchByEmail(kAnn)->sameValues(before));

    // Offline, the owner's password still opens the account and the stranger's does not.
    setBackendBase(unreachableBase());
    // Offline, the device judges by the owner's hash, so the owner gets in and the stranger's
    // password is refused.
    EXPECT_TRUE(finished(s.logIn(kAnn, kPassword, &screen))->result());
    s.logOut();
    EXPECT_EQ(finished(s.logIn(kAnn, "stranger pass", &screen))->errorText(), "Wrong email or password");
    setBackendBase(backend.baseUrl());

    // Confirmed: the sign-up's password and name are the account's now.
    backend.confirmEmail(kAnn);
    // Once confirmed, the pending sign-up's name and password replace the device's, while joinedAt
    // keeps the original account's value.
    ASSERT_TRUE(finished(s.checkVerification(&screen))->result());
    const AccountRef account = s.findAccountByEmail(kAnn);
    EXPECT_EQ(account->name, "Mallory");
    EXPECT_EQ(account->passwordHash, Account::hashPassword("stranger pass", account->salt));
    EXPECT_EQ(account->joinedAt, before.joinedAt);
}

TEST_F(AuthEmailTest, AConfirmationCheckForAnAbandonedSignUpSignsNobodyIn)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    s.setPendingVerification(PendingSignup{"Ann", kAnn, kPassword});
    // The 150 ms delay keeps the token request in flight while the pending sign-up is cleared
    // below.
    backend.setDelay("/auth/v1/token", 150);
    AuthTask *task = s.checkVerification(&screen);
    // Clearing the pending sign-up while the check is in flight must make its late success sign
    // nobody in, even though the credentials are valid at the backend.
    s.setPendingVerification(std::nullopt); // "use another address"
    finished(task);
    EXPECT_FALSE(task->result());
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_FALSE(service.hasAccessToken());
}

TEST_F(AuthEmailTest, SignUpOnThisDeviceOnlyWhenTheBackendCannotBeReached)
{
    AppState &s = start();
    const std::pair<const char *, QString> cases[] = {{"unreachable", unreachableBase()}, {"not configured", ""}};
    int n = 0;
    for (const auto &[name, base] : cases) {
        SCOPED_TRACE(name);
        setBackendBase(base);
        logs.lines.clear();
        // A distinct address per case, so the second case is not refused by the account the first
        // one made.
        const QString email = QStringLiteral("offline%1@example.com").arg(++n);
        AuthTask *task = finished(s.signUp("Ann", email, kPassword, &screen));
        EXPECT_TRUE(task->result()) << task->errorText().toStdString();
        EXPECT_TRUE(s.isLoggedIn());
        EXPECT_EQ(s.user().email, email);
        // The outage that caused the device-only sign-up is logged once.
        EXPECT_EQ(authFailureLines().size(), 1);
        s.logOut();

        // The address is now taken on this device.
        task = finished(s.signUp("Ann", email, kPassword, &screen));
        // The backend is still unreachable, so the repeated sign-up is refused by the local
        // account alone, with the emailTaken text.
        EXPECT_EQ(task->errorText(), "An account with this email already exists");
        EXPECT_FALSE(s.isLoggedIn());
    }
}

TEST_F(AuthEmailTest, SignUpRefusedByTheBackendSignsNobodyIn)
{
    AppState &s = start();
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString shown;
    };
    const Case cases[] = {
        {"user_already_exists", [&] { backend.setAlreadyRegisteredCode("user_already_exists"); },
         "An account with this email already exists"},
        {"email_exists", [&] { backend.setAlreadyRegisteredCode("email_exists"); },
         "An account with this email already exists"},
        {"sign-ups closed", [&] {
             // This route overrides the sign-up endpoint for the third case only. signup_disabled
             // has no mapping of its own and shows the generic text.
             backend.http().route("POST", "/auth/v1/signup", FakeHttpServer::json(
                 R"({"code":422,"error_code":"signup_disabled","msg":"Signups not allowed for this instance"})", 422));
         }, "Authentication failed"},   // the backend's wording is for the log only
    };
    // Registering the address first is what makes the backend refuse the first two cases.
    backend.addConfirmedUser(kAnn, "registered elsewhere");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(); // routes added later take precedence
        logs.lines.clear();
        AuthTask *task = finished(s.signUp("Ann", kAnn, kPassword, &screen));
        EXPECT_EQ(task->errorText(), c.shown);
        EXPECT_FALSE(s.isLoggedIn());
        // A refused sign-up leaves no account on the device.
        EXPECT_FALSE(s.findAccountByEmail(kAnn)) << "no account on this device";
        EXPECT_EQ(authFailureLines().size(), 1);
    }
}

TEST_F(AuthEmailTest, SignUpKeepsWhatTheDeviceKnewOfTheAccount)
{
    AppState &s = start();
    const QDateTime joined = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    auto existing = std::make_shared<Account>(kAnn, "Ann A", "ann", "hello", "", "", QString("001.apple"),
                                              "apple", joined);
    existing->avatarURL = "https://cdn.example.com/ann.jpg";
    s.accountStore()->insert(existing);
    // The test requires save() to return a false value, so the existing account is in the database
    // before sign-up reads it.
    ASSERT_FALSE(s.accountStore()->save());

    AuthTask *task = finished(s.signUp("Annie", kAnn, kPassword, &screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    ASSERT_TRUE(settled());

    // Starting again reloads from storage, so the assertions check what was persisted, not
    // in-memory state.
    start(); // as the next start reads it back
    const AccountRef account = state->findAccountByEmail(kAnn);
    ASSERT_TRUE(account);
    // The sign-up's name and password replace the stored ones. Username, bio, avatar, credential
    // id, provider and join date are kept.
    EXPECT_EQ(account->name, "Annie");
    EXPECT_EQ(account->username, "ann");
    EXPECT_EQ(account->bio, "hello");
    EXPECT_EQ(account->avatarURL, "https://cdn.example.com/ann.jpg");
    EXPECT_EQ(account->appleUserID, "001.apple");
    EXPECT_EQ(account->provider, "apple");
    EXPECT_EQ(account->joinedAt, joined);
    EXPECT_EQ(account->passwordHash, Account::hashPassword(kPassword, account->salt));
    // The kept username means no profile setup is asked for, and the same username is written to
    // the backend row.
    EXPECT_FALSE(state->needsProfileSetup());
    EXPECT_EQ(backend.row("users", kAnn)->value("username"), "ann");
}

TEST_F(AuthEmailTest, PasswordResetAsksOnlyForAValidAddressAndSaysNothing)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    // The address is trimmed and lowercased before the recovery mail is requested.
    EXPECT_TRUE(finished(s.requestPasswordReset(" Ann@example.com ", &screen))->result());
    EXPECT_EQ(backend.mails(), (QList<FakeBackend::Mail>{{"recovery", kAnn}}));

    backend.http().clearRequests();
    // An invalid address also reports success but sends nothing, so the caller cannot tell the two
    // apart.
    EXPECT_TRUE(finished(s.requestPasswordReset("not an address", &screen))->result());
    EXPECT_TRUE(backend.requests().isEmpty());

    // A refusal says nothing either (it would tell who has an account).
    backend.http().route("POST", "/auth/v1/recover",
                         FakeHttpServer::json(R"({"error_code":"user_not_found","msg":"User not found"})", 404));
    AuthTask *task = finished(s.requestPasswordReset(kAnn, &screen));
    // Even a user_not_found refusal reports success with no text, so the answer does not reveal
    // whether an account exists.
    EXPECT_TRUE(task->result());
    EXPECT_TRUE(task->errorText().isEmpty());
}

// Sign-up, the reset mail and the confirmation check meet the same outages as log-in: none
// of them may pass for an answer ("sent", "not verified yet", the backend's own text).
TEST_F(AuthEmailTest, SignUpResetAndConfirmationTellAnOutageAsOne)
{
    AppState &s = start();
    const QString unreachable = "Couldn't reach the server. Check your connection and try again.";
    // A complete session body cut short, so it cannot be parsed as one.
    FakeResponse cut = FakeHttpServer::json(R"({"access_token":"a","refresh_token":"r","user":{"id":"1"}})");
    cut.truncate = true;
    // A response with no answer at all. It is only used for the reset at the end.
    FakeResponse dropped;
    dropped.dropConnection = true;
    const std::pair<const char *, FakeResponse> outages[] = {
        {"server error", FakeHttpServer::json(R"({"message":"name resolution failed"})", 503)},
        {"rate limit", FakeHttpServer::json(
             R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"Email rate limit exceeded"})", 429)},
        {"captive portal", FakeHttpServer::text("<html><body>Sign in to the network</body></html>")},
        {"empty body", FakeHttpServer::json("")},
        {"cut short", cut},
    };
    backend.setConfirmEmailMode(true);
    // Bob's sign-up runs before any outage route exists, so a pending verification is in place for
    // the checks in the loop.
    ASSERT_TRUE(finished(s.signUp("Bob", "bob@example.com", kPassword, &screen))->result());
    ASSERT_TRUE(s.pendingVerification());
    for (const auto &[name, answer] : outages) {
        SCOPED_TRACE(name);
        // The same outage is routed to all three endpoints, overriding the previous iteration's
        // routes.
        for (const char *path : {"/auth/v1/signup", "/auth/v1/recover", "/auth/v1/token"})
            backend.http().route("POST", path, answer);

        AuthTask *task = finished(s.signUp("Ann", kAnn, kPassword, &screen));
        EXPECT_EQ(task->errorText(), unreachable);
        EXPECT_FALSE(s.isLoggedIn());
        // The outage gives no verdict, so no local account is made. The backend may already hold
        // the address.
        EXPECT_FALSE(s.findAccountByEmail(kAnn)) << "the backend may hold the account already";

        task = finished(s.requestPasswordReset(kAnn, &screen));
        EXPECT_EQ(task->errorText(), unreachable);

        // The pending record is set again each iteration, so the check always has something to
        // verify.
        s.setPendingVerification(PendingSignup{"Bob", "bob@example.com", kPassword});
        task = finished(s.checkVerification(&screen));
        // The outage must read as unreachable, not as "not verified yet", and the pending sign-up
        // survives it.
        EXPECT_FALSE(task->result());
        EXPECT_EQ(task->errorText(), unreachable);
        EXPECT_TRUE(s.pendingVerification()) << "the sign-up still waits";
    }

    // No answer at all: the reset is not announced as sent either.
    backend.http().route("POST", "/auth/v1/recover", dropped);
    // A dropped connection on the reset endpoint is also reported as unreachable rather than as
    // sent.
    EXPECT_EQ(finished(s.requestPasswordReset(kAnn, &screen))->errorText(), unreachable);
}

TEST_F(AuthEmailTest, LogOutForgetsBothSessionsAndKeepsEverythingElse)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    backend.putRow("users", QJsonObject{{"email", kAnn}, {"name", "Ann"}, {"username", "ann"}});
    // Signs in through the backend, so both the access and refresh tokens exist before log-out.
    logInThroughBackend(kAnn, kPassword);
    s.toggleLike(sampleSong("a"));
    ASSERT_TRUE(settled());
    // Snapshots the library after the like has been saved, so it can be compared after log-out and
    // after a restart.
    const QList<Playlist> playlists = s.playlists();
    QSignalSpy profileSetup(&s, &AppState::needsProfileSetupChanged);

    s.logOut();
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_TRUE(s.user().isEmpty());
    // Clearing the user on log-out must not emit needsProfileSetupChanged.
    EXPECT_EQ(profileSetup.count(), 0) << "never signed in without a username on the way out";
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_FALSE(service.hasRefreshToken());
    EXPECT_EQ(service.email(), std::nullopt);
    EXPECT_EQ(storedSession(), std::nullopt);
    // Log-out clears the session, tokens and stored address, but keeps the playlists and the local
    // account.
    EXPECT_EQ(s.playlists(), playlists);
    EXPECT_TRUE(s.findAccountByEmail(kAnn));

    // After a restart nobody is signed in, and the playlists are read back unchanged.
    start();
    EXPECT_FALSE(state->isLoggedIn());
    EXPECT_EQ(state->playlists(), playlists);
}

TEST_F(AuthEmailTest, WithoutAnAccountStoreEveryFlowFailsBeforeAnyRequest)
{
    // A directory at the database path makes the store fail to open, so accountStore() is null.
    QDir().mkpath(dbPath); // a folder where the database file should be
    AppState &s = start();
    ASSERT_EQ(s.accountStore(), nullptr);
    // All four asynchronous flows fail with the storeUnavailable text.
    const QList<AuthTask *> tasks = {s.logIn(kAnn, kPassword, &screen), s.signUp("Ann", kAnn, kPassword, &screen),
                                     s.signInWithGoogle(&screen), s.signInWithApple(&screen)};
    for (AuthTask *task : tasks) {
        finished(task);
        EXPECT_EQ(task->errorText(), "The account database is unavailable");
    }
    // The credential overload returns its failure at once rather than through a task.
    EXPECT_TRUE(s.signInWithApple(AppleIDCredential{"001.a", {}, {}, {}})->is(AuthError::storeUnavailable));
    // No flow sent a request once the store was missing.
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_FALSE(s.isLoggedIn());
}

TEST_F(AuthEmailTest, AnAnswerThatComesAfterAnotherSignInIsDropped)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    // The delayed token answer lets a second sign-in finish first.
    backend.setDelay("/auth/v1/token", 150);
    AuthTask *ann = s.logIn(kAnn, kPassword, &screen);

    // The credential sign-in completes synchronously, and its falsy return means no failure.
    ASSERT_FALSE(s.signInWithApple(AppleIDCredential{"001.bob", QString("bob@example.com"), {}, {}}));
    // The generation is recorded after the second sign-in. The late answer's session being
    // released is what moves it forward.
    const quint64 session = service.sessionGeneration();
    finished(ann);
    // A dropped task reports neither a result nor an error text.
    EXPECT_TRUE(ann->isDropped());
    EXPECT_FALSE(ann->result());
    EXPECT_TRUE(ann->errorText().isEmpty());
    // The backend's late answer arrives, and the session it brought is let go.
    ASSERT_TRUE(waitUntil([&] { return service.sessionGeneration() > session; }));
    // A short extra wait so any follow-up requests from the late answer would be recorded.
    QTest::qWait(50);

    EXPECT_EQ(s.user().email, "bob@example.com");
    EXPECT_FALSE(s.findAccountByEmail(kAnn)) << "the overtaken sign-in made no account";
    EXPECT_FALSE(service.hasAccessToken()) << "the late session is let go";
    // No row query filtered on Ann's address, so nothing was read for the overtaken listener.
    for (const RecordedRequest &r : backend.requests())
        EXPECT_NE(r.query("email"), "eq." + kAnn) << "no rows were read for the overtaken listener";
}

TEST_F(AuthEmailTest, ASignUpOvertakenByLogOutLeavesNoTrace)
{
    AppState &s = start();
    backend.setDelay("/auth/v1/signup", 150);
    AuthTask *task = s.signUp("Ann", kAnn, kPassword, &screen);
    s.logOut();
    finished(task);
    // 300 ms is past the 150 ms delay, so the late sign-up answer has arrived before the checks.
    QTest::qWait(300);
    EXPECT_TRUE(task->isDropped());
    EXPECT_FALSE(s.isLoggedIn());
    // Neither a local account nor a backend session survives the overtaken sign-up.
    EXPECT_FALSE(s.findAccountByEmail(kAnn));
    EXPECT_FALSE(service.hasAccessToken());
}

TEST_F(AuthEmailTest, AClosedScreenLosesOnlyTheReport)
{
    AppState &s = start();
    backend.addConfirmedUser(kAnn, kPassword);
    auto owner = std::make_unique<QObject>();
    // The screen object owns the task, and the QPointer tracks the task's lifetime.
    QPointer<AuthTask> task = s.logIn(kAnn, kPassword, owner.get());
    // Destroying the owner deletes the task, so the report is lost.
    owner.reset();
    EXPECT_TRUE(task.isNull());
    // The sign-in itself still completes and the user is set.
    ASSERT_TRUE(waitUntil([&] { return s.isLoggedIn(); }));
    EXPECT_EQ(s.user().email, kAnn);
}

// A sign-up that reached no backend makes the account here alone and says so; "Try again"
// sends the same sign-up once the backend is back, and the library then leaves the device.
TEST_F(AuthEmailTest, AnAccountMadeOnThisDeviceAloneIsSaidUntilItsSignUpReachesTheBackend)
{
    AppState &s = start();
    QSignalSpy said(&s, &AppState::accountOnDeviceOnlyChanged);
    const QString base = FirebaseService::supabaseURL();
    setBackendBase(unreachableBase());
    // The backend is unreachable, so the account is made on the device and the notice is raised
    // with exactly one signal.
    ASSERT_TRUE(finished(s.signUp("Ann", kAnn, kPassword, &screen))->result());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_TRUE(s.isAccountOnDeviceOnly());
    EXPECT_EQ(said.size(), 1);
    ASSERT_FALSE(s.completeProfile("ann_here", "").failure);
    // Profile edits and a like made while device-only must travel with the retried sign-up.
    s.updateProfile("Ann B", "ann_here", "");
    s.toggleLike(sampleSong("1"));

    // Still nobody there: said under the notice, which stays.
    AuthTask *task = finished(s.retrySignUp(&screen));
    EXPECT_EQ(task->errorText(), "Couldn't reach the server. Check your connection and try again.");
    EXPECT_TRUE(s.isAccountOnDeviceOnly());

    setBackendBase(base);
    // The retry uses the kept password, signs in at the backend, and then sends the current
    // profile and library.
    task = finished(s.retrySignUp(&screen));
    ASSERT_TRUE(task->result()) << task->errorText().toStdString();
    EXPECT_FALSE(s.isAccountOnDeviceOnly());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_TRUE(backend.passwordIs(kAnn, kPassword));
    ASSERT_TRUE(settled());
    const auto user = backend.row("users", kAnn);
    ASSERT_TRUE(user);
    // The name sent is the edited one, not the one typed at sign-up.
    EXPECT_EQ(user->value("name"), "Ann B") << "the name as it is now, not as typed at sign-up";
    EXPECT_EQ(user->value("username"), "ann_here");
    const auto library = backend.row("libraries", kAnn);
    ASSERT_TRUE(library) << "the library left the device";
    EXPECT_TRUE(library->value("playlists").toString().contains("Title 1"));
    EXPECT_EQ(s.user().username, "ann_here");
    // No log line contains the password kept for the retry.
    for (const QString &line : logs.lines)
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();

    // Nothing waits to be sent any more.
    backend.http().clearRequests();
    // After a successful retry nothing is pending, so another retry is dropped without a signup
    // request.
    EXPECT_TRUE(finished(s.retrySignUp(&screen))->isDropped());
    EXPECT_TRUE(requests("POST", "/auth/v1/signup").isEmpty());
}

// The notice, and the password kept for its retry, go with the listener's word or the
// listener; a refusal of the retried sign-up keeps them.
TEST_F(AuthEmailTest, TheDeviceOnlyNoticeGoesWithItsListener)
{
    AppState &s = start();
    const QString base = FirebaseService::supabaseURL();
    struct Case {
        const char *name;
        std::function<void()> act;
        bool kept;
    };
    const Case cases[] = {
        {"closed", [&] { s.dismissAccountOnDeviceOnly(); }, false},
        {"logged out", [&] { s.logOut(); }, false},
        {"another listener signs in", [&] {
             // A different listener signing in clears the first listener's notice.
             EXPECT_FALSE(s.signInWithApple(AppleIDCredential{"001.bob", QString("bob@example.com"), {}, {}}));
         }, false},
        {"address registered at the backend meanwhile", [&] {
             // The base is restored so the retry reaches the backend, which refuses because the
             // address was registered there with another password. That refusal keeps the notice.
             setBackendBase(base);
             EXPECT_EQ(finished(s.retrySignUp(&screen))->errorText(), "An account with this email already exists");
         }, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setBackendBase(unreachableBase());
        // A distinct address per case, so no case is refused by an earlier case's local account.
        const QString email = QStringLiteral("ann%1@example.com").arg(++n);
        ASSERT_TRUE(finished(s.signUp("Ann", email, kPassword, &screen))->result());
        ASSERT_TRUE(s.isAccountOnDeviceOnly());
        // Only the "address registered" case registers this address at the backend first, which
        // makes its retry refused.
        if (QString(c.name).startsWith("address"))
            backend.addConfirmedUser(email, "somebody else's");
        c.act();
        EXPECT_EQ(s.isAccountOnDeviceOnly(), c.kept);
        // Log out if still signed in, so each case starts signed out.
        if (s.isLoggedIn())
            s.logOut();
        // The base is restored after each case. The next case replaces it again before signing up.
        setBackendBase(base);
    }
}
