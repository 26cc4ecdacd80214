// The backend client's session under refusal and outage: every service's refusal of a token is
// renewed through one path, a refused renewal ends the session, and only the backend's own
// answer counts as a refusal of credentials.
#include "backend_fixture.h"

#include "services/BackendRows.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

class BackendSessionTest : public BackendTest {
protected:
    // The three kinds of call that carry the session, each reporting whether it got through.
    bool write()
    {
        const QString name = QStringLiteral("Ann %1").arg(++m_writes);
        runVoid([&](auto done) {
            service.upsert("users", backend::usersRow("ann@x.com", UserRow{name, "", "", 0, {}, ""}), &owner, done);
        });
        const auto row = backend.row("users", "ann@x.com");
        return row && row->value("name") == name;
    }
    Service::Result<> changePassword(const QString &password)
    {
        return *run<Service::Result<>>([&](auto done) { service.updatePassword(password, &owner, done); });
    }
    std::optional<QString> upload()
    {
        return *run<std::optional<QString>>([&](auto done) { service.uploadAvatar("ann@x.com", "jpeg", &owner, done); });
    }

    QList<RecordedRequest> refreshRequests() const { return backend.refreshRequests(); }
    // The requests of one call, in order.
    QList<RecordedRequest> sent(const QString &service) const
    {
        QList<RecordedRequest> out;
        for (const auto &r : backend.requests())
            if (r.path.startsWith(service))
                out.append(r);
        return out;
    }

    int m_writes = 0;
};

struct Call {
    const char *name;
    const char *path;   // where its requests go
};
const Call kCalls[] = {
    {"table write", "/rest/v1/users"},
    {"password change", "/auth/v1/user"},
    {"avatar upload", "/storage/v1/object/avatars/"},
};

} // namespace

TEST(BackendTokenRefusal, WhichAnswersRefuseTheToken)
{
    const struct {
        int status;
        const char *body;
        bool refuses;
    } cases[] = {
        {401, R"({"code":"PGRST301","message":"JWT expired"})", true},
        {401, "", true},   // whatever it says
        {403, R"({"code":403,"error_code":"bad_jwt","msg":"invalid JWT: unable to parse or verify signature"})", true},
        {403, R"({"code":403,"error_code":"session_not_found","msg":"Session from session_id claim in JWT does not exist"})", true},
        {400, R"({"statusCode":"400","error":"InvalidJWT","message":"jwt expired"})", true},
        {403, R"({"statusCode":"403","error":"Unauthorized","message":"invalid signature: jwt malformed"})", true},
        // Storage's current wording: the failed check inside a 403 "Unauthorized", sent as 400.
        {400, R"({"statusCode":"403","error":"Unauthorized","message":"signature verification failed"})", true},
        {400, R"({"statusCode":"403","error":"Unauthorized","message":"\"exp\" claim timestamp check failed"})", true},
        {400, R"({"statusCode":"403","error":"Unauthorized","message":"\"nbf\" claim timestamp check failed"})", true},
        {400, R"({"statusCode":403,"error":"Unauthorized","message":"invalid signature"})", true},
        {403, R"({"error":"Unauthorized","message":"signature verification failed"})", true},
        {400, R"({"statusCode":"403","error":"Unauthorized","message":"new row violates row-level security policy"})", false},
        {400, R"({"message":"signature verification failed"})", false},   // not storage's refusal
        {422, R"({"statusCode":"403","error":"Unauthorized","message":"signature verification failed"})", false},
        // Refusals of the request itself, not of its token.
        {403, R"({"statusCode":"403","error":"Unauthorized","message":"new row violates row-level security policy"})", false},
        {400, R"({"statusCode":"400","error":"InvalidKey","message":"Invalid key: a/../b"})", false},
        {422, R"({"code":422,"error_code":"same_password","msg":"New password should be different"})", false},
        {403, "<html>JWT</html>", false},
        {500, R"({"message":"JWT secret missing"})", false},
        {200, R"({"message":"jwt"})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirebaseService::refusesToken(c.status, c.body), c.refuses) << c.status << " " << c.body;
}

