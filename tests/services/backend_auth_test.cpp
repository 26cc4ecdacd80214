/*
 * Tests the backend client's authentication calls against a fake backend. It checks the request
 * each call sends, how an answer is stored as a session, and which message each error body yields.
 * It also checks what late, overlapping or malformed answers leave behind. Each call takes an
 * owner object and a completion, and the fixture's run helpers wait for that completion. Only then
 * does a test read the recorded requests, mails, logs or the service's state.
 */
#include "backend_fixture.h"

#include <QJsonArray>

using namespace sorvane;
using namespace sorvane::test;

namespace {

using Result = FirebaseService::Result<>;
using IdResult = FirebaseService::Result<QString>;
using ObjectResult = FirebaseService::Result<QJsonObject>;

// A fixed instant that the tests hand to Clock. Expected token expiries can then be written as
// exact offsets from it.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// Yields an empty object when the text is not a JSON object.
QJsonObject objectFrom(const char *text) { return QJsonDocument::fromJson(text).object(); }

class BackendAuthTest : public BackendTest {
protected:
    // Dereferences the completion value, so it relies on the call completing within the run
    // timeout.
    IdResult signUp(const QString &email, const QString &password)
    {
        return *run<IdResult>([&](auto done) { service.signUp(email, password, &owner, done); });
    }
    std::optional<Result> resend() { return run<Result>([&](auto d) { service.resendVerification(&owner, d); }); }
    std::optional<Result> recover(const QString &email)
    {
        return run<Result>([&](auto d) { service.recoverPassword(email, &owner, d); });
    }
    std::optional<Result> updatePassword(const QString &password)
    {
        return run<Result>([&](auto d) { service.updatePassword(password, &owner, d); });
    }
    // Completes with true only when a renewal was stored. An empty optional means no completion
    // arrived in time.
    std::optional<bool> refresh() { return run<bool>([&](auto d) { service.refreshSession(&owner, d); }); }
    // The Google completion carries no value, so success here only means the completion ran.
    // Whether a session was kept is read from the service afterwards.
    bool google(const QString &idToken)
    {
        return runVoid([&](auto d) { service.signInWithGoogle(idToken, &owner, d); });
    }
};

// The calls run in this order so each can use what the one before left. The password change and
// the refresh use the signed-in session, and resend goes to the signed-in address. The expected
// table below must follow the same order.
TEST_F(BackendAuthTest, EachCallSendsItsRequest)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    backend.addGoogleIdToken("google-id", "gus@x.com");

    ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());
    ASSERT_TRUE(updatePassword("secret2")->ok());
    ASSERT_EQ(refresh(), true);
    ASSERT_TRUE(resend()->ok());
    ASSERT_TRUE(recover("ann@x.com")->ok());
    ASSERT_TRUE(google("google-id"));
    ASSERT_TRUE(signUp("new@x.com", "secret3").ok());

    struct Expected {
        QByteArray method;
        QString path;
        QByteArray query;
        QJsonObject body;
        QByteArray authorization;
    };
    // Only the password change carries a bearer token. It is the access token the fake backend
    // issued at sign-in, and the refresh sends the refresh token from that same sign-in.
    const Expected expected[] = {
        {"POST", "/auth/v1/token", "grant_type=password", {{"email", "ann@x.com"}, {"password", "secret1"}}, {}},
        {"PUT", "/auth/v1/user", "", {{"password", "secret2"}}, "Bearer fake-access-1"},
        {"POST", "/auth/v1/token", "grant_type=refresh_token", {{"refresh_token", "fake-refresh-1"}}, {}},
        {"POST", "/auth/v1/resend", "", {{"type", "signup"}, {"email", "ann@x.com"}}, {}},
        {"POST", "/auth/v1/recover", "", {{"email", "ann@x.com"}}, {}},
        {"POST", "/auth/v1/token", "grant_type=id_token", {{"provider", "google"}, {"id_token", "google-id"}}, {}},
        {"POST", "/auth/v1/signup", "", {{"email", "new@x.com"}, {"password", "secret3"}}, {}},
    };
    const auto requests = backend.requests();
    // Exactly one request per call: none is retried or sent twice.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const RecordedRequest &r = requests[qsizetype(i)];
        const Expected &e = expected[i];
        SCOPED_TRACE(r.target.toStdString());
        EXPECT_EQ(r.method, e.method);
        EXPECT_EQ(r.path, e.path);
        EXPECT_EQ(r.rawQuery(), e.query);
        EXPECT_EQ(parsedObject(r.body), e.body);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.header("apikey"), FakeBackend::anonKey().toUtf8());
        EXPECT_EQ(r.header("Authorization"), e.authorization);
    }
    // Only recovery produces a mail in this sequence, and the password change was applied on the
    // backend.
    EXPECT_TRUE(backend.passwordIs("ann@x.com", "secret2"));
    EXPECT_EQ(backend.mails(), (QList<FakeBackend::Mail>{{"recovery", "ann@x.com"}}));
}

