/*
 * Handles a Supabase-style backend over HTTP: auth endpoints (sign-up, password and Google
 * sign-in, token refresh, password changes), REST reads and writes on tables, and avatar uploads
 * to storage. The session (access token, refresh token, expiry, email) is shared state, together
 * with a generation counter that beginSignIn and signOut raise; completions pass the generation
 * they started under to isCurrent and do nothing when it fails, so answers meant for an older
 * session are dropped. Calls that use the session go through sendWithSession, which renews an
 * expired token first, then sendSessionAttempt, which on a refused token renews once through the
 * shared refresh flight and retries once. Auth answers become Result values whose AuthError tells
 * a backend refusal from an outage. Failures found before any request is sent are reported through
 * a zero-delay timer tied to the caller's owner.
 */
#include "services/FirebaseService.h"

#include "platform/clock/Clock.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

// Per-request timeout of 60 seconds, used by auth, REST and storage requests alike.
constexpr int kTimeoutMs = 60000;

// Fixed descriptions for failures the client detects itself; they go into AuthError values or log
// lines.
const QString kNotConfigured = QStringLiteral("Backend not configured");
const QString kInvalidUrl = QStringLiteral("Invalid Supabase URL \u2014 check SUPABASE_URL");
const QString kInvalidResponse = QStringLiteral("Invalid network response");
const QString kInvalidToken = QStringLiteral("Invalid token response");
const QString kNotSignedIn = QStringLiteral("Not signed in");

// Year-one UTC instant that any current clock reading is after, so a token stamped with it counts
// as expired and would be renewed before use.
QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

// Prefixes every log line from this service so its entries can be told apart.
void logLine(const QString &text) { log::write(QStringLiteral("[FirebaseService] ") + text); }

// Completions never run inside the call that was given them.
void later(const QObject *owner, std::function<void()> fn) { QTimer::singleShot(0, owner, std::move(fn)); }

// Only a JSON string counts: a number, null or missing member under the key gives nullopt rather
// than some text form.
std::optional<QString> textMember(const QJsonObject &obj, const char *key)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// A body for a log line: UTF-8 or nothing, on one line.
QString bodyForLog(const QByteArray &body)
{
    // Strict UTF-8 decode: a body with invalid bytes logs as empty text rather than garbled
    // characters. CR and LF become spaces so one response stays one log entry.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return {};
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString transportDescription(const http::Response &r)
{
    // An unanswered request without error text is described as a bad address.
    return r.error.isEmpty() ? QStringLiteral("invalid address") : r.error;
}

bool isTransportFailure(const http::Response &r)
{
    using O = http::Response::Outcome;
    // The three outcomes in which no HTTP answer exists; every caller reports them as transport
    // failures, never as the backend's word.
    return r.outcome == O::TransportFailed || r.outcome == O::TimedOut || r.outcome == O::InvalidUrl;
}

// The backend's error code: "error_code", else "error" (the token endpoint's form).
QString errorCode(const QJsonObject &answer)
{
    // Falls back through value_or: {"error":"invalid_grant"} gives "invalid_grant"; a body with
    // neither member as a string gives an empty code.
    return textMember(answer, "error_code").value_or(textMember(answer, "error").value_or(QString()));
}

// The texts of the codes the client names itself.
std::optional<QString> knownMessage(const QString &code)
{
    // Codes are paired where two endpoints name the same failure differently, so both spellings
    // show one sentence.
    if (code == QLatin1String("user_already_exists") || code == QLatin1String("email_exists"))
        return QStringLiteral("An account with this email already exists");
    if (code == QLatin1String("invalid_credentials") || code == QLatin1String("invalid_grant"))
        return QStringLiteral("Incorrect email or password");
    if (code == QLatin1String("weak_password"))
        return QStringLiteral("Password must be at least 6 characters");
    if (code == QLatin1String("email_not_confirmed"))
        return QStringLiteral("Please confirm your email address first");
    if (code == QLatin1String("user_not_found"))
        return QStringLiteral("No account found with that email");
    return std::nullopt;
}

std::optional<QString> errorDetail(const QJsonObject &answer)
{
    // The first string among "msg", "error_description" and "message", in that order, wins;
    // nullopt when none is a string.
    std::optional<QString> detail = textMember(answer, "msg");
    if (!detail)
        detail = textMember(answer, "error_description");
    if (!detail)
        detail = textMember(answer, "message");
    return detail;
}

// The backend's own word on a request: a JSON object that names an error. Rate limits and
// failures of the service itself say nothing about the request, whatever their body.
bool isBackendRefusal(int status, const std::optional<QJsonObject> &answer)
{
    // Example: 400 with {"msg":"x"} is a refusal; 429 or 503 with the same body is not; 400 whose
    // body is not a JSON object is not either.
    if (status == 429 || status >= 500 || !answer)
        return false;
    return !errorCode(*answer).isEmpty() || errorDetail(*answer).has_value();
}

// The token endpoint's answer that this refresh token will never renew the session. Anything
// else (an outage, a wrong project key) leaves the session as it is.
bool isRefreshRefusal(const FirebaseService::AuthError &error)
{
    // Built once on first use; the codes that mean this refresh token is finished, as opposed to a
    // passing failure.
    static const QStringList codes{
        QStringLiteral("invalid_grant"),       QStringLiteral("refresh_token_not_found"),
        QStringLiteral("refresh_token_already_used"), QStringLiteral("session_not_found"),
        QStringLiteral("session_expired"),     QStringLiteral("bad_jwt"),
        QStringLiteral("user_not_found"),      QStringLiteral("user_banned"),
    };
    // An unreachable error never counts as a refusal, even if it happened to carry one of these
    // codes.
    return !error.unreachable() && codes.contains(error.code);
}

} // namespace