// A token the server revoked before its expiry is refused by each service in its own way
// (storage: "signature verification failed", "\"exp\" claim timestamp check failed" or its older
// "InvalidJWT"); every call renews the session once and is sent once more with the new token.
TEST_F(BackendSessionTest, EveryServicesRefusalIsRenewedOnceAndSentAgain)
{
    const struct {
        int authStatus;
        int storageStatus;
    } statuses[] = {{403, 400}, {401, 401}, {403, 403}};
    using How = FakeBackend::Revocation;
    const std::pair<How, const char *> revocations[] = {
        {How::Signature, "signature"}, {How::Expired, "expired"}, {How::InvalidJwt, "older storage wording"}};
    signInAs("ann@x.com");
    for (const auto &[how, howName] : revocations)
    for (const auto &[authStatus, storageStatus] : statuses) {
        backend.setRefusedTokenStatuses(authStatus, storageStatus);
        for (const Call &call : kCalls) {
            SCOPED_TRACE(testing::Message() << call.name << ", " << howName << ", auth " << authStatus
                                            << ", storage " << storageStatus);
            backend.revokeSessions(false, how);
            backend.http().clearRequests();
            if (QString(call.name) == "table write")
                EXPECT_TRUE(write());
            else if (QString(call.name) == "password change")
                EXPECT_TRUE(changePassword(QStringLiteral("pw-%1-%2-%3").arg(howName).arg(authStatus).arg(storageStatus)).ok());
            else
                EXPECT_TRUE(upload());
            const auto requests = sent(call.path);
            ASSERT_EQ(requests.size(), 2);
            EXPECT_EQ(bearerOwner(requests[0]), std::nullopt);
            EXPECT_EQ(bearerOwner(requests[1]), "ann@x.com");
            EXPECT_EQ(requests[1].body, requests[0].body);
            EXPECT_EQ(refreshRequests().size(), 1);
            EXPECT_TRUE(service.hasAccessToken());
        }
    }
}

// The server revoked the refresh token as well: the session ends at the first call that
// meets the refusal, and nothing more goes out under it (nor under the anonymous key).
TEST_F(BackendSessionTest, ARefusedRenewalEndsTheSession)
{
    for (const Call &call : kCalls) {
        SCOPED_TRACE(call.name);
        signInAs("ann@x.com");
        backend.revokeSessions(true);
        backend.http().clearRequests();
        logs.lines.clear();
        if (QString(call.name) == "table write") {
            EXPECT_FALSE(write());
        } else if (QString(call.name) == "password change") {
            const auto r = changePassword("newpass1");
            ASSERT_FALSE(r.ok());
            // The app's own sentence, and not an outage: the session is gone.
            EXPECT_EQ(r.error().message, "Not signed in");
            EXPECT_FALSE(r.error().unreachable());
            EXPECT_FALSE(r.error().backendText);
        } else {
            EXPECT_EQ(upload(), std::nullopt);
        }
        EXPECT_EQ(sent(call.path).size(), 1);
        EXPECT_EQ(refreshRequests().size(), 1);
        EXPECT_FALSE(service.hasAccessToken());
        EXPECT_FALSE(service.hasRefreshToken());
        EXPECT_TRUE(logs.lines.contains("[FirebaseService] session ended: the backend refused to renew it"))
            << logs.lines.join('\n').toStdString();

        backend.http().clearRequests();
        EXPECT_FALSE(write());
        EXPECT_EQ(changePassword("newpass2").error().message, "Not signed in");
        EXPECT_EQ(upload(), std::nullopt);
        EXPECT_TRUE(backend.requests().isEmpty());
    }
}