// Each case first stores a full prior session, then the answer on top. This shows which fields a
// partial or mistyped answer leaves as they were.
TEST_F(BackendAuthTest, StoreSessionTakesTokensEmailAndExpiry)
{
    Clock::setNow([] { return kNow; });
    struct Case {
        const char *answer;
        bool access;
        bool refresh;
        const char *email;
        qint64 expiryMs;   // after now
    };
    // Expected expiries are expires_in minus one minute. A missing, null or text expires_in counts
    // as 3600 seconds. For example 1800 s gives 1740 s = 1,740,000 ms, 3600 s gives 3,540,000 ms,
    // and 90.5 s gives 30.5 s = 30,500 ms. A token of the wrong type is dropped rather than kept,
    // while a wrong-typed or missing e-mail keeps the earlier one.
    const Case cases[] = {
        {R"({"access_token":"a","refresh_token":"r","expires_in":1800,"user":{"email":"u@x.com"}})", true, true, "u@x.com", 1740000},
        {R"({"access_token":"a","refresh_token":"r"})", true, true, "prior@x.com", 3540000},
        {R"({"access_token":"a","expires_in":"1800"})", true, false, "prior@x.com", 3540000},
        {R"({"access_token":7,"refresh_token":"r","expires_in":90.5,"user":{"email":5}})", false, true, "prior@x.com", 30500},
        {R"({"user":"u@x.com","expires_in":null})", false, false, "prior@x.com", 3540000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        FirebaseService fresh;
        fresh.storeSession(objectFrom(R"({"access_token":"old","refresh_token":"old","user":{"email":"prior@x.com"}})"));
        fresh.storeSession(objectFrom(c.answer));
        EXPECT_EQ(fresh.hasAccessToken(), c.access);
        EXPECT_EQ(fresh.hasRefreshToken(), c.refresh);
        EXPECT_EQ(fresh.email(), QString(c.email));
        EXPECT_EQ(fresh.tokenExpiry(), kNow.addMSecs(c.expiryMs));
    }
}

TEST_F(BackendAuthTest, ErrorMessageTable)
{
    // A known error_code or error value wins over any text in the body. Unknown or differently
    // cased codes fall back to text fields, taking the first that is a string. error_description
    // is taken before message, and non-string fields are skipped. Only an empty result gives
    // "Authentication failed".
    const std::pair<const char *, const char *> cases[] = {
        {R"({"error_code":"user_already_exists","msg":"User already registered"})", "An account with this email already exists"},
        {R"({"error_code":"email_exists","msg":"Email address already in use"})", "An account with this email already exists"},
        {R"({"error":"invalid_grant","error_description":"Email not confirmed"})", "Incorrect email or password"},
        {R"({"error_code":"invalid_credentials"})", "Incorrect email or password"},
        {R"({"error_code":"weak_password","msg":"Password should be at least 6 characters."})", "Password must be at least 6 characters"},
        {R"({"error_code":"email_not_confirmed"})", "Please confirm your email address first"},
        {R"({"error_code":"user_not_found"})", "No account found with that email"},
        {R"({"msg":"Rate limit exceeded"})", "Rate limit exceeded"},
        {R"({"error_code":"over_request_rate_limit","error_description":"Too many","message":"m"})", "Too many"},
        {R"({"message":"Invalid API key"})", "Invalid API key"},
        {R"({"msg":5,"error_description":false,"message":"fallback"})", "fallback"},
        {R"({"error_code":5,"error":"invalid_grant"})", "Incorrect email or password"},
        {R"({"error_code":"Invalid_Credentials"})", "Authentication failed"},
        {R"({"error_code":"something_new"})", "Authentication failed"},
        {"{}", "Authentication failed"},
    };
    for (const auto &[answer, message] : cases)
        EXPECT_EQ(FirebaseService::errorMessage(objectFrom(answer)), QString::fromUtf8(message)) << answer;

    // Error statuses whose body is not an object carry no detail.
    for (const QByteArray body : {QByteArray(), QByteArray("<html>busy</html>"), QByteArray(R"(["msg"])"), QByteArray("42")}) {
        // Each body is served with status 503 on the recover route, so the failure is decided by
        // the status alone.
        backend.http().route("POST", "/auth/v1/recover", FakeHttpServer::json(body, 503));
        const auto r = recover("ann@x.com");
        ASSERT_TRUE(r && !r->ok()) << body.toStdString();
        // A 5xx answer is flagged: the backend could not serve the request.
        EXPECT_EQ(r->error(), (FirebaseService::AuthError{"Authentication failed", false, true}));
        EXPECT_TRUE(r->error().unreachable());
    }
}

// The fixed clock lets the expected expiry of a confirmation-pending sign-up be written exactly as
// now plus 3540 seconds.
TEST_F(BackendAuthTest, SignUpWithAndWithoutConfirmation)
{
    Clock::setNow([] { return kNow; });

    const IdResult immediate = signUp("now@x.com", "secret1");
    ASSERT_TRUE(immediate.ok());
    EXPECT_FALSE(immediate.value().isEmpty());
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_EQ(service.email(), "now@x.com");

    // Signing out before the second sign-up means any access token seen afterwards could only come
    // from that sign-up.
    service.signOut();
    backend.setConfirmEmailMode(true);
    const IdResult pending = signUp("later@x.com", "secret1");
    ASSERT_TRUE(pending.ok());
    EXPECT_FALSE(pending.value().isEmpty());
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_EQ(service.email(), "later@x.com");
    EXPECT_EQ(service.tokenExpiry(), kNow.addSecs(3540));

    // The verification screen resends to the address the sign-up kept.
    ASSERT_TRUE(resend()->ok());
    // Two signup mails: one sent by the sign-up itself and one by the resend.
    EXPECT_EQ(backend.mails(), (QList<FakeBackend::Mail>{{"signup", "later@x.com"}, {"signup", "later@x.com"}}));
    EXPECT_EQ(signIn("later@x.com", "secret1").error().message, "Please confirm your email address first");
    backend.confirmEmail("later@x.com");
    EXPECT_TRUE(signIn("later@x.com", "secret1").ok());
}

TEST_F(BackendAuthTest, SignUpRefusals)
{
    // Each code gets its own fake backend installed in turn. This checks that both spellings the
    // backend may use map to the same message.
    for (const QString code : {"user_already_exists", "email_exists"}) {
        FakeBackend other;
        other.install();
        other.setAlreadyRegisteredCode(code);
        other.addConfirmedUser("taken@x.com", "secret1");
        const IdResult r = signUp("taken@x.com", "another1");
        ASSERT_FALSE(r.ok()) << code.toStdString();
        EXPECT_EQ(r.error().message, "An account with this email already exists");
    }
    // Puts the fixture's own backend back after the loop replaced it.
    backend.install();
    // A five-character password is refused with the six-character rule message, and no session is
    // left.
    EXPECT_EQ(signUp("short@x.com", "12345").error().message, "Password must be at least 6 characters");
    EXPECT_FALSE(service.hasAccessToken());
}

TEST_F(BackendAuthTest, SignInOutcomes)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    const IdResult wrong = signIn("ann@x.com", "nope");
    ASSERT_FALSE(wrong.ok());
    // The fourth field keeps the raw error code. refusesCredentials tells a wrong password apart
    // from an outage.
    EXPECT_EQ(wrong.error(), (FirebaseService::AuthError{"Incorrect email or password", false, false, "invalid_credentials"}));
    EXPECT_TRUE(wrong.error().refusesCredentials());
    EXPECT_FALSE(service.hasAccessToken());

    const IdResult right = signIn("ann@x.com", "secret1");
    ASSERT_TRUE(right.ok());
    EXPECT_FALSE(right.value().isEmpty());

    // A refused call never clears the session already held.
    EXPECT_FALSE(signIn("ann@x.com", "nope").ok());
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_EQ(service.email(), "ann@x.com");
}

