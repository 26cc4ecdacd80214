/*
 * Tests GoogleOAuth end to end against a FakeHttpServer: PKCE helpers, the callback scheme, error
 * texts and ID-token decoding, and sign-in through a delivered callback or the loopback redirect.
 * It also covers timeouts, cancelling, a second sign-in replacing the first, client-ID sources and
 * token-exchange errors. The fixture sets a bundle client ID and replaces the browser opener with
 * one that records URLs, so tests read state and redirect_uri from the opened URL. They answer
 * either through WebAuthSession::deliverCallback or by visiting the loopback redirect. signIn
 * returns a shared Run that the completion fills, and the completion fails the test if it runs
 * twice.
 */
#include "services/GoogleOAuth.h"

#include "FakeBrowser.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/webauth/LoopbackRedirect.h"
#include "platform/webauth/WebAuthSession.h"
#include "services/ConfigManager.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>

#include <memory>

using namespace sorvane;
using sorvane::test::FakeHttpServer;
using Case = GoogleOAuth::OAuthError::Case;
using Error = GoogleOAuth::Error;

namespace {

// Base64url without padding, the encoding used for the pieces of an ID token.
QString b64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// header.payload.signature, where only the payload varies. The tests expect decoding to succeed
// whatever the signature piece holds.
QString idToken(const QByteArray &payloadJson)
{
    return b64url(R"({"alg":"RS256"})") + "." + b64url(payloadJson) + ".c2ln";
}

// Points at the Error alternative, or is null when the outcome holds a value.
template <typename T>
const Error *errorOf(const GoogleOAuth::Outcome<T> &outcome) { return std::get_if<Error>(&outcome); }

class GoogleOAuthTest : public ::testing::Test {
protected:
    // The opener returns true to report that the browser opened. oauth is built after the opener
    // is in place and points at config, which outlives it.
    void SetUp() override
    {
        test::pointEndpointsAt(server.baseUrl());
        setClientID("123-abc.apps.googleusercontent.com");
        WebAuthSession::setOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        oauth = std::make_unique<GoogleOAuth>(&config);
    }
    void TearDown() override
    {
        // Clears the static opener so that no later test records into a fixture that has been
        // destroyed.
        WebAuthSession::setOpener({});
        Endpoints::setCurrent(Endpoints::builtIn());
    }

    // Stores the value untrimmed; the trimming of bundle values is tested through clientID.
    void setClientID(const QString &id)
    {
        Endpoints e = Endpoints::current();
        e.bundle.insert("GOOGLE_OAUTH_CLIENT_ID", id);
        Endpoints::setCurrent(e);
    }

    // Shared with the completion by value, so the completion can still write to it whenever it
    // runs.
    struct Run {
        bool done = false;
        std::optional<GoogleOAuth::Outcome<GoogleSignInResult>> outcome;
    };
    std::shared_ptr<Run> signIn(const QObject *owner = nullptr)
    {
        auto run = std::make_shared<Run>();
        oauth->signIn(owner ? owner : &screen, [run](const GoogleOAuth::Outcome<GoogleSignInResult> &o) {
            EXPECT_FALSE(run->done) << "completion ran twice";
            run->done = true;
            run->outcome = o;
        });
        return run;
    }
    // Waits for the browser to open for the newest sign-in.
    bool browserOpened(qsizetype count = 1)
    {
        // count is cumulative, because opened only grows unless a test clears it.
        return test::waitUntil([&] { return opened.size() >= count; });
    }
    // A callback-scheme link answering the newest sign-in (its state), with `query` after it.
    QUrl callback(const QString &query) const
    {
        // The state of the newest sign-in, taken from the last URL the opener recorded.
        const QString state = QUrlQuery(opened.last()).queryItemValue("state", QUrl::FullyDecoded);
        // The scheme is the fixture's client ID reversed piece by piece, hard-coded here to match
        // setClientID in SetUp.
        return QUrl("com.googleusercontent.apps.123-abc:/oauth2callback?state=" + state + (query.isEmpty() ? "" : "&" + query));
    }
    // Expects completion, then returns the error, or null on success.
    const Error *finishedWithError(const std::shared_ptr<Run> &run)
    {
        EXPECT_TRUE(test::waitUntil([&] { return run->done; }));
        return run->outcome ? errorOf(*run->outcome) : nullptr;
    }

