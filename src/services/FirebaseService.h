#pragma once

#include "platform/http/Http.h"
#include "services/BackendRows.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace sorvane {

// The client of the hosted backend: authentication under "/auth/v1", the "users" and
// "libraries" rows under "/rest/v1" and avatar pictures under "/storage/v1".
//
// The session (access token, refresh token, expiry, e-mail) lives in this object's memory only;
// no token is ever logged, stored or handed out. Everything runs on the main thread with
// owner-bound completions (the owner must not be null) that are never called inline.
//
// Every call that reads or changes the session is tagged with the session generation, which
// log-out and the start of each sign-in advance. An answer that arrives for an older
// generation is dropped whole: it changes no field and its completion is not called, so a
// late answer can neither revive a forgotten session nor hand one listener's rows to another.
class FirebaseService : public QObject {
public:
    // The error of a failed authentication call. `message` is for logs and for the client's
    // own texts; it may be the backend's wording (`backendText`), which is never shown.
    struct AuthError {
        QString message;
        // No HTTP answer came (or the backend is not configured).
        bool transport = false;
        // An answer came, but not the backend's own word on the request: a 5xx or 429
        // status, or a body that is not the backend's JSON (an HTML page, garbage, nothing,
        // an answer cut short). Nothing was refused.
        bool outage = false;
        // The backend's error code ("invalid_credentials", ...), when it sent one.
        QString code;
        // `message` is the backend's own detail text.
        bool backendText = false;

        QString description() const { return message; }
        // No answer about the request itself came: nothing was accepted or refused.
        bool unreachable() const { return transport || outage; }
        // The backend's own answer that these credentials do not sign in.
        bool refusesCredentials() const;
        bool operator==(const AuthError &) const = default;
    };

    // A value on success, an error otherwise.
    template <typename T = std::monostate>
    struct Result {
        std::variant<T, AuthError> outcome;

        bool ok() const { return outcome.index() == 0; }
        const T &value() const { return std::get<0>(outcome); }
        const AuthError &error() const { return std::get<1>(outcome); }
    };

    template <typename T = std::monostate>
    using Completion = std::function<void(const Result<T> &)>;

    // The one client of the app, made on first use and never replaced.
    static FirebaseService &shared();

    explicit FirebaseService(QObject *parent = nullptr);
    ~FirebaseService() override;

    // Configuration, read on every request. The base address loses every leading and trailing
    // "/" and " " (only those two characters); the key is used as given.
    static QString supabaseURL();
    static QString anonKey();

    // What the app may know of the session without seeing a token.
    bool hasAccessToken() const { return m_accessToken.has_value(); }
    bool hasRefreshToken() const { return m_refreshToken.has_value(); }
    std::optional<QString> email() const { return m_email; }
    QDateTime tokenExpiry() const { return m_tokenExpiry; }
    quint64 sessionGeneration() const { return m_generation; }

    // Log-out: forgets the session and drops every answer still on its way.
    void signOut();

    // --- Authentication ------------------------------------------------------------------

    // Creates the backend user and keeps whatever session the answer carries (none while the
    // backend waits for the address to be confirmed). The result is the new user's id.
    void signUp(const QString &email, const QString &password, const QObject *owner, Completion<QString> done);
    void signIn(const QString &email, const QString &password, const QObject *owner, Completion<QString> done);
    // Exchanges a Google ID token for a session. Never fails: a failure is logged.
    void signInWithGoogle(const QString &idToken, const QObject *owner, std::function<void()> done);
    void resendVerification(const QObject *owner, Completion<> done);
    void recoverPassword(const QString &email, const QObject *owner, Completion<> done);
    // Renews the session like the table calls (see sendWithSession); a session that cannot be
    // renewed fails with "Not signed in".
    void updatePassword(const QString &newPassword, const QObject *owner, Completion<> done);
    // Replaces the session through the refresh token. Calls that overlap share one request,
    // because the backend accepts each refresh token once.
    void refreshSession(const QObject *owner, std::function<void(bool)> done);

    // The common step: POST/PUT of a JSON object to base + "/auth/v1/" + path (the path may
    // carry its own query). The answer object on a 2xx status, else the backend's message.
    void authRequest(const QString &path, const QJsonObject &body, bool authorized, const QByteArray &method,
                     const QObject *owner, Completion<QJsonObject> done);

    // Copies tokens, e-mail and expiry from a session answer, as one step.
    void storeSession(const QJsonObject &answer);
    // The listener-facing text of an error answer.
    static QString errorMessage(const QJsonObject &answer);
    // Whether an answer refuses the bearer token a request carried: any 401, and a 403 or
    // 400 whose error names the token (the auth service answers a revoked or unverifiable
    // token with 403 "bad_jwt"; the storage service with 400 "InvalidJWT", or with 400 around
    // {"statusCode":"403","error":"Unauthorized"} and the failed check: "signature
    // verification failed", "\"exp\" claim timestamp check failed").
    static bool refusesToken(int status, const QByteArray &body);

