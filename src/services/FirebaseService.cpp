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

constexpr int kTimeoutMs = 60000;

const QString kNotConfigured = QStringLiteral("Backend not configured");
const QString kInvalidUrl = QStringLiteral("Invalid Supabase URL \u2014 check SUPABASE_URL");
const QString kInvalidResponse = QStringLiteral("Invalid network response");
const QString kInvalidToken = QStringLiteral("Invalid token response");
const QString kNotSignedIn = QStringLiteral("Not signed in");

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

void logLine(const QString &text) { log::write(QStringLiteral("[FirebaseService] ") + text); }

// Completions never run inside the call that was given them.
void later(const QObject *owner, std::function<void()> fn) { QTimer::singleShot(0, owner, std::move(fn)); }

std::optional<QString> textMember(const QJsonObject &obj, const char *key)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// A body for a log line: UTF-8 or nothing, on one line.
QString bodyForLog(const QByteArray &body)
{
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
    return r.error.isEmpty() ? QStringLiteral("invalid address") : r.error;
}

bool isTransportFailure(const http::Response &r)
{
    using O = http::Response::Outcome;
    return r.outcome == O::TransportFailed || r.outcome == O::TimedOut || r.outcome == O::InvalidUrl;
}

} // namespace

struct FirebaseService::RefreshFlight {
    quint64 generation = 0;
    struct Waiter {
        QPointer<const QObject> owner;
        std::function<void(bool)> done;
    };
    QList<Waiter> waiters;
};

FirebaseService &FirebaseService::shared()
{
    // Lives for the whole process; pending transfers are owned by their callers.
    static FirebaseService *instance = new FirebaseService;
    return *instance;
}

FirebaseService::FirebaseService(QObject *parent)
    : QObject(parent), m_tokenExpiry(distantPast())
{
}

FirebaseService::~FirebaseService() = default;

QString FirebaseService::supabaseURL()
{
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

QString FirebaseService::anonKey() { return Endpoints::current().bundle.value(QStringLiteral("SUPABASE_ANON_KEY")); }

void FirebaseService::signOut()
{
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
    sendAuth(path, body, authorized, method, owner, [done](const Result<QJsonObject> &answer, int) { done(answer); });
}

void FirebaseService::sendAuth(const QString &path, const QJsonObject &body, bool authorized,
                               const QByteArray &method, const QObject *owner, AuthAnswer done)
{
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        later(owner, [done] { done({AuthError{kNotConfigured, true}}, 0); });
        return;
    }
    http::Request request;
    request.method = method;
    request.url = http::makeUrl(base, QStringLiteral("/auth/v1/") + path);
    if (!request.url.isValid()) {
        later(owner, [done] { done({AuthError{kInvalidUrl}}, 0); });
        return;
    }
    request.timeoutMs = kTimeoutMs;
    request.headers = {{"Content-Type", "application/json"}, {"apikey", anonKey().toUtf8()}};
    if (authorized && m_accessToken)
        request.headers.append({"Authorization", "Bearer " + m_accessToken->toUtf8()});
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    http::Client::send(request, owner, [done](const http::Response &r) {
        if (isTransportFailure(r)) {
            done({AuthError{transportDescription(r), true}}, 0);
            return;
        }
        if (!r.answered()) {
            done({AuthError{kInvalidResponse}}, 0);
            return;
        }
        const auto doc = json::parse(r.body);
        const QJsonObject answer = doc && doc->isObject() ? doc->object() : QJsonObject();
        if (r.ok())
            done({answer}, r.status);
        else
            done({AuthError{errorMessage(answer), false, r.status >= 500}}, r.status);
    });
}

void FirebaseService::storeSession(const QJsonObject &answer)
{
    m_accessToken = textMember(answer, "access_token");
    m_refreshToken = textMember(answer, "refresh_token");
    const QJsonValue user = answer.value("user");
    if (user.isObject()) {
        if (auto mail = textMember(user.toObject(), "email"))
            m_email = *mail;
    }
    const QJsonValue expiresIn = answer.value("expires_in");
    double lifetime = expiresIn.isDouble() ? expiresIn.toDouble() : 3600.0;
    // Keeps the arithmetic below finite whatever the backend sends.
    if (!std::isfinite(lifetime))
        lifetime = 3600.0;
    lifetime = std::clamp(lifetime, -1e9, 1e9);
    m_tokenExpiry = Clock::now().addMSecs(std::llround((lifetime - 60.0) * 1000.0));
}

QString FirebaseService::errorMessage(const QJsonObject &answer)
{
    const QString code = textMember(answer, "error_code").value_or(textMember(answer, "error").value_or(QString()));
    std::optional<QString> detail = textMember(answer, "msg");
    if (!detail)
        detail = textMember(answer, "error_description");
    if (!detail)
        detail = textMember(answer, "message");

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
    return detail.value_or(QStringLiteral("Authentication failed"));
}