    FakeHttpServer server;
    ConfigManager config;
    QObject screen;
    // Declared after config, so it is destroyed before the ConfigManager it points to.
    std::unique_ptr<GoogleOAuth> oauth;
    QList<QUrl> opened;
};

} // namespace

TEST(GoogleOAuthPkce, MatchesTheRfc7636Example)
{
    // A fixed verifier/challenge pair: the challenge is the SHA-256 of the verifier in unpadded
    // base64url.
    EXPECT_EQ(GoogleOAuth::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    // 43 characters is the unpadded base64url length of 32 bytes, the size of both the SHA-256
    // digest and, by this shape check, each verifier.
    const QRegularExpression shape("^[A-Za-z0-9_-]{43}$");
    const QString a = GoogleOAuth::makeCodeVerifier();
    const QString b = GoogleOAuth::makeCodeVerifier();
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(shape.match(GoogleOAuth::codeChallenge(a)).hasMatch());
    EXPECT_NE(a, b);
}

TEST(GoogleOAuthScheme, ReversedPiecesWithEmptyOnesDropped)
{
    // The ID is split on dots, empty pieces are dropped, and the pieces are reversed.
    // ".lead.trail." gives pieces lead and trail, hence "trail.lead"; "..." leaves nothing, hence
    // "".
    const std::pair<const char *, const char *> cases[] = {
        {"p1.p2.p3.p4", "p4.p3.p2.p1"}, {"A..B", "B.A"}, {".lead.trail.", "trail.lead"}, {"...", ""}, {"", ""},
    };
    for (const auto &[id, scheme] : cases)
        EXPECT_EQ(GoogleOAuth::callbackScheme(id), scheme) << id;
    // The redirect is the scheme followed by ":/oauth2callback".
    EXPECT_EQ(GoogleOAuth::redirectURI("b.a"), "b.a:/oauth2callback");
}

TEST(GoogleOAuthErrors, Texts)
{
    // Only failed and tokenExchangeFailed append their detail after ": "; the other cases have
    // fixed texts.
    const std::pair<Error, const char *> cases[] = {
        {Error::of(Case::failed, "access_denied"), "Google sign-in failed: access_denied"},
        {Error::of(Case::tokenExchangeFailed, "{}"), "Token exchange failed: {}"},
        {Error::of(Case::cancelled), "Sign-in was cancelled"},
        {Error::of(Case::missingClientID), "Google OAuth Client ID is not configured"},
        {Error::of(Case::invalidRedirect), "Invalid redirect from Google"},
        {Error::of(Case::missingCode), "No authorization code received from Google"},
        {Error::of(Case::missingEmail), "No email returned from Google"},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(error.description(), text);
}

TEST(GoogleOAuthIdToken, Table)
{
    struct Row {
        QString token;
        std::optional<GoogleSignInResult> result;
        std::optional<Error::Source> errorSource;
        std::optional<Case> errorCase;
    };
    const QString named = idToken(R"({"email":"a@b.c","name":"Ann","sub":"1"})");
    // A null name decodes as an empty name instead of an error.
    const QString unnamed = idToken(R"({"email":"a@b.c","name":null})");
    // 19 bytes of payload: the unpadded piece leaves a remainder of 2 and needs "==".
    const QByteArray payload19 = R"({"email":"abc@c.d"})";
    // Two pieces, with no signature, still decode. 19 bytes is six 3-byte groups (24 characters)
    // plus one byte (2 characters), which gives 26. Since 26 mod 4 = 2, the decoder must restore
    // "==".
    const QString padded = "h." + b64url(payload19);
    // Tokens whose payload cannot be read as base64, and payloads without an email, give
    // missingEmail from the OAuth source. A payload that is readable but is not a JSON object with
    // a string email gives a Decoding error.
    const Row rows[] = {
        {named, GoogleSignInResult{"a@b.c", "Ann", named}, {}, {}},
        {unnamed, GoogleSignInResult{"a@b.c", "", unnamed}, {}, {}},
        {padded, GoogleSignInResult{"abc@c.d", "", padded}, {}, {}},
        {idToken(R"({"name":"Ann"})"), {}, Error::Source::OAuth, Case::missingEmail},
        {"onlyonepiece", {}, Error::Source::OAuth, Case::missingEmail},
        {"h..", {}, Error::Source::OAuth, Case::missingEmail},
        {"h.***.s", {}, Error::Source::OAuth, Case::missingEmail},
        {"h.a.s", {}, Error::Source::OAuth, Case::missingEmail},   // one character cannot be base64
        {idToken(R"({"email":5})"), {}, Error::Source::Decoding, {}},
        {idToken("not json"), {}, Error::Source::Decoding, {}},
        {idToken("[1]"), {}, Error::Source::Decoding, {}},
    };
    // Confirms the arithmetic above, so the padding row really needs padding.
    ASSERT_EQ(b64url(payload19).size() % 4, 2);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.token.toStdString());
        const auto outcome = GoogleOAuth::decodeIDToken(row.token);
        if (row.result) {
            ASSERT_TRUE(std::holds_alternative<GoogleSignInResult>(outcome)) << errorOf(outcome)->description().toStdString();
            EXPECT_EQ(std::get<GoogleSignInResult>(outcome), *row.result);
            continue;
        }
        const Error *error = errorOf(outcome);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->source, *row.errorSource);
        // Decoding rows carry no case; only OAuth rows check one.
        if (row.errorCase)
            EXPECT_TRUE(error->is(*row.errorCase)) << error->description().toStdString();
    }
}