TEST_F(BackendAuthTest, SignInAnswerWithoutUserIdKeepsItsTokens)
{
    // The answer's user id is a number, not text, so the sign-in fails. Its tokens are still
    // stored, while the e-mail kept is the one the caller signed in with, not the answer's.
    backend.http().route("POST", "/auth/v1/token",
                         FakeHttpServer::json(R"({"access_token":"t9","refresh_token":"r9","user":{"email":"other@x.com","id":7}})"));
    const IdResult r = signIn("me@x.com", "pw");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Invalid token response");
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_TRUE(service.hasRefreshToken());
    EXPECT_EQ(service.email(), "me@x.com");

    // The stored token is the one the answer carried.
    updatePassword("whatever");
    // The first password-change request carries t9, proving the stored access token came from that
    // answer.
    EXPECT_EQ(backend.requestsTo("/auth/v1/user").value(0).header("Authorization"), "Bearer t9");
}

TEST_F(BackendAuthTest, NothingIsSentWithoutTheNeededSessionField)
{
    // Without the needed token or address, these calls must fail locally. Clearing the recorded
    // requests first lets the last check prove nothing reached the backend.
    auto expectRefusedWithoutRequest = [this] {
        backend.http().clearRequests();
        EXPECT_EQ(resend()->error().message, "Not signed in");
        EXPECT_EQ(updatePassword("secret9")->error().message, "Not signed in");
        EXPECT_EQ(refresh(), false);
        EXPECT_EQ(backend.requests().size(), 0);
    };
    expectRefusedWithoutRequest();

    backend.addConfirmedUser("ann@x.com", "secret1");
    ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());
    service.signOut();
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_FALSE(service.hasRefreshToken());
    EXPECT_EQ(service.email(), std::nullopt);
    // After sign-out the expiry lies before the Unix epoch, so any comparison with the current
    // time treats it as long expired.
    EXPECT_LT(service.tokenExpiry(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    expectRefusedWithoutRequest();
}

TEST_F(BackendAuthTest, GoogleExchange)
{
    backend.addGoogleIdToken("good", "gus@x.com");
    ASSERT_TRUE(google("good"));
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_EQ(service.email(), "gus@x.com");
    EXPECT_TRUE(logs.lines.isEmpty());

    // A refused token is logged; the session already held stays.
    ASSERT_TRUE(google("forged"));
    // The Google completion still runs on a refused token. The only trace of the refusal is this
    // one log line.
    EXPECT_EQ(logs.lines, QStringList{"[FirebaseService] Google IdP exchange failed: Bad ID token"});
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_EQ(service.email(), "gus@x.com");

    // With an address nothing answers, the log line carries a transport error text after the
    // prefix. Its exact wording is not checked.
    setBase(test::deadBase());
    logs.lines.clear();
    ASSERT_TRUE(google("good"));
    ASSERT_EQ(logs.lines.size(), 1);
    const QString prefix = "[FirebaseService] Google IdP exchange failed: ";
    EXPECT_TRUE(logs.lines[0].startsWith(prefix) && logs.lines[0].size() > prefix.size()) << logs.lines[0].toStdString();
}

TEST_F(BackendAuthTest, ConfiguredAddressAndKey)
{
    const QString base = backend.baseUrl();
    struct Case {
        QString url;
        QString error;   // empty: the request reaches the backend
        bool transport;
    };
    // Surrounding spaces and slashes are trimmed from the configured URL, but a tab inside it
    // makes it invalid. An address that trims to nothing counts as not configured and is flagged
    // as a transport error. A malformed one is not.
    const Case cases[] = {
        {base, {}, false},
        {base + "/ ", {}, false},
        {" //" + base + "// /", {}, false},
        {base + "\t", QStringLiteral("Invalid Supabase URL \u2014 check SUPABASE_URL"), false},
        {"not an address", QStringLiteral("Invalid Supabase URL \u2014 check SUPABASE_URL"), false},
        {"", "Backend not configured", true},
        {" / ", "Backend not configured", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        setBase(c.url);
        backend.http().clearRequests();
        const auto r = recover("ann@x.com");
        ASSERT_TRUE(r);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(r->ok());
            ASSERT_EQ(backend.requests().size(), 1);
            EXPECT_EQ(backend.requests()[0].target, "/auth/v1/recover");
        } else {
            EXPECT_EQ(r->error(), (FirebaseService::AuthError{c.error, c.transport}));
            EXPECT_EQ(backend.requests().size(), 0);
        }
    }

    // The key is read for every request.
    setBase(base);
    Endpoints e = Endpoints::current();
    e.bundle.insert("SUPABASE_ANON_KEY", "stale-key");
    Endpoints::setCurrent(e);
    EXPECT_EQ(recover("ann@x.com")->error().message, "Invalid API key");
}

TEST_F(BackendAuthTest, LateAnswersAfterLogOutChangeNothing)
{
    backend.addConfirmedUser("ann@x.com", "secret1");

    // A sign-in answered after log-out.
    backend.setDelay("/auth/v1/token", 300);
    bool signInDone = false;
    service.signIn("ann@x.com", "secret1", &owner, [&](const IdResult &) { signInDone = true; });
    service.signOut();
    QTest::qWait(600);
    // The completion is never called once the session it belonged to has been signed out.
    EXPECT_FALSE(signInDone);
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_EQ(service.email(), std::nullopt);

    // A refresh answered after log-out.
    backend.clearDelays();
    ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());
    backend.setDelay("/auth/v1/token", 300);
    bool refreshDone = false;
    service.refreshSession(&owner, [&](bool) { refreshDone = true; });
    service.signOut();
    QTest::qWait(600);
    EXPECT_FALSE(refreshDone);
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_FALSE(service.hasRefreshToken());
}