bool FirebaseService::AuthError::refusesCredentials() const
{
    // The codes that reject the email and password themselves; validation_failed is included, and
    // an unreachable error is never one.
    static const QStringList codes{QStringLiteral("invalid_credentials"), QStringLiteral("invalid_grant"),
                                   QStringLiteral("email_not_confirmed"), QStringLiteral("user_not_found"),
                                   QStringLiteral("validation_failed")};
    return !unreachable() && codes.contains(code);
}

// The one refresh request in flight, shared by every caller that needs a renewal meanwhile. It
// keeps the generation it started under and each waiter's owner as a guarded pointer, so a waiter
// whose owner was destroyed is skipped.
struct FirebaseService::RefreshFlight {
    quint64 generation = 0;
    struct Waiter {
        QPointer<const QObject> owner;
        std::function<void(Renewal)> done;
    };
    QList<Waiter> waiters;
};

// Created on first call and never deleted; the function-local static is initialised once.
FirebaseService &FirebaseService::shared()
{
    // Lives for the whole process; pending transfers are owned by their callers.
    static FirebaseService *instance = new FirebaseService;
    return *instance;
}

// The expiry starts in the distant past, matching a service with no session.
FirebaseService::FirebaseService(QObject *parent)
    : QObject(parent), m_tokenExpiry(distantPast())
{
}

FirebaseService::~FirebaseService() = default;

QString FirebaseService::supabaseURL()
{
    // Leading and trailing slashes and spaces are trimmed so paths can be appended with a leading
    // "/". Example: " host/ " becomes "host"; a value made only of slashes and spaces becomes
    // empty, which callers report as not configured.
    QString url = Endpoints::current().bundle.value(QStringLiteral("SUPABASE_URL"));
    auto trimmable = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char(' '); };
    qsizetype start = 0;
    qsizetype end = url.size();
    while (start < end && trimmable(url[start]))
        ++start;
    while (end > start && trimmable(url[end - 1]))
        --end;
    return url.mid(start, end - start);
}

// The project key sent as "apikey" on every request, signed in or not.
QString FirebaseService::anonKey() { return Endpoints::current().bundle.value(QStringLiteral("SUPABASE_ANON_KEY")); }

void FirebaseService::signOut()
{
    // Clears the whole session, raises the generation so answers still due are dropped, and
    // forgets the refresh flight so its waiters are never called and the next renewal starts
    // afresh.
    m_accessToken.reset();
    m_refreshToken.reset();
    m_tokenExpiry = distantPast();
    m_email.reset();
    ++m_generation;
    m_refresh.reset();
}

quint64 FirebaseService::beginSignIn()
{
    // A new sign-in makes every answer still due for the previous session stale, including
    // a refresh in flight, which would otherwise store the old session over the new one.
    ++m_generation;
    m_refresh.reset();
    return m_generation;
}

// --- Authentication ----------------------------------------------------------------------

void FirebaseService::authRequest(const QString &path, const QJsonObject &body, bool authorized,
                                  const QByteArray &method, const QObject *owner, Completion<QJsonObject> done)
{
    // Same as sendAuth, with the HTTP status dropped.
    sendAuth(path, body, authorized, method, owner, [done](const Result<QJsonObject> &answer, int) { done(answer); });
}