TEST_F(GoogleOAuthTest, FullSignInThroughTheDeliveredCallback)
{
    const QString token = idToken(R"({"email":"ann@example.com","name":"Ann"})");
    server.route("POST", "/google/token", FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", token}}).toJson()));

    auto run = signIn();
    // signIn returns before anything is decided: completion waits for the browser's answer.
    EXPECT_FALSE(run->done);
    ASSERT_TRUE(browserOpened());

    const QUrl auth = opened.first();
    // The parameters come in a fixed order. The redirect is the loopback listener on any port, the
    // scope spaces are encoded as %20, and the challenge and state are 43 base64url characters
    // each.
    const QRegularExpression shape("^" + QRegularExpression::escape(server.baseUrl()) +
                                   "/google/auth\\?client_id=123-abc\\.apps\\.googleusercontent\\.com"
                                   "&redirect_uri=http://127\\.0\\.0\\.1:\\d+/oauth2callback"
                                   "&response_type=code&scope=openid%20email%20profile&code_challenge=[A-Za-z0-9_-]{43}"
                                   "&code_challenge_method=S256&state=[A-Za-z0-9_-]{43}$");
    EXPECT_TRUE(shape.match(auth.toString(QUrl::FullyEncoded)).hasMatch()) << auth.toString().toStdString();
    // The callback scheme stays the client id reversed.
    ASSERT_TRUE(oauth->activeSession());
    EXPECT_EQ(oauth->activeSession()->callbackScheme(), "com.googleusercontent.apps.123-abc");
    const QUrlQuery query(auth);
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    const QString challenge = query.queryItemValue("code_challenge");

    // A link that does not answer this sign-in (no state, an empty or another one) is ignored.
    {
        // Each rejected link must log one line that quotes neither the code nor the error text.
        test::LogRecorder logs;
        for (const char *query : {"code=1", "state=&code=1", "state=not-ours&code=1", "state=&error=server_error"})
            EXPECT_FALSE(WebAuthSession::deliverCallback(QUrl(QString("com.googleusercontent.apps.123-abc:/oauth2callback?") + query)))
                << query;
        EXPECT_EQ(logs.lines.size(), 4);
        for (const QString &line : logs.lines)
            EXPECT_FALSE(line.contains("code") || line.contains("server_error")) << line.toStdString();
        QTest::qWait(20);
        EXPECT_FALSE(run->done);
    }
    // The code keeps its "/" and "+" as written; the form body later holds exactly "4/0Ab+c".
    EXPECT_TRUE(WebAuthSession::deliverCallback(callback("code=4/0Ab+c")));
    ASSERT_TRUE(test::waitUntil([&] { return run->done; }));
    ASSERT_TRUE(std::holds_alternative<GoogleSignInResult>(*run->outcome))
        << errorOf(*run->outcome)->description().toStdString();
    EXPECT_EQ(std::get<GoogleSignInResult>(*run->outcome), (GoogleSignInResult{"ann@example.com", "Ann", token}));
    // The session is released once the sign-in has completed.
    EXPECT_EQ(oauth->activeSession(), nullptr);

    const auto exchanges = server.requestsTo("/google/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The form is decoded so that encoded characters of the code compare as sent.
    const QUrlQuery form(QString::fromUtf8(exchanges[0].body));
    EXPECT_EQ(form.queryItemValue("code", QUrl::FullyDecoded), "4/0Ab+c");
    // The exchange names the redirect the authorisation request named.
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    // The verifier sent in the exchange must hash to the challenge sent earlier, tying the two
    // requests to one sign-in.
    EXPECT_EQ(GoogleOAuth::codeChallenge(form.queryItemValue("code_verifier")), challenge);
}

TEST_F(GoogleOAuthTest, LoopbackRedirectCompletesOnceThroughTheBrowser)
{
    const QString token = idToken(R"({"email":"ann@example.com","name":"Ann"})");
    test::LogRecorder logs;
    // The fake authorisation page sends the browser back to the redirect with this query. The code
    // is percent-encoded there and is expected to reach the exchange decoded, as "4/0Abc".
    server.route("GET", "/google/auth", test::googleConsent("code=4%2F0Abc&scope=email%20openid"));
    server.route("POST", "/google/token", FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", token}}).toJson()));

    auto run = signIn();
    ASSERT_TRUE(browserOpened());
    const QUrlQuery query(opened.first());
    // The redirect is plain HTTP on the loopback host, with a port chosen at run time and the
    // fixed callback path.
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    EXPECT_EQ(redirect.scheme(), "http");
    EXPECT_EQ(redirect.host(), "127.0.0.1");
    EXPECT_GT(redirect.port(), 0);
    EXPECT_EQ(redirect.path(), "/oauth2callback");
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(query.queryItemValue("state")).hasMatch());
    EXPECT_EQ(query.queryItems().last().first, "state") << "after the items Google defines the order of";

    // Follows the consent page's redirect into the listener, which must answer with a page telling
    // the user to return.
    const test::BrowserVisit tab = test::visitInBrowser(opened.first());
    EXPECT_EQ(tab.status, 200);
    EXPECT_EQ(tab.finalUrl.port(), redirect.port());
    EXPECT_TRUE(tab.body.contains("return to Sorvane")) << tab.body.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return run->done; }));
    ASSERT_TRUE(std::holds_alternative<GoogleSignInResult>(*run->outcome))
        << errorOf(*run->outcome)->description().toStdString();
    EXPECT_EQ(std::get<GoogleSignInResult>(*run->outcome).idToken, token);
    const QUrlQuery form(QString::fromUtf8(server.requestsTo("/google/token").value(0).body));
    EXPECT_EQ(form.queryItemValue("code", QUrl::FullyDecoded), "4/0Abc");
    // The exchange names the same loopback redirect the authorisation request used.
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect.toString());
    EXPECT_EQ(GoogleOAuth::codeChallenge(form.queryItemValue("code_verifier")), query.queryItemValue("code_challenge"));

    // The listener is gone: a second request (a reload) finds nobody and changes nothing.
    const test::BrowserVisit again = test::visitInBrowser(tab.finalUrl);
    // One answer only: after completing, the listener no longer serves the redirect.
    EXPECT_NE(again.status, 200);
    QTest::qWait(20);
    EXPECT_EQ(server.requestsTo("/google/token").size(), 1);
    // The log recorder must stay empty, so the code, verifier and token are never written.
    EXPECT_TRUE(logs.lines.isEmpty()) << "nothing of the code, verifier or token is written";
}