// Ann's sign-in is delayed so it answers after Bob's. The checks require that the late answer
// neither calls its completion nor replaces Bob's session.
TEST_F(BackendAuthTest, AnOlderSignInNeverOverwritesANewerOne)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    backend.addConfirmedUser("bob@x.com", "secret2");

    backend.setDelay("/auth/v1/token", 400);
    bool annDone = false;
    service.signIn("ann@x.com", "secret1", &owner, [&](const IdResult &) { annDone = true; });
    // Waits until Ann's request has actually been sent before Bob's starts, so the two are ordered
    // as intended.
    ASSERT_TRUE(waitUntil([&] { return backend.requests().size() == 1; }));
    backend.clearDelays();
    ASSERT_TRUE(signIn("bob@x.com", "secret2").ok());
    QTest::qWait(600);

    EXPECT_FALSE(annDone);
    EXPECT_EQ(service.email(), "bob@x.com");
    updatePassword("secret3");
    EXPECT_EQ(bearerOwner(backend.requestsTo("/auth/v1/user").value(0)), "bob@x.com");
}

TEST_F(BackendAuthTest, OverlappingRefreshesShareOneRequest)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());

    backend.setDelay("/auth/v1/token", 200);
    QList<bool> results;
    // All three refreshes start while the first is still waiting 200 ms for its answer.
    for (int i = 0; i < 3; ++i)
        service.refreshSession(&owner, [&](bool ok) { results.append(ok); });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (QList<bool>{true, true, true}));

    const auto tokenRequests = backend.requestsTo("/auth/v1/token");
    // Two token requests: the sign-in and one refresh, shared by all three callers.
    ASSERT_EQ(tokenRequests.size(), 2);   // the sign-in and one refresh
    EXPECT_EQ(tokenRequests[1].rawQuery(), "grant_type=refresh_token");

    // The rotated refresh token was kept: the next refresh works too.
    EXPECT_EQ(refresh(), true);
}