void FirebaseService::finishSignIn(const QString &email, quint64 generation, const Result<QJsonObject> &answer,
                                   const Completion<QString> &done)
{
    if (!isCurrent(generation))
        return;
    if (!answer.ok()) {
        done({answer.error()});
        return;
    }
    const QJsonObject &obj = answer.value();
    storeSession(obj);
    m_email = email;
    const QJsonValue user = obj.value("user");
    std::optional<QString> id = user.isObject() ? textMember(user.toObject(), "id") : std::nullopt;
    if (!id)
        id = textMember(obj, "id");
    if (id)
        done({*id});
    else
        done({AuthError{kInvalidToken}});
}

void FirebaseService::signUp(const QString &email, const QString &password, const QObject *owner,
                             Completion<QString> done)
{
    const quint64 generation = beginSignIn();
    QPointer<FirebaseService> self(this);
    authRequest(QStringLiteral("signup"), {{"email", email}, {"password", password}}, false, "POST", owner,
                [self, generation, email, done](const Result<QJsonObject> &answer) {
                    if (self)
                        self->finishSignIn(email, generation, answer, done);
                });
}

void FirebaseService::signIn(const QString &email, const QString &password, const QObject *owner,
                             Completion<QString> done)
{
    const quint64 generation = beginSignIn();
    QPointer<FirebaseService> self(this);
    authRequest(QStringLiteral("token?grant_type=password"), {{"email", email}, {"password", password}}, false,
                "POST", owner, [self, generation, email, done](const Result<QJsonObject> &answer) {
                    if (self)
                        self->finishSignIn(email, generation, answer, done);
                });
}

void FirebaseService::signInWithGoogle(const QString &idToken, const QObject *owner, std::function<void()> done)
{
    const quint64 generation = beginSignIn();
    QPointer<FirebaseService> self(this);
    authRequest(QStringLiteral("token?grant_type=id_token"), {{"provider", "google"}, {"id_token", idToken}}, false,
                "POST", owner, [self, generation, done](const Result<QJsonObject> &answer) {
                    if (!self || !self->isCurrent(generation))
                        return;
                    if (answer.ok())
                        self->storeSession(answer.value());
                    else
                        logLine(QStringLiteral("Google IdP exchange failed: ") + answer.error().description());
                    done();
                });
}

void FirebaseService::resendVerification(const QObject *owner, Completion<> done)
{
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
    if (!m_accessToken) {
        later(owner, [done] { done({AuthError{kNotSignedIn}}); });
        return;
    }
    const quint64 generation = m_generation;
    QPointer<FirebaseService> self(this);
    withFreshToken(generation, owner, [self, generation, newPassword, owner, done] {
        self->sendPasswordUpdate(generation, newPassword, false, owner, done);
    });
}

void FirebaseService::sendPasswordUpdate(quint64 generation, const QString &newPassword, bool isRetry,
                                         const QObject *owner, Completion<> done)
{
    const std::optional<QString> sentToken = m_accessToken;
    QPointer<FirebaseService> self(this);
    sendAuth(QStringLiteral("user"), {{"password", newPassword}}, true, "PUT", owner,
             [=](const Result<QJsonObject> &answer, int status) {
                 if (!self || !self->isCurrent(generation))
                     return;
                 if (answer.ok()) {
                     done({std::monostate{}});
                     return;
                 }
                 if (status != 401) {
                     done({answer.error()});
                     return;
                 }
                 // The backend's text for a refused token is no sentence for the listener:
                 // a session that cannot be renewed is simply gone.
                 auto gone = [done] { done({AuthError{kNotSignedIn}}); };
                 if (isRetry) {
                     gone();
                     return;
                 }
                 self->afterRefusedToken(generation, owner, sentToken, [=] {
                     self->sendPasswordUpdate(generation, newPassword, true, owner, done);
                 }, gone);
             });
}

void FirebaseService::refreshSession(const QObject *owner, std::function<void(bool)> done)
{
    refreshFor(m_generation, owner, std::move(done));
}

void FirebaseService::refreshFor(quint64 generation, const QObject *owner, std::function<void(bool)> done)
{
    if (!isCurrent(generation))
        return;
    if (!m_refreshToken) {
        later(owner, [done] { done(false); });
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
                    "POST", this, [self, flight](const Result<QJsonObject> &answer) {
                        if (!self)
                            return;
                        if (self->m_refresh == flight)
                            self->m_refresh.reset();
                        if (!self->isCurrent(flight->generation))
                            return;
                        bool refreshed = false;
                        if (answer.ok()) {
                            self->storeSession(answer.value());
                            refreshed = self->hasAccessToken();
                        }
                        for (const auto &waiter : flight->waiters)
                            if (waiter.owner && self && self->isCurrent(flight->generation))
                                waiter.done(refreshed);
                    });
    }
    m_refresh->waiters.append(RefreshFlight::Waiter{QPointer<const QObject>(owner), std::move(done)});
}