// The token endpoint is down while a refused token waits for its renewal: the session is not
// thrown away for an outage, and the password change says it was one.
TEST_F(BackendSessionTest, ARenewalLostToAnOutageKeepsTheSession)
{
    const std::pair<const char *, FakeResponse> outages[] = {
        {"server error", FakeHttpServer::json(R"({"message":"name resolution failed"})", 503)},
        {"rate limit", FakeHttpServer::json(R"({"code":429,"error_code":"over_request_rate_limit","msg":"slow down"})", 429)},
        {"captive portal", FakeHttpServer::text("<html>Sign in to the network</html>")},
        {"wrong project key", FakeHttpServer::json(R"({"message":"Invalid API key"})", 401)},
    };
    signInAs("ann@x.com");
    for (const auto &[name, answer] : outages) {
        SCOPED_TRACE(name);
        backend.revokeSessions();
        backend.http().route("POST", "/auth/v1/token", answer);
        const auto r = changePassword("newpass1");
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().unreachable());
        EXPECT_TRUE(service.hasRefreshToken());

        // Back again: the kept refresh token renews the session.
        backend.clearOverrides();
        EXPECT_TRUE(changePassword("newpass1").ok());
        EXPECT_TRUE(backend.passwordIs("ann@x.com", "newpass1"));
        backend.addConfirmedUser("ann@x.com", "secret1");
        ASSERT_TRUE(signIn("ann@x.com", "secret1").ok());
    }
}

// Only the backend's own answer that the credentials are wrong refuses them; anything else
// that comes back is an outage, whatever its status.
TEST_F(BackendSessionTest, SignInTellsARefusalFromAnOutage)
{
    backend.addConfirmedUser("ann@x.com", "secret1");
    auto answer = [](int status, const QByteArray &body, const QByteArray &type = "application/json") {
        return FakeHttpServer::text(body, type, status);
    };
    auto cut = [](FakeResponse r) {
        r.truncate = true;
        return r;
    };
    FakeResponse dropped;
    dropped.dropConnection = true;
    const struct {
        const char *name;
        std::optional<FakeResponse> answer;   // none: the backend's own
        const char *password;
        bool refusal;
        bool outage;
    } cases[] = {
        {"wrong password", std::nullopt, "nope", true, false},
        {"unconfirmed", answer(400, R"({"error_code":"email_not_confirmed","msg":"Email not confirmed"})"), "secret1", true, false},
        {"older refusal form", answer(400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})"), "nope", true, false},
        {"rate limit", answer(429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})"), "nope", false, true},
        {"captive portal", answer(200, "<!DOCTYPE html><html>Welcome</html>", "text/html"), "secret1", false, true},
        {"portal on an error status", answer(403, "<html>Blocked</html>", "text/html"), "nope", false, true},
        {"not JSON", answer(200, "\x01\xff garbage {["), "secret1", false, true},
        {"empty, 200", answer(200, ""), "secret1", false, true},
        {"empty, 400", answer(400, ""), "nope", false, true},
        {"JSON array", answer(400, R"(["invalid_credentials"])"), "nope", false, true},
        {"cut short, 200", cut(answer(200, R"({"access_token":"a","refresh_token":"r","user":{"id":"1"}})")), "secret1", false, true},
        {"cut short, 400", cut(answer(400, R"({"error_code":"invalid_credentials","msg":"Invalid login credentials"})")), "nope", false, true},
        {"gateway", answer(502, R"({"message":"An invalid response was received from the upstream server"})"), "secret1", false, true},
        {"no answer", dropped, "secret1", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearOverrides();
        if (c.answer)
            backend.http().route("POST", "/auth/v1/token", *c.answer);
        const auto r = signIn("ann@x.com", c.password);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().refusesCredentials(), c.refusal);
        EXPECT_EQ(r.error().outage, c.outage);
        EXPECT_EQ(r.error().unreachable(), !c.refusal);
    }
}