TEST_F(GoogleOAuthTest, LoopbackIgnoresWhatIsNotTheAnswerToItsRequest)
{
    server.route("POST", "/google/token", FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", idToken(R"({"email":"e@x.y"})")}}).toJson()));
    auto run = signIn();
    ASSERT_TRUE(browserOpened());
    const QUrlQuery query(opened.first());
    const QString redirect = query.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    const QString state = query.queryItemValue("state");

    struct Row {
        QString url;
        int status;
    };
    // A wrong, missing or shortened state (42 of 43 characters) gets 400. Other paths, including
    // the root and a sub-path of the redirect, get 404 even when they carry the right state.
    const Row rows[] = {
        {redirect + "?state=not-ours&code=1", 400},
        {redirect + "?code=1", 400},
        {redirect + "?state=" + state.left(42) + "&code=1", 400},
        {QUrl(redirect).resolved(QUrl("/favicon.ico")).toString(), 404},
        {QUrl(redirect).resolved(QUrl("/")).toString() + "?state=" + state + "&code=1", 404},
        {redirect + "/more?state=" + state + "&code=1", 404},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url.toStdString());
        EXPECT_EQ(test::visitInBrowser(QUrl(row.url)).status, row.status);
    }
    QTest::qWait(20);
    // None of these visits may finish the sign-in or start an exchange.
    EXPECT_FALSE(run->done) << "still waiting for the real answer";
    EXPECT_EQ(server.requestsTo("/google/token").size(), 0);

    // The matching state on the exact path completes the sign-in, and the code is passed on
    // unchanged.
    EXPECT_EQ(test::visitInBrowser(QUrl(redirect + "?state=" + state + "&code=real")).status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return run->done; }));
    EXPECT_TRUE(std::holds_alternative<GoogleSignInResult>(*run->outcome));
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(server.requestsTo("/google/token").value(0).body)).queryItemValue("code"), "real");
}