TEST_F(BackendAuthTest, RefreshOutcomes)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());

    // A refused refresh leaves the session as it was.
    backend.http().route("POST", "/auth/v1/token",
                         FakeHttpServer::json(R"({"error_code":"refresh_token_not_found","msg":"gone"})", 400));
    EXPECT_EQ(refresh(), false);
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_TRUE(service.hasRefreshToken());

    // An answer without a refresh token ends the chain: the next refresh sends nothing.
    backend.http().route("POST", "/auth/v1/token", FakeHttpServer::json(R"({"access_token":"t2"})"));
    EXPECT_EQ(refresh(), true);
    EXPECT_FALSE(service.hasRefreshToken());
    backend.http().clearRequests();
    EXPECT_EQ(refresh(), false);
    EXPECT_EQ(backend.requests().size(), 0);

    // An answer without an access token is no renewal; it ends nothing either.
    service.storeSession(objectFrom(R"({"access_token":"t3","refresh_token":"r3"})"));
    backend.http().route("POST", "/auth/v1/token", FakeHttpServer::json(R"({"refresh_token":"r4"})"));
    EXPECT_EQ(refresh(), false);
    EXPECT_TRUE(service.hasAccessToken());
    EXPECT_TRUE(service.hasRefreshToken());
}

// A success whose access token cannot be used (not text, empty, missing, unfit for a header)
// is no session, whichever call it answers: an outage, and nothing of it is kept. Only a
// sign-up may come back without any token (the address waits to be confirmed).
TEST_F(BackendAuthTest, ASuccessWithoutAUsableTokenIsNoSession)
{
    // Five answers, each tried with each of four calls: twenty runs. Only the last answer lacks
    // the access_token field entirely, which is what noToken tests.
    const char *answers[] = {
        R"({"access_token":0,"refresh_token":"r9","user":{"id":"u9","email":"x@x.com"}})",
        R"({"access_token":"","refresh_token":"r9","user":{"id":"u9"}})",
        R"({"access_token":{"jwt":"a"},"refresh_token":"r9","user":{"id":"u9"}})",
        R"({"access_token":"t9\r\nX-Evil: 1","refresh_token":"r9","user":{"id":"u9"}})",
        R"({"refresh_token":"r9","user":{"id":"u9"}})",
    };
    const char *calls[] = {"sign-in", "sign-up", "refresh", "Google"};
    backend.addConfirmedUser("ann@x.com", "secret1");
    backend.addGoogleIdToken("good", "ann@x.com");
    for (const char *answer : answers)
    for (const char *call : calls) {
        SCOPED_TRACE(testing::Message() << call << ": " << answer);
        // Each run starts signed out. The refresh run signs in first so it has a session to renew.
        service.signOut();
        const QString name = call;
        if (name == "refresh")
            ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());
        logs.lines.clear();
        // The same answer is routed to both the token and the sign-up paths, covering every call
        // in the list.
        for (const char *path : {"/auth/v1/token", "/auth/v1/signup"})
            backend.http().route("POST", path, FakeHttpServer::json(answer));
        const bool noToken = !QJsonDocument::fromJson(answer).object().contains("access_token");
        if (name == "sign-in" || name == "sign-up") {
            const IdResult r = name == "sign-in" ? signIn("ann@x.com", "secret1") : signUp("ann@x.com", "secret1");
            // A sign-up answer with no access token at all is the confirmation-pending case, so it
            // succeeds. Every other answer here fails as an unreachable backend, not as refused
            // credentials.
            if (name == "sign-up" && noToken) {
                EXPECT_TRUE(r.ok()) << "waits for the address to be confirmed";
            } else {
                ASSERT_FALSE(r.ok());
                EXPECT_EQ(r.error().message, "Invalid token response");
                EXPECT_TRUE(r.error().unreachable());
                EXPECT_FALSE(r.error().refusesCredentials());
                EXPECT_FALSE(service.hasRefreshToken());
            }
            EXPECT_FALSE(service.hasAccessToken());
        } else if (name == "refresh") {
            EXPECT_EQ(refresh(), false);
            // The session held stays, for a later renewal.
            EXPECT_TRUE(service.hasAccessToken());
            EXPECT_TRUE(service.hasRefreshToken());
            EXPECT_EQ(logs.lines, QStringList{"[FirebaseService] session renewal failed: Invalid token response"});
        } else {
            ASSERT_TRUE(google("good"));
            EXPECT_EQ(logs.lines, QStringList{"[FirebaseService] Google IdP exchange failed: Invalid token response"});
            EXPECT_FALSE(service.hasAccessToken());
            EXPECT_FALSE(service.hasRefreshToken());
        }
        // Removes the routed answers so the next run's sign-in reaches the fake backend's normal
        // handling.
        backend.clearOverrides();
    }
}

TEST_F(BackendAuthTest, TransportFailuresAreReportedAsSuch)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());
    // The server closes the connection instead of answering the password change.
    FakeResponse dropped;
    dropped.dropConnection = true;
    backend.http().route("PUT", "/auth/v1/user", dropped);
    const auto r = updatePassword("secret2");
    ASSERT_TRUE(r && !r->ok());
    EXPECT_TRUE(r->error().transport);
    EXPECT_FALSE(r->error().message.isEmpty());
    // A transport failure leaves the session in place.
    EXPECT_TRUE(service.hasAccessToken());
}

} // namespace