// --- Tables ------------------------------------------------------------------------------

void FirebaseService::restRequest(const QUrl &url, const QByteArray &method, const std::optional<QByteArray> &body,
                                  bool preferMerge, const QObject *owner,
                                  std::function<void(std::optional<QByteArray>)> done)
{
    restRequestFor(m_generation, url, method, body, preferMerge, owner, std::move(done));
}

void FirebaseService::restRequestFor(quint64 generation, const QUrl &url, const QByteArray &method,
                                     const std::optional<QByteArray> &body, bool preferMerge, const QObject *owner,
                                     RestDone done)
{
    if (!isCurrent(generation))
        return;
    QPointer<FirebaseService> self(this);
    withFreshToken(generation, owner, [self, generation, url, method, body, preferMerge, owner, done] {
        self->sendRest(generation, url, method, body, preferMerge, false, owner, done);
    });
}

void FirebaseService::withFreshToken(quint64 generation, const QObject *owner, std::function<void()> call)
{
    if (!m_accessToken || Clock::now() < m_tokenExpiry) {
        call();
        return;
    }
    // A refresh that fails still lets the call try the token it has.
    QPointer<FirebaseService> self(this);
    refreshFor(generation, owner, [self, generation, call](bool) {
        if (self && self->isCurrent(generation))
            call();
    });
}

void FirebaseService::afterRefusedToken(quint64 generation, const QObject *owner,
                                        const std::optional<QString> &sentToken, std::function<void()> retry,
                                        std::function<void()> giveUp)
{
    // Another call refreshed the session while this one was out: its token may do.
    if (m_accessToken && m_accessToken != sentToken) {
        retry();
        return;
    }
    QPointer<FirebaseService> self(this);
    refreshFor(generation, owner, [self, generation, retry, giveUp](bool refreshed) {
        if (!self || !self->isCurrent(generation))
            return;
        if (refreshed)
            retry();
        else
            giveUp();
    });
}

void FirebaseService::sendRest(quint64 generation, const QUrl &url, const QByteArray &method,
                               const std::optional<QByteArray> &body, bool preferMerge, bool isRetry,
                               const QObject *owner, RestDone done)
{
    http::Request request;
    request.method = method;
    request.url = url;
    request.timeoutMs = kTimeoutMs;
    request.headers = {{"Content-Type", "application/json"}, {"apikey", anonKey().toUtf8()}};
    if (m_accessToken)
        request.headers.append({"Authorization", "Bearer " + m_accessToken->toUtf8()});
    if (preferMerge)
        request.headers.append(http::Header("Prefer", "resolution=merge-duplicates,return=minimal"));
    if (body)
        request.body = *body;

    const std::optional<QString> sentToken = m_accessToken;
    const QString name = QString::fromLatin1(method);
    QPointer<FirebaseService> self(this);
    http::Client::send(request, owner, [=](const http::Response &r) {
        if (!self || !self->isCurrent(generation))
            return;
        if (isTransportFailure(r)) {
            logLine(QStringLiteral("REST %1 error: %2").arg(name, transportDescription(r)));
            done(std::nullopt);
            return;
        }
        const int status = r.answered() ? r.status : 0;
        if (r.ok()) {
            done(r.body);
            return;
        }
        if (isRetry) {
            logLine(QStringLiteral("REST %1 failed (%2) after refresh").arg(name).arg(status));
            done(std::nullopt);
            return;
        }
        if (status == 401) {
            const QString failure = bodyForLog(r.body);
            self->afterRefusedToken(generation, owner, sentToken, [=] {
                self->sendRest(generation, url, method, body, preferMerge, true, owner, done);
            }, [=] {
                logLine(QStringLiteral("REST %1 failed (401): %2").arg(name, failure));
                done(std::nullopt);
            });
            return;
        }
        logLine(QStringLiteral("REST %1 failed (%2): %3").arg(name).arg(status).arg(bodyForLog(r.body)));
        done(std::nullopt);
    });
}

void FirebaseService::upsert(const QString &table, const QJsonObject &row, const QObject *owner,
                             std::function<void()> done)
{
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
    restRequestFor(m_generation, url, "POST", QJsonDocument(row).toJson(QJsonDocument::Compact), true, owner,
                   [done](const std::optional<QByteArray> &) { done(); });
}

void FirebaseService::fetchRow(const QString &table, const QString &email, const QObject *owner,
                               std::function<void(std::optional<QJsonObject>)> done)
{
    fetchRowFor(m_generation, table, email, owner, std::move(done));
}