TEST(LoopbackRedirectListener, IdleConnectionsNeverStarveTheRealRedirect)
{
    LoopbackRedirect listener("/oauth2callback", "s1");
    // A short deadline so that the idle connections are closed quickly within the test.
    listener.setRequestDeadline(std::chrono::milliseconds(300));
    ASSERT_TRUE(listener.listen());
    QList<QUrl> received;
    QObject::connect(&listener, &LoopbackRedirect::received, [&](const QUrl &url) { received.append(url); });

    // Browsers open connections ahead of need; a local program can hold many on purpose.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // 40 silent connections occupy the listener before the real request arrives.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, listener.redirectUri().port());
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    // The real redirect must still be served despite the idle connections.
    const test::BrowserVisit visit = test::visitInBrowser(QUrl(listener.redirectUri().toString() + "?state=s1&code=c"));
    EXPECT_EQ(visit.status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(QUrlQuery(received.first()).queryItemValue("code"), "c");
    // Whoever stays silent past the deadline is let go.
    EXPECT_TRUE(test::waitUntil([&] {
        // Every idle socket must end up disconnected once the deadline has passed.
        return std::all_of(idle.begin(), idle.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    }));
}

TEST_F(GoogleOAuthTest, LoopbackErrorsFromGoogle)
{
    struct Row {
        QByteArray answer;
        std::optional<Case> error;
        const char *text;
    };
    // access_denied reads as a cancel. Any other error is reported with the app's fixed wording,
    // and no code is exchanged in either case.
    const Row rows[] = {
        {"error=access_denied", Case::cancelled, "Sign-in was cancelled"},   // the listener declined
        {"error=server_error", Case::failed, "Google sign-in failed: Google reported an error"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        opened.clear();
        server.route("GET", "/google/auth", test::googleConsent(row.answer));
        auto run = signIn();
        ASSERT_TRUE(browserOpened());
        EXPECT_EQ(test::visitInBrowser(opened.first()).status, 200);
        const Error *error = finishedWithError(run);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(*row.error));
        EXPECT_EQ(error->description(), row.text);
    }
    // No exchange request was made in any row.
    EXPECT_EQ(server.requestsTo("/google/token").size(), 0);
}

TEST_F(GoogleOAuthTest, TheWaitEndsAsCancelledAfterTheTimeLimit)
{
    // 100 ms time limit, so the wait ends without any answer.
    oauth->setTimeLimit(std::chrono::milliseconds(100));
    auto run = signIn();
    ASSERT_TRUE(browserOpened());
    const QString redirect = QUrlQuery(opened.first()).queryItemValue("redirect_uri", QUrl::FullyDecoded);
    const Error *error = finishedWithError(run);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Case::cancelled));
    // The session is released on timeout, and its listener stops accepting connections.
    EXPECT_EQ(oauth->activeSession(), nullptr);
    // Nothing listens any more.
    EXPECT_EQ(test::visitInBrowser(QUrl(redirect + "?code=1")).error, QNetworkReply::ConnectionRefusedError);
}

