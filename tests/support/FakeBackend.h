#pragma once

#include "FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>

#include <optional>

namespace sorvane::test {

// A stand-in for the hosted backend on a FakeHttpServer, faithful where the client's
// behaviour depends on it:
//
// - every request needs the "apikey" header with anonKey(); a bearer token, when sent, must
//   be one this backend issued and has not expired (401 otherwise);
// - sessions: access tokens that expireAccessTokens() invalidates, refresh tokens that work
//   once ("refresh_token_already_used" on reuse), "expires_in" from setTokenLifetime();
// - sign-up: a session at once, or in confirm-e-mail mode a bare user and a confirmation mail;
//   an address already registered answers 422 with setAlreadyRegisteredCode()'s code
//   ("user_already_exists" or "email_exists");
// - tables "users" and "libraries" keyed by "email": row-level access (only the token's own
//   row, nothing for the anonymous key), unknown columns refused, POST inserts or, with
//   "Prefer: resolution=merge-duplicates", merges into the existing row; query values are
//   decoded as the real server does, so a raw "+" reads as a space and "%2B" as a plus;
// - storage bucket "avatars": authorised uploads (401 for a refused token), "x-upsert" to
//   replace, public reads.
//
// Tests may still override any route through http().route(...), which takes precedence.
class FakeBackend : public QObject {
public:
    explicit FakeBackend(QObject *parent = nullptr);

    FakeHttpServer &http() { return m_http; }
    QString baseUrl() const { return m_http.baseUrl(); }
    static QString anonKey() { return QStringLiteral("fake-anon-key"); }

    // Points SUPABASE_URL and SUPABASE_ANON_KEY of the current Endpoints at this backend.
    void install() const;

    // Accounts.
    void addConfirmedUser(const QString &email, const QString &password);
    void addGoogleIdToken(const QString &idToken, const QString &email);
    void confirmEmail(const QString &email);
    bool hasUser(const QString &email) const;
    bool isConfirmed(const QString &email) const;
    bool passwordIs(const QString &email, const QString &password) const;
    void setConfirmEmailMode(bool on) { m_confirmEmail = on; }
    void setAlreadyRegisteredCode(const QString &code) { m_alreadyRegisteredCode = code; }

    // Sessions.
    void setTokenLifetime(double seconds) { m_tokenLifetime = seconds; }
    void expireAccessTokens();
    // The e-mail of the session a bearer token belongs to, while it is valid.
    std::optional<QString> sessionEmail(const QString &accessToken) const;

    // Mail the backend would have sent: kind "signup" (confirmation) or "recovery".
    struct Mail {
        QString kind;
        QString email;
        bool operator==(const Mail &) const = default;
    };
    QList<Mail> mails() const { return m_mails; }

    // Tables.
    QList<QJsonObject> rows(const QString &table) const;
    std::optional<QJsonObject> row(const QString &table, const QString &email) const;
    void putRow(const QString &table, const QJsonObject &row);

    // Storage.
    struct StoredObject {
        QByteArray bytes;
        QByteArray contentType;
    };
    std::optional<StoredObject> object(const QString &bucket, const QString &name) const;
    QStringList objectNames(const QString &bucket) const;

    // A backend that resets every connection without answering (nothing changes), until
    // switched back.
    void setUnreachable(bool on) { m_unreachable = on; }

    // Answers to paths under the prefix are held back this long (the state changes at once).
    void setDelay(const QString &pathPrefix, int ms) { m_delays.insert(pathPrefix, ms); }
    void clearDelays() { m_delays.clear(); }

    QList<RecordedRequest> requests() const { return m_http.requests(); }
    QList<RecordedRequest> requestsTo(const QString &path) const { return m_http.requestsTo(path); }

private:
    struct User {
        QString id;
        QString email;
        QString password;
        bool confirmed = false;
    };
    struct Session {
        QString email;
        bool valid = true;
    };

    FakeResponse handle(const RecordedRequest &request);
    FakeResponse auth(const RecordedRequest &request, const QString &endpoint);
    FakeResponse rest(const RecordedRequest &request, const QString &table);
    FakeResponse storage(const RecordedRequest &request, const QString &rest);

    // The session of a valid bearer token; an error answer when a token is sent but refused.
    std::optional<FakeResponse> checkBearer(const RecordedRequest &request, std::optional<QString> *email,
                                            bool restStyle) const;
    QJsonObject userJson(const User &user) const;
    QJsonObject newSession(const QString &email);
    User &createUser(const QString &email, const QString &password, bool confirmed);

    FakeHttpServer m_http;
    QMap<QString, User> m_users;                  // by e-mail
    QHash<QString, QString> m_googleTokens;       // ID token -> e-mail
    QHash<QString, Session> m_accessTokens;
    QHash<QString, QString> m_refreshTokens;      // unused refresh token -> e-mail
    QSet<QString> m_usedRefreshTokens;
    QList<Mail> m_mails;
    QMap<QString, QMap<QString, QJsonObject>> m_tables;   // table -> e-mail -> row
    QMap<QString, StoredObject> m_objects;                // "bucket/name"
    QMap<QString, int> m_delays;
    bool m_confirmEmail = false;
    bool m_unreachable = false;
    QString m_alreadyRegisteredCode = QStringLiteral("user_already_exists");
    double m_tokenLifetime = 3600;
    int m_serial = 0;
};

} // namespace sorvane::test