std::optional<http::Request> FirebaseService::authHttpRequest(const QString &path, const QJsonObject &body,
                                                              bool authorized, const QByteArray &method,
                                                              Result<QJsonObject> *failure) const
{
    // Builds the auth request or fills *failure and returns nullopt; failure must point at a
    // result, and it is written only on the nullopt path.
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        *failure = {AuthError{kNotConfigured, true}};
        return std::nullopt;
    }
    http::Request request;
    request.method = method;
    request.url = http::makeUrl(base, QStringLiteral("/auth/v1/") + path);
    if (!request.url.isValid()) {
        *failure = {AuthError{kInvalidUrl}};
        return std::nullopt;
    }
    request.timeoutMs = kTimeoutMs;
    request.headers = {{"Content-Type", "application/json"}, {"apikey", anonKey().toUtf8()}};
    // The bearer header is added only when asked for and a token exists; otherwise the request
    // carries the project key alone.
    if (authorized && m_accessToken)
        request.headers.append({"Authorization", "Bearer " + m_accessToken->toUtf8()});
    // The body is always compact JSON, even an empty object for a PUT.
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

namespace {

// An auth answer as a result: the answer object on a 2xx status with a JSON object, the
// backend's refusal when it said why, an outage for everything else.
FirebaseService::Result<QJsonObject> authResult(const http::Response &r)
{
    using Error = FirebaseService::AuthError;
    // Order matters: transport failures first, then requests with no HTTP answer, and only then
    // the body is parsed. Example: 400 with {"error_code":"weak_password","msg":"…"} gives the
    // fixed password sentence and code "weak_password", counted as a refusal; 502 with an HTML
    // page gives "Authentication failed", flagged as not the backend's word.
    if (isTransportFailure(r))
        return {Error{transportDescription(r), true}};
    if (!r.answered())
        return {Error{kInvalidResponse, false, true}};
    const auto doc = json::parse(r.body);
    const std::optional<QJsonObject> answer = doc && doc->isObject() ? std::optional(doc->object()) : std::nullopt;
    if (r.ok()) {
        // A captive portal's page, an empty body or an answer cut short: not the backend's.
        if (!answer)
            return {Error{kInvalidResponse, false, true}};
        return {*answer};
    }
    const QJsonObject object = answer.value_or(QJsonObject());
    const QString code = errorCode(object);
    Error error{FirebaseService::errorMessage(object), false, !isBackendRefusal(r.status, answer), code};
    // backendText marks a description taken from the backend's own detail rather than from the
    // client's known texts.
    error.backendText = !knownMessage(code) && errorDetail(object).has_value();
    return {error};
}

// A token this client can send: text, not empty, of the characters a header value takes
// without quoting (tokens are base64url pieces and dots).
bool isUsableToken(const QJsonValue &value)
{
    // Accepts only characters 0x21 to 0x7E: a space, control or non-ASCII character makes the
    // token unusable.
    if (!value.isString())
        return false;
    const QString token = value.toString();
    return !token.isEmpty()
        && std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// A session answer (sign-in, sign-up, refresh, Google exchange) as the client may keep it. A
// success that carries no usable access token is no session, however it came about: an
// outage, like a body that is not the backend's, and nothing of it is stored. Only a sign-up
// that waits for the address to be confirmed (`mayLackSession`) answers with no token at all.
FirebaseService::Result<QJsonObject> sessionResult(const FirebaseService::Result<QJsonObject> &answer,
                                                   bool mayLackSession)
{
    // Failures pass through unchanged. A missing or null access_token counts as absent; an empty
    // string or a number is present but unusable, so it fails even when mayLackSession is set.
    if (!answer.ok())
        return answer;
    const QJsonValue token = answer.value().value(QLatin1String("access_token"));
    const bool absent = token.isUndefined() || token.isNull();
    if (isUsableToken(token) || (absent && mayLackSession))
        return answer;
    return {FirebaseService::AuthError{kInvalidToken, false, true}};
}

} // namespace

void FirebaseService::sendAuth(const QString &path, const QJsonObject &body, bool authorized,
                               const QByteArray &method, const QObject *owner, AuthAnswer done)
{
    // Placeholder only; authHttpRequest overwrites it when it cannot build the request.
    Result<QJsonObject> failure{AuthError{}};
    const std::optional<http::Request> request = authHttpRequest(path, body, authorized, method, &failure);
    if (!request) {
        // Status 0 marks that no request went out.
        later(owner, [done, failure] { done(failure, 0); });
        return;
    }
    http::Client::send(*request, owner, [done](const http::Response &r) {
        // The status is passed on only when the server actually answered, 0 otherwise.
        done(authResult(r), r.answered() ? r.status : 0);
    });
}

void FirebaseService::storeSession(const QJsonObject &answer)
{
    // Both tokens are overwritten by whatever the answer holds, so an answer without refresh_token
    // leaves no refresh token. The email is replaced only when user.email is a string.
    m_accessToken = textMember(answer, "access_token");
    m_refreshToken = textMember(answer, "refresh_token");
    const QJsonValue user = answer.value("user");
    if (user.isObject()) {
        if (auto mail = textMember(user.toObject(), "email"))
            m_email = *mail;
    }
    const QJsonValue expiresIn = answer.value("expires_in");
    // A missing or non-numeric expires_in is taken as 3600 seconds.
    double lifetime = expiresIn.isDouble() ? expiresIn.toDouble() : 3600.0;
    // Keeps the arithmetic below finite whatever the backend sends.
    if (!std::isfinite(lifetime))
        lifetime = 3600.0;
    // The 60-second margin renews a little before the backend would refuse: expires_in 3600 gives
    // an expiry 3540 s from now. A zero or negative lifetime puts the expiry in the past, so the
    // next session call renews first.
    lifetime = std::clamp(lifetime, -1e9, 1e9);
    m_tokenExpiry = Clock::now().addMSecs(std::llround((lifetime - 60.0) * 1000.0));
}

QString FirebaseService::errorMessage(const QJsonObject &answer)
{
    // The client's own sentence for a known code, else the backend's detail, else a generic text.
    if (const auto known = knownMessage(errorCode(answer)))
        return *known;
    return errorDetail(answer).value_or(QStringLiteral("Authentication failed"));
}

bool FirebaseService::refusesToken(int status, const QByteArray &body)
{
    // 401 always refuses the token; only 400 and 403 are examined further, and a body that is not
    // a JSON object never counts. Example: 403 {"message":"JWT expired"} is a refusal; 400
    // {"statusCode":"403","message":"new row violates row-level security policy"} is not.
    if (status == 401)
        return true;
    if (status != 403 && status != 400)
        return false;
    const auto doc = json::parse(body);
    if (!doc || !doc->isObject())
        return false;
    const QJsonObject answer = doc->object();
    const QString code = errorCode(answer);
    if (code == QLatin1String("bad_jwt") || code == QLatin1String("session_not_found")
        || code.compare(QLatin1String("InvalidJWT"), Qt::CaseInsensitive) == 0)
        return true;
    // The table and storage services name the token only in their message ("JWT expired",
    // "invalid JWT: ...", "jwt malformed").
    for (const char *key : {"msg", "message", "error_description"})
        if (textMember(answer, key).value_or(QString()).contains(QLatin1String("jwt"), Qt::CaseInsensitive))
            return true;
    // The storage service wraps a failed token check as 403 "Unauthorized" (inside a 400) with
    // the check's own words. The same wrapper carries refusals of the request itself (a
    // row-level policy), so the message decides.
    const QJsonValue wrapped = answer.value(QLatin1String("statusCode"));
    // The wrapper's statusCode may arrive as a string or a number; both forms are accepted.
    const bool unauthorized = wrapped == QJsonValue(QStringLiteral("403")) || wrapped == QJsonValue(403)
        || code == QLatin1String("Unauthorized");
    if (!unauthorized)
        return false;
    const QString message = textMember(answer, "message").value_or(QString());
    return message.contains(QLatin1String("signature verification failed"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("invalid signature"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("claim timestamp check failed"), Qt::CaseInsensitive);
}

void FirebaseService::finishSignIn(const QString &email, quint64 generation, const Result<QJsonObject> &reply,
                                   bool mayLackSession, const Completion<QString> &done)
{
    // A stale answer returns without calling done at all.
    if (!isCurrent(generation))
        return;
    const Result<QJsonObject> answer = sessionResult(reply, mayLackSession);
    if (!answer.ok()) {
        done({answer.error()});
        return;
    }
    const QJsonObject &obj = answer.value();
    // The tokens are stored first, then the email is set to the one typed, overriding any address
    // the answer carried.
    storeSession(obj);
    m_email = email;
    const QJsonValue user = obj.value("user");
    std::optional<QString> id = user.isObject() ? textMember(user.toObject(), "id") : std::nullopt;
    // The id is looked for under "user" first, then at the top level of the answer.
    if (!id)
        id = textMember(obj, "id");
    // An answer without the user's id is not the backend's own: an outage, though its
    // tokens are kept.
    if (id)
        done({*id});
    else
        done({AuthError{kInvalidToken, false, true}});
}

void FirebaseService::signUp(const QString &email, const QString &password, const QObject *owner,
                             Completion<QString> done)
{
    // Sign-up is the only flow that passes mayLackSession, so an answer without a token still
    // completes with the user's id.
    const quint64 generation = beginSignIn();
    // Guards against the service being gone when the answer arrives.
    QPointer<FirebaseService> self(this);
    authRequest(QStringLiteral("signup"), {{"email", email}, {"password", password}}, false, "POST", owner,
                [self, generation, email, done](const Result<QJsonObject> &answer) {
                    if (self)
                        self->finishSignIn(email, generation, answer, true, done);
                });
}

void FirebaseService::signIn(const QString &email, const QString &password, const QObject *owner,
                             Completion<QString> done)
{
    // Password sign-in uses the token endpoint; a success here must carry a usable token.
    const quint64 generation = beginSignIn();
    QPointer<FirebaseService> self(this);
    authRequest(QStringLiteral("token?grant_type=password"), {{"email", email}, {"password", password}}, false,
                "POST", owner, [self, generation, email, done](const Result<QJsonObject> &answer) {
                    if (self)
                        self->finishSignIn(email, generation, answer, false, done);
                });
}

void FirebaseService::signInWithGoogle(const QString &idToken, const QObject *owner, std::function<void()> done)
{
    // done is called with no result for both success and failure, which is only logged; a stale
    // answer skips done entirely.
    const quint64 generation = beginSignIn();
    QPointer<FirebaseService> self(this);
    authRequest(QStringLiteral("token?grant_type=id_token"), {{"provider", "google"}, {"id_token", idToken}}, false,
                "POST", owner, [self, generation, done](const Result<QJsonObject> &reply) {
                    if (!self || !self->isCurrent(generation))
                        return;
                    const Result<QJsonObject> answer = sessionResult(reply, false);
                    if (answer.ok())
                        self->storeSession(answer.value());
                    else
                        logLine(QStringLiteral("Google IdP exchange failed: ") + answer.error().description());
                    done();
                });
}

void FirebaseService::resendVerification(const QObject *owner, Completion<> done)
{
    // Resending needs the stored email; it is sent without the bearer header.
    if (!m_email) {
        later(owner, [done] { done({AuthError{kNotSignedIn}}); });
        return;
    }
    authRequest(QStringLiteral("resend"), {{"type", "signup"}, {"email", *m_email}}, false, "POST", owner,
                [done](const Result<QJsonObject> &answer) {
                    if (answer.ok())
                        done({std::monostate{}});
                    else
                        done({answer.error()});
                });
}

void FirebaseService::recoverPassword(const QString &email, const QObject *owner, Completion<> done)
{
    // Not tied to a session: any email may be given, and the reply's body is not used beyond
    // success or failure.
    authRequest(QStringLiteral("recover"), {{"email", email}}, false, "POST", owner,
                [done](const Result<QJsonObject> &answer) {
                    if (answer.ok())
                        done({std::monostate{}});
                    else
                        done({answer.error()});
                });
}

void FirebaseService::updatePassword(const QString &newPassword, const QObject *owner, Completion<> done)
{
    // Checks once with an empty body so a missing configuration or bad address is reported before
    // the session machinery runs.
    if (!m_accessToken) {
        later(owner, [done] { done({AuthError{kNotSignedIn}}); });
        return;
    }
    Result<QJsonObject> failure{AuthError{}};
    if (!authHttpRequest(QStringLiteral("user"), {}, true, "PUT", &failure)) {
        later(owner, [done, failure] { done({failure.error()}); });
        return;
    }
    QPointer<FirebaseService> self(this);
    // Rebuilt at each attempt, so a retry after renewal carries the renewed token.
    auto build = [self, newPassword] {
        Result<QJsonObject> unused{AuthError{}};
        return self->authHttpRequest(QStringLiteral("user"), {{"password", newPassword}}, true, "PUT", &unused)
            .value_or(http::Request());
    };
    sendWithSession(m_generation, true, owner, build, [done](const SessionAnswer &answer) {
        using Session = SessionAnswer::Session;
        // The backend's text for a refused token is no sentence for the listener: a session
        // that cannot be renewed is gone; one that could not be renewed for an outage is an
        // outage.
        if (answer.session == Session::Ended) {
            done({AuthError{kNotSignedIn}});
            return;
        }
        if (answer.session == Session::NotRenewed) {
            // The outage flag is set only when the renewal itself could not be reached (not
            // retried); a renewed token refused again leaves it clear.
            done({AuthError{kNotSignedIn, false, !answer.retried}});
            return;
        }
        const Result<QJsonObject> result = authResult(answer.response);
        if (result.ok())
            done({std::monostate{}});
        else
            done({result.error()});
    });
}

void FirebaseService::refreshSession(const QObject *owner, std::function<void(bool)> done)
{
    // True only for Renewed; a refusal and an unreachable backend both give false.
    refreshFor(m_generation, owner, [done](Renewal renewal) { done(renewal == Renewal::Renewed); });
}

void FirebaseService::refreshFor(quint64 generation, const QObject *owner, std::function<void(Renewal)> done)
{
    // A stale generation returns without ever calling done.
    if (!isCurrent(generation))
        return;
    if (!m_refreshToken) {
        // Without a refresh token there is nothing to renew, reported as a refusal.
        later(owner, [done] { done(Renewal::Refused); });
        return;
    }
    if (!m_refresh) {
        // One request per refresh token: the backend accepts it once, so callers that arrive
        // while it is out wait for its answer instead of sending the same token again.
        auto flight = std::make_shared<RefreshFlight>();
        flight->generation = generation;
        m_refresh = flight;
        QPointer<FirebaseService> self(this);
        authRequest(QStringLiteral("token?grant_type=refresh_token"), {{"refresh_token", *m_refreshToken}}, false,
                    "POST", this, [self, flight](const Result<QJsonObject> &reply) {
                        if (!self)
                            return;
                        // Cleared only if it is still this flight; a later sign-in may already
                        // have replaced it.
                        if (self->m_refresh == flight)
                            self->m_refresh.reset();
                        if (!self->isCurrent(flight->generation))
                            return;
                        // Anything neither renewed nor refused counts as unreachable, which leaves
                        // the session as it is.
                        Renewal renewal = Renewal::Unreachable;
                        const Result<QJsonObject> answer = sessionResult(reply, false);
                        if (answer.ok()) {
                            self->storeSession(answer.value());
                            renewal = Renewal::Renewed;
                        } else if (isRefreshRefusal(answer.error())) {
                            renewal = Renewal::Refused;
                        } else {
                            logLine(QStringLiteral("session renewal failed: ") + answer.error().description());
                        }
                        // Each waiter whose owner still exists is told, and only while the
                        // flight's generation is current.
                        for (const auto &waiter : flight->waiters)
                            if (waiter.owner && self && self->isCurrent(flight->generation))
                                waiter.done(renewal);
                    });
    }
    // The caller that started the flight is added as a waiter like every later one.
    m_refresh->waiters.append(RefreshFlight::Waiter{QPointer<const QObject>(owner), std::move(done)});
}

void FirebaseService::endSession()
{
    // Does nothing once both tokens are gone, so several calls refused together log the end only
    // once. Unlike signOut, the generation stays, so other calls of this session still complete.
    if (!m_accessToken && !m_refreshToken)
        return;
    logLine(QStringLiteral("session ended: the backend refused to renew it"));
    m_accessToken.reset();
    m_refreshToken.reset();
    m_tokenExpiry = distantPast();
    m_email.reset();
    m_refresh.reset();
}

void FirebaseService::sendWithSession(quint64 generation, bool needsSession, const QObject *owner,
                                      std::function<http::Request()> build, SessionDone done)
{
    if (!isCurrent(generation))
        return;
    QPointer<FirebaseService> self(this);
    auto send = [self, generation, needsSession, owner, build, done] {
        if (self && self->isCurrent(generation))
            self->sendSessionAttempt(generation, needsSession, false, owner, build, done);
    };
    // No token means an anonymous request goes straight out; a token at or past its expiry is
    // renewed first.
    if (!m_accessToken || Clock::now() < m_tokenExpiry) {
        send();
        return;
    }
    // A renewal that fails for an outage still lets the call try the token it has.
    refreshFor(generation, owner, [send](Renewal) { send(); });
}

void FirebaseService::sendSessionAttempt(quint64 generation, bool needsSession, bool isRetry, const QObject *owner,
                                         std::function<http::Request()> build, SessionDone done)
{
    using Session = SessionAnswer::Session;
    // At most two attempts: the first, and one retry after a renewal or a token change.
    if (needsSession && !m_accessToken) {
        // Ended meanwhile: without a token the request would go out under the anonymous key.
        later(owner, [done, isRetry] { done({http::Response(), Session::Ended, isRetry}); });
        return;
    }
    // The token this attempt used, to tell later whether another call renewed it meanwhile.
    const std::optional<QString> sentToken = m_accessToken;
    QPointer<FirebaseService> self(this);
    http::Client::send(build(), owner, [=](const http::Response &r) {
        if (!self || !self->isCurrent(generation))
            return;
        // An unanswered request or an answer that is not a token refusal goes back as Used,
        // whatever its status.
        if (!r.answered() || !refusesToken(r.status, r.body)) {
            done({r, Session::Used, isRetry});
            return;
        }
        if (isRetry) {
            // The second attempt refused again: the session is not renewed and no further retry
            // follows.
            done({r, Session::NotRenewed, true});
            return;
        }
        // Another call renewed the session while this one was out: its token may do.
        if (self->m_accessToken && self->m_accessToken != sentToken) {
            self->sendSessionAttempt(generation, needsSession, true, owner, build, done);
            return;
        }
        self->refreshFor(generation, owner, [=](Renewal renewal) {
            if (!self || !self->isCurrent(generation))
                return;
            switch (renewal) {
            case Renewal::Renewed:
                self->sendSessionAttempt(generation, needsSession, true, owner, build, done);
                return;
            case Renewal::Refused:
                // Refused renewal ends the session locally before reporting Ended, so later calls
                // do not resend the dead token.
                self->endSession();
                done({r, Session::Ended, false});
                return;
            case Renewal::Unreachable:
                done({r, Session::NotRenewed, false});
                return;
            }
        });
    });
}

// --- Tables ------------------------------------------------------------------------------

void FirebaseService::restRequest(const QUrl &url, const QByteArray &method, const std::optional<QByteArray> &body,
                                  bool preferMerge, const QObject *owner,
                                  std::function<void(std::optional<QByteArray>)> done)
{
    // Uses whatever generation is current when called.
    restRequestFor(m_generation, url, method, body, preferMerge, owner, std::move(done));
}

void FirebaseService::restRequestFor(quint64 generation, const QUrl &url, const QByteArray &method,
                                     const std::optional<QByteArray> &body, bool preferMerge, const QObject *owner,
                                     RestDone done)
{
    QPointer<FirebaseService> self(this);
    // Reads the token when the request is built, so a retry picks up a renewed one.
    auto build = [self, url, method, body, preferMerge] {
        http::Request request;
        request.method = method;
        request.url = url;
        request.timeoutMs = kTimeoutMs;
        request.headers = {{"Content-Type", "application/json"}, {"apikey", anonKey().toUtf8()}};
        if (self && self->m_accessToken)
            request.headers.append({"Authorization", "Bearer " + self->m_accessToken->toUtf8()});
        if (preferMerge)
            request.headers.append(http::Header("Prefer", "resolution=merge-duplicates,return=minimal"));
        if (body)
            request.body = *body;
        return request;
    };
    const QString name = QString::fromLatin1(method);
    // Reads may go out with the anonymous key; writes only under the session.
    const bool needsSession = method != "GET";
    sendWithSession(generation, needsSession, owner, build, [name, done](const SessionAnswer &answer) {
        const http::Response &r = answer.response;
        // Ended with no answer means sendSessionAttempt found no token and sent nothing.
        if (answer.session == SessionAnswer::Session::Ended && !r.answered()) {
            logLine(QStringLiteral("REST %1 skipped: no backend session").arg(name));
            done(std::nullopt);
            return;
        }
        if (isTransportFailure(r)) {
            logLine(QStringLiteral("REST %1 error: %2").arg(name, transportDescription(r)));
            done(std::nullopt);
            return;
        }
        if (r.ok()) {
            done(r.body);
            return;
        }
        const int status = r.answered() ? r.status : 0;
        // A failure after a renewal is logged without its body; other failures log the body on one
        // line.
        if (answer.retried)
            logLine(QStringLiteral("REST %1 failed (%2) after refresh").arg(name).arg(status));
        else
            logLine(QStringLiteral("REST %1 failed (%2): %3").arg(name).arg(status).arg(bodyForLog(r.body)));
        done(std::nullopt);
    });
}

void FirebaseService::upsert(const QString &table, const QJsonObject &row, const QObject *owner,
                             std::function<void()> done)
{
    // Writes need a session; without one done is still called, later, with nothing sent.
    if (!m_accessToken) {
        logLine(QStringLiteral("REST POST skipped: no backend session"));
        later(owner, done);
        return;
    }
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        logLine(QStringLiteral("REST POST error: ") + kNotConfigured);
        later(owner, done);
        return;
    }
    const QUrl url = http::makeUrl(base, QStringLiteral("/rest/v1/") + table);
    if (!url.isValid()) {
        later(owner, done);
        return;
    }
    // The result is dropped: done only signals completion. preferMerge asks the backend to merge a
    // duplicate row instead of failing.
    restRequestFor(m_generation, url, "POST", QJsonDocument(row).toJson(QJsonDocument::Compact), true, owner,
                   [done](const std::optional<QByteArray> &) { done(); });
}

void FirebaseService::fetchRow(const QString &table, const QString &email, const QObject *owner,
                               std::function<void(const RowRead<QJsonObject> &)> done)
{
    fetchRowFor(m_generation, table, email, owner, std::move(done));
}

void FirebaseService::fetchRowFor(quint64 generation, const QString &table, const QString &email,
                                  const QObject *owner, std::function<void(const RowRead<QJsonObject> &)> done)
{
    using Read = RowRead<QJsonObject>;
    // Reports Read::failure for configuration, address, transport and answer-shape problems alike.
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        logLine(QStringLiteral("REST GET error: ") + kNotConfigured);
        later(owner, [done] { done(Read::failure()); });
        return;
    }
    // The value is encoded strictly: a "+" sent raw would reach the filter as a space.
    const QUrl url = http::makeUrl(base, QStringLiteral("/rest/v1/") + table,
                                   {{QStringLiteral("email"), QStringLiteral("eq.") + email},
                                    {QStringLiteral("limit"), QStringLiteral("1")}});
    if (!url.isValid()) {
        later(owner, [done] { done(Read::failure()); });
        return;
    }
    // The query is email=eq.<email>&limit=1, so at most one row is expected.
    restRequestFor(generation, url, "GET", std::nullopt, false, owner,
                   [done, name = table](const std::optional<QByteArray> &body) {
                       if (!body) {
                           done(Read::failure());
                           return;
                       }
                       const auto doc = json::parse(*body);
                       const QJsonArray array = doc && doc->isArray() ? doc->array() : QJsonArray();
                       // Example: "[]" gives missing, "[{"a":1}]" gives that row, and "{"a":1}" or
                       // an array holding a number gives failure.
                       const bool rows = doc && doc->isArray()
                           && std::all_of(array.begin(), array.end(),
                                          [](const QJsonValue &row) { return row.isObject(); });
                       if (!rows) {
                           logLine(QStringLiteral("REST GET %1: the answer is not rows").arg(name));
                           done(Read::failure());
                           return;
                       }
                       done(array.isEmpty() ? Read::missing() : Read::of(array.first().toObject()));
                   });
}

void FirebaseService::fetchUserRow(const QString &email, const QObject *owner,
                                   std::function<void(const RowRead<UserRow> &)> done)
{
    fetchRowFor(m_generation, QStringLiteral("users"), email, owner, [done](const RowRead<QJsonObject> &read) {
        // The outcome is kept; a row is parsed only when one was found, otherwise a default
        // UserRow travels with it.
        done({read.outcome, read.found() ? UserRow::fromRow(read.row) : UserRow()});
    });
}

void FirebaseService::fetchLibraryRow(const QString &email, const QObject *owner,
                                      std::function<void(const RowRead<LibraryRow> &)> done)
{
    fetchRowFor(m_generation, QStringLiteral("libraries"), email, owner, [done](const RowRead<QJsonObject> &read) {
        // Same shape as fetchUserRow, for the libraries table.
        done({read.outcome, read.found() ? LibraryRow::fromRow(read.row) : LibraryRow()});
    });
}

// --- Storage -----------------------------------------------------------------------------

void FirebaseService::uploadAvatar(const QString &email, const QByteArray &jpeg, const QObject *owner,
                                   std::function<void(std::optional<QString>)> done)
{
    // Uploads need a session; without one done gets nullopt, later.
    if (!m_accessToken) {
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        logLine(QStringLiteral("avatar upload error: ") + kNotConfigured);
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    const QString object = backend::avatarObjectName(email);
    const QUrl url = http::makeUrl(base, QStringLiteral("/storage/v1/object/avatars/") + object);
    if (!url.isValid()) {
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    QPointer<FirebaseService> self(this);
    auto build = [self, url, jpeg] {
        http::Request request;
        request.method = "POST";
        request.url = url;
        request.timeoutMs = kTimeoutMs;
        // x-upsert lets a second upload overwrite the same object name.
        request.headers = {{"apikey", anonKey().toUtf8()}, {"Content-Type", "image/jpeg"}, {"x-upsert", "true"}};
        if (self && self->m_accessToken)
            request.headers.append({"Authorization", "Bearer " + self->m_accessToken->toUtf8()});
        request.body = jpeg;
        return request;
    };
    sendWithSession(m_generation, true, owner, build, [base, object, done](const SessionAnswer &answer) {
        const http::Response &r = answer.response;
        if (isTransportFailure(r)) {
            logLine(QStringLiteral("avatar upload error: ") + transportDescription(r));
            done(std::nullopt);
            return;
        }
        // Ended or NotRenewed, or any non-2xx answer, gives nullopt.
        if (answer.session != SessionAnswer::Session::Used || !r.ok()) {
            logLine(QStringLiteral("avatar upload failed"));
            done(std::nullopt);
            return;
        }
        // The stamp changes the address at every upload, so picture caches fetch it anew.
        const qint64 stamp = Clock::now().toSecsSinceEpoch();
        done(base + QStringLiteral("/storage/v1/object/public/avatars/") + object + QStringLiteral("?v=")
             + QString::number(stamp));
    });
}

} // namespace sorvane