TEST_F(GoogleOAuthTest, ASecondSignInCancelsTheFirst)
{
    auto first = signIn();
    ASSERT_TRUE(browserOpened(1));
    auto second = signIn();
    ASSERT_TRUE(browserOpened(2));
    // A guarded pointer is used, so the check after the first sign-in ends shows whether the newer
    // session survived.
    const QPointer<WebAuthSession> newer = oauth->activeSession();
    const Error *error = finishedWithError(first);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Case::cancelled));
    EXPECT_FALSE(second->done);
    // The older session ending late leaves the newer one active.
    ASSERT_TRUE(newer);
    // The older session's late end must not clear the newer one.
    EXPECT_EQ(oauth->activeSession(), newer.data());

    // The first tab's answer reaches nobody; the second's completes the newer sign-in.
    server.route("GET", "/google/auth", test::googleConsent("error=access_denied"));
    // The first listener is closed, so its tab is refused.
    EXPECT_EQ(test::visitInBrowser(opened[0]).error, QNetworkReply::ConnectionRefusedError);
    // The second tab reaches its listener; the access_denied consent then ends the second sign-in
    // as cancelled.
    EXPECT_EQ(test::visitInBrowser(opened[1]).status, 200);
    error = finishedWithError(second);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Case::cancelled));
}

TEST_F(GoogleOAuthTest, TokenFormValuesAreEncodedWhole)
{
    // Each value is encoded whole, so "+", "&" and "=" in the code cannot split fields. A space
    // becomes %20 and "%" becomes %25, while the unreserved "~._-" is kept.
    const QByteArray body = GoogleOAuth::tokenRequestBody("a+b&c=d", "v~._-", "id 1%", "x.y:/oauth2callback");
    // The field order is fixed, with code_verifier last.
    EXPECT_EQ(body, "client_id=id%201%25&code=a%2Bb%26c%3Dd&code_challenge_method=S256&grant_type=authorization_code"
                    "&redirect_uri=x.y%3A%2Foauth2callback&code_verifier=v~._-");
}