void FirebaseService::fetchRowFor(quint64 generation, const QString &table, const QString &email,
                                  const QObject *owner, std::function<void(std::optional<QJsonObject>)> done)
{
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        logLine(QStringLiteral("REST GET error: ") + kNotConfigured);
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    // The value is encoded strictly: a "+" sent raw would reach the filter as a space.
    const QUrl url = http::makeUrl(base, QStringLiteral("/rest/v1/") + table,
                                   {{QStringLiteral("email"), QStringLiteral("eq.") + email},
                                    {QStringLiteral("limit"), QStringLiteral("1")}});
    if (!url.isValid()) {
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    restRequestFor(generation, url, "GET", std::nullopt, false, owner,
                   [done](const std::optional<QByteArray> &body) {
                       if (!body) {
                           done(std::nullopt);
                           return;
                       }
                       const auto doc = json::parse(*body);
                       if (!doc || !doc->isArray() || doc->array().isEmpty()) {
                           done(std::nullopt);
                           return;
                       }
                       const QJsonArray rows = doc->array();
                       for (const QJsonValue &row : rows) {
                           if (!row.isObject()) {
                               done(std::nullopt);
                               return;
                           }
                       }
                       done(rows.first().toObject());
                   });
}

void FirebaseService::fetchUserRow(const QString &email, const QObject *owner,
                                   std::function<void(std::optional<UserRow>)> done)
{
    fetchRowFor(m_generation, QStringLiteral("users"), email, owner, [done](const std::optional<QJsonObject> &row) {
        done(row ? std::optional<UserRow>(UserRow::fromRow(*row)) : std::nullopt);
    });
}

void FirebaseService::fetchLibraryRow(const QString &email, const QObject *owner,
                                      std::function<void(std::optional<LibraryRow>)> done)
{
    fetchRowFor(m_generation, QStringLiteral("libraries"), email, owner,
                [done](const std::optional<QJsonObject> &row) {
                    done(row ? std::optional<LibraryRow>(LibraryRow::fromRow(*row)) : std::nullopt);
                });
}

// --- Storage -----------------------------------------------------------------------------

void FirebaseService::uploadAvatar(const QString &email, const QByteArray &jpeg, const QObject *owner,
                                   std::function<void(std::optional<QString>)> done)
{
    if (!m_accessToken) {
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    const quint64 generation = m_generation;
    QPointer<FirebaseService> self(this);
    withFreshToken(generation, owner, [self, generation, email, jpeg, owner, done] {
        self->sendAvatar(generation, email, jpeg, false, owner, done);
    });
}

void FirebaseService::sendAvatar(quint64 generation, const QString &email, const QByteArray &jpeg, bool isRetry,
                                 const QObject *owner, std::function<void(std::optional<QString>)> done)
{
    const QString base = supabaseURL();
    if (base.isEmpty()) {
        logLine(QStringLiteral("avatar upload error: ") + kNotConfigured);
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    const QString object = backend::avatarObjectName(email);
    http::Request request;
    request.method = "POST";
    request.url = http::makeUrl(base, QStringLiteral("/storage/v1/object/avatars/") + object);
    if (!request.url.isValid()) {
        later(owner, [done] { done(std::nullopt); });
        return;
    }
    request.timeoutMs = kTimeoutMs;
    request.headers = {{"apikey", anonKey().toUtf8()}, {"Content-Type", "image/jpeg"}, {"x-upsert", "true"}};
    if (m_accessToken)
        request.headers.append({"Authorization", "Bearer " + m_accessToken->toUtf8()});
    request.body = jpeg;

    const std::optional<QString> sentToken = m_accessToken;
    QPointer<FirebaseService> self(this);
    http::Client::send(request, owner, [=](const http::Response &r) {
        if (!self || !self->isCurrent(generation))
            return;
        if (isTransportFailure(r)) {
            logLine(QStringLiteral("avatar upload error: ") + transportDescription(r));
            done(std::nullopt);
            return;
        }
        const auto failed = [done] {
            logLine(QStringLiteral("avatar upload failed"));
            done(std::nullopt);
        };
        if (r.answered() && r.status == 401 && !isRetry) {
            self->afterRefusedToken(generation, owner, sentToken,
                                    [=] { self->sendAvatar(generation, email, jpeg, true, owner, done); }, failed);
            return;
        }
        if (!r.ok()) {
            failed();
            return;
        }
        // The stamp changes the address at every upload, so picture caches fetch it anew.
        const qint64 stamp = Clock::now().toSecsSinceEpoch();
        done(base + QStringLiteral("/storage/v1/object/public/avatars/") + object + QStringLiteral("?v=")
             + QString::number(stamp));
    });
}

} // namespace sorvane