    // --- Tables and storage --------------------------------------------------------------
    // These never fail loudly: problems are logged and the result is empty.

    // The body of a 2xx answer, else nothing. Renews the session as sendWithSession does.
    void restRequest(const QUrl &url, const QByteArray &method, const std::optional<QByteArray> &body,
                     bool preferMerge, const QObject *owner, std::function<void(std::optional<QByteArray>)> done);
    // Inserts the row or merges it into the one with the same key. Sent only while a backend
    // session is held: without one it would go out under the anonymous key alone.
    void upsert(const QString &table, const QJsonObject &row, const QObject *owner, std::function<void()> done);
    // A read tells "no row" (a 200 with no rows) from a read that failed (no answer, a
    // status of 400 or more after the renewal, a body that is not an array of objects).
    void fetchRow(const QString &table, const QString &email, const QObject *owner,
                  std::function<void(const RowRead<QJsonObject> &)> done);
    void fetchUserRow(const QString &email, const QObject *owner, std::function<void(const RowRead<UserRow> &)> done);
    void fetchLibraryRow(const QString &email, const QObject *owner,
                         std::function<void(const RowRead<LibraryRow> &)> done);
    // Stores the JPEG as the listener's avatar; the result is its public address with a
    // time stamp that changes at every upload. Needs a session, which is renewed as for
    // the table calls.
    void uploadAvatar(const QString &email, const QByteArray &jpeg, const QObject *owner,
                      std::function<void(std::optional<QString>)> done);

private:
    struct RefreshFlight;
    using RestDone = std::function<void(std::optional<QByteArray>)>;
    // An auth answer with its HTTP status (0 without one).
    using AuthAnswer = std::function<void(const Result<QJsonObject> &, int status)>;
    // What became of a refresh.
    enum class Renewal { Renewed, Refused, Unreachable };
    // How a request sent under the session ended.
    struct SessionAnswer {
        enum class Session {
            Used,       // `response` is the backend's answer (or the transport's failure)
            Ended,      // the token and its renewal were refused: the session is gone
            NotRenewed, // the token was refused and no renewal could be had (an outage, or
                        // the renewed token refused as well)
        };
        http::Response response;
        Session session = Session::Used;
        bool retried = false;   // the answer is the one to the request sent again
    };
    using SessionDone = std::function<void(const SessionAnswer &)>;

    quint64 beginSignIn();
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // `mayLackSession`: a sign-up, which the backend may answer without a session.
    void finishSignIn(const QString &email, quint64 generation, const Result<QJsonObject> &answer,
                      bool mayLackSession, const Completion<QString> &done);
    void refreshFor(quint64 generation, const QObject *owner, std::function<void(Renewal)> done);
    void sendAuth(const QString &path, const QJsonObject &body, bool authorized, const QByteArray &method,
                  const QObject *owner, AuthAnswer done);
    std::optional<http::Request> authHttpRequest(const QString &path, const QJsonObject &body, bool authorized,
                                                 const QByteArray &method, Result<QJsonObject> *failure) const;
    // The one path of every request that carries the session's token (tables, the password
    // change, avatar uploads): a token known to be expired is renewed first; a token the
    // backend refuses (refusesToken) is renewed once and the request, built again by `build`
    // with the new token, sent once more. A renewal the backend refuses ends the session.
    // `needsSession`: nothing is sent without a token (writes); reads may go without one.
    void sendWithSession(quint64 generation, bool needsSession, const QObject *owner,
                         std::function<http::Request()> build, SessionDone done);
    void sendSessionAttempt(quint64 generation, bool needsSession, bool isRetry, const QObject *owner,
                            std::function<http::Request()> build, SessionDone done);
    // Forgets a session the backend will not renew. Unlike signOut() answers still on their
    // way are delivered: the calls that saw the refusal report it.
    void endSession();
    void restRequestFor(quint64 generation, const QUrl &url, const QByteArray &method,
                        const std::optional<QByteArray> &body, bool preferMerge, const QObject *owner, RestDone done);
    void fetchRowFor(quint64 generation, const QString &table, const QString &email, const QObject *owner,
                     std::function<void(const RowRead<QJsonObject> &)> done);

    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    QDateTime m_tokenExpiry;
    std::optional<QString> m_email;
    quint64 m_generation = 0;
    std::shared_ptr<RefreshFlight> m_refresh;   // the refresh request in flight, if any
};

} // namespace sorvane