TEST_F(GoogleOAuthTest, RedirectQueryDecidesTheNextStep)
{
    const QString token = idToken(R"({"email":"e@x.y"})");
    server.route("POST", "/google/token", FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", token}}).toJson()));
    struct Row {
        const char *query;
        std::optional<Error> error;   // nothing: the code is exchanged and the sign-in succeeds
        const char *code;
    };
    // error=access_denied wins over a code present in the same link. A valueless error is ignored,
    // and the code is used. In "code&code=second" the first, empty code gives missingCode rather
    // than using the second. Any other error value is replaced by fixed text.
    const Row rows[] = {
        // Declining is a cancel; any other error is told in the app's words, never the link's.
        {"error=access_denied&code=1", Error::of(Case::cancelled), nullptr},
        {"error&code=abc", std::nullopt, "abc"},
        {"code&code=second", Error::of(Case::missingCode), nullptr},
        {"state=1", Error::of(Case::missingCode), nullptr},
        {"", Error::of(Case::missingCode), nullptr},
        {"error=Your%20account%20is%20locked,%20call%20555-0100", Error::of(Case::failed, "Google reported an error"), nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.query);
        server.clearRequests();
        opened.clear();
        auto run = signIn();
        ASSERT_TRUE(browserOpened());
        ASSERT_TRUE(WebAuthSession::deliverCallback(callback(row.query)));
        ASSERT_TRUE(test::waitUntil([&] { return run->done; }));
        if (row.error) {
            const Error *error = errorOf(*run->outcome);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->description(), row.error->description());
            // Error rows must not reach the token endpoint.
            EXPECT_EQ(server.requestCount(), 0);
        } else {
            EXPECT_TRUE(std::holds_alternative<GoogleSignInResult>(*run->outcome));
            ASSERT_EQ(server.requestCount(), 1);
            EXPECT_EQ(QUrlQuery(QString::fromUtf8(server.requests()[0].body)).queryItemValue("code"), row.code);
        }
    }
}

TEST_F(GoogleOAuthTest, ClientIdSources)
{
    // Bundle blank: the remote configuration's id is used as it came.
    setClientID(" \t ");
    // The remote configuration supplies the ID only once it has loaded.
    server.route("GET", "/api/config", FakeHttpServer::json(R"({"googleClientID":"x.remote"})"));
    // With a blank bundle and no remote configuration loaded yet, there is no ID.
    EXPECT_EQ(oauth->clientID(), std::nullopt);
    config.load();
    ASSERT_TRUE(test::waitUntil([&] { return config.isLoaded(); }));
    // The remote ID is used as it came, without any trimming.
    EXPECT_EQ(oauth->clientID(), "x.remote");
    const QString token = idToken(R"({"email":"rem@example.com"})");
    server.route("GET", "/google/auth", test::googleConsent("code=c"));
    server.route("POST", "/google/token", FakeHttpServer::json(QJsonDocument(QJsonObject{{"id_token", token}}).toJson()));
    auto run = signIn();
    ASSERT_TRUE(browserOpened());
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("client_id"), "x.remote");
    ASSERT_TRUE(oauth->activeSession());
    // The scheme is derived from whichever ID is in use: "x.remote" reversed gives "remote.x".
    EXPECT_EQ(oauth->activeSession()->callbackScheme(), "remote.x");
    // The browser finds its way back whatever the client id's scheme is registered for.
    EXPECT_EQ(test::visitInBrowser(opened[0]).status, 200);
    // The loopback redirect completes the sign-in whatever the scheme.
    ASSERT_TRUE(test::waitUntil([&] { return run->done; }));
    EXPECT_TRUE(std::holds_alternative<GoogleSignInResult>(*run->outcome));

    // The bundle wins, trimmed.
    setClientID("  b.bundle\t");
    // A bundle value takes precedence over the remote ID once set, and is trimmed.
    EXPECT_EQ(oauth->clientID(), "b.bundle");
}

TEST_F(GoogleOAuthTest, UnusableClientIdStopsBeforeAnySession)
{
    // "..." reverses to an empty scheme and "a b.c" holds a space. All three IDs are rejected
    // before a session is created or a browser opened.
    for (const QString id : {"", "...", "a b.c"}) {
        SCOPED_TRACE(id.toStdString());
        setClientID(id);   // "" also falls through to the empty remote configuration
        auto run = signIn();
        EXPECT_EQ(oauth->activeSession(), nullptr);
        const Error *error = finishedWithError(run);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(Case::missingClientID));
    }
    // No browser opened in any of the three cases.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GoogleOAuthTest, CancelAndStartFailure)
{
    auto run = signIn();
    ASSERT_TRUE(browserOpened());
    ASSERT_NE(oauth->activeSession(), nullptr);
    // cancelSignIn ends the sign-in as cancelled and releases the session.
    oauth->cancelSignIn();
    const Error *error = finishedWithError(run);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Case::cancelled));
    EXPECT_EQ(oauth->activeSession(), nullptr);

    // An opener that reports failure ends the sign-in with the start-failure text, and no session
    // is left.
    WebAuthSession::setOpener([](const QUrl &) { return false; });
    run = signIn();
    error = finishedWithError(run);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Google sign-in failed: Could not start authentication session");
    EXPECT_EQ(oauth->activeSession(), nullptr);
}

TEST_F(GoogleOAuthTest, ClosedScreenCancelsItsSessionSilently)
{
    auto owner = std::make_unique<QObject>();
    auto run = signIn(owner.get());
    ASSERT_TRUE(browserOpened());
    // The owner is destroyed while the browser is open.
    owner.reset();
    // The session is gone with its owner, so the callback is refused, and the completion never
    // runs.
    EXPECT_FALSE(WebAuthSession::deliverCallback(callback("code=1")));
    ASSERT_TRUE(test::waitUntil([&] { return oauth->activeSession() == nullptr; }));
    EXPECT_FALSE(run->done);

    // Closed before the browser opened: it never opens.
    opened.clear();
    // This time the owner is destroyed right after signIn, before the browser has opened.
    owner = std::make_unique<QObject>();
    run = signIn(owner.get());
    owner.reset();
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(run->done);
    EXPECT_EQ(oauth->activeSession(), nullptr);
}

TEST_F(GoogleOAuthTest, TokenExchangeFailures)
{
    test::FakeResponse dropped;
    dropped.dropConnection = true;
    struct Row {
        const char *name;
        test::FakeResponse response;
        Error::Source source;
        QString text;   // the description, when it is the app's own
    };
    // A non-2xx body is quoted verbatim in an OAuth error; an empty one leaves the text ending
    // after ": ", and a body that is not UTF-8 is replaced by "HTTP error". A 200 without
    // id_token, or with a body that is not JSON, is a Decoding error, and a dropped connection is
    // a Transport error.
    const Row rows[] = {
        {"error body verbatim", FakeHttpServer::json(R"({"error": "invalid_grant"})", 400), Error::Source::OAuth,
         R"(Token exchange failed: {"error": "invalid_grant"})"},
        {"empty error body", FakeHttpServer::text("", "text/plain", 500), Error::Source::OAuth, "Token exchange failed: "},
        {"body not UTF-8", FakeHttpServer::text("\xff\xfe", "text/plain", 503), Error::Source::OAuth,
         "Token exchange failed: HTTP error"},
        {"no id_token", FakeHttpServer::json(R"({"access_token":"t"})"), Error::Source::Decoding, {}},
        {"not JSON", FakeHttpServer::text("<html>", "text/html", 200), Error::Source::Decoding, {}},
        {"dropped", dropped, Error::Source::Transport, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.route("POST", "/google/token", row.response);
        bool done = false;
        // Starts as a success value, so finding an error afterwards proves the completion wrote
        // it.
        GoogleOAuth::Outcome<QString> outcome = QString();
        oauth->exchangeCode("c", "v", "id", "r:/cb", &screen, [&](const GoogleOAuth::Outcome<QString> &o) {
            done = true;
            outcome = o;
        });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        const Error *error = errorOf(outcome);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->source, row.source);
        // Only rows worded by the app are compared exactly; the others need only a description
        // that is not empty.
        if (!row.text.isEmpty())
            EXPECT_EQ(error->description(), row.text);
        else
            EXPECT_FALSE(error->description().isEmpty());
    }
}
