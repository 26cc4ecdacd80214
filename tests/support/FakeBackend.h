#pragma once

#include "BackendCore.h"
#include "FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QString>

#include <optional>

namespace sorvane::test {

// The hosted backend on a FakeHttpServer for tests: BackendCore's rules (see there) with
// names tests can spell ("fake-access-1"), no clock (tokens end when expireAccessTokens()
// says), plain "@" checks on addresses, and switches for confirm-e-mail mode, the code of an
// already registered address, an unreachable backend and slow answers.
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
    // Installed, with a confirmed listener signed in through the app's backend client, as after
    // their log-in: the session later calls use. False when the sign-in does not come back.
    bool installSignedIn(const QString &email, const QString &password);

    // Accounts.
    void addConfirmedUser(const QString &email, const QString &password) { m_core.addConfirmedUser(email, password); }
    void addGoogleIdToken(const QString &idToken, const QString &email) { m_googleTokens.insert(idToken, email); }
    void confirmEmail(const QString &email) { m_core.confirmEmail(email); }
    bool hasUser(const QString &email) const { return m_core.hasUser(email); }
    bool isConfirmed(const QString &email) const { return m_core.isConfirmed(email); }
    bool passwordIs(const QString &email, const QString &password) const { return m_core.passwordIs(email, password); }
    void setConfirmEmailMode(bool on) { m_core.options().confirmEmail = on; }
    void setAlreadyRegisteredCode(const QString &code) { m_core.options().alreadyRegisteredCode = code; }

    // Sessions.
    void setTokenLifetime(double seconds) { m_core.options().tokenLifetime = seconds; }
    void expireAccessTokens() { m_core.expireAccessTokens(); }
    // A server-side revocation before expiry (see BackendCore::revokeSessions).
    using Revocation = BackendCore::Revocation;
    void revokeSessions(bool refreshTokensToo = false, Revocation how = Revocation::Signature)
    {
        m_core.revokeSessions(refreshTokensToo, how);
    }
    // The statuses of the auth and storage services' answers to a refused token.
    void setRefusedTokenStatuses(int auth, int storage)
    {
        m_core.options().authRefusedTokenStatus = auth;
        m_core.options().storageRefusedTokenStatus = storage;
    }
    // The e-mail of the session a bearer token belongs to, while it is valid.
    std::optional<QString> sessionEmail(const QString &accessToken) const { return m_core.sessionEmail(accessToken); }

    // Mail the backend would have sent: kind "signup" (confirmation) or "recovery".
    using Mail = BackendCore::Mail;
    QList<Mail> mails() const { return m_core.mails(); }

    // Tables.
    QList<QJsonObject> rows(const QString &table) const { return m_core.rows(table); }
    std::optional<QJsonObject> row(const QString &table, const QString &email) const { return m_core.row(table, email); }
    void putRow(const QString &table, const QJsonObject &row) { m_core.putRow(table, row); }

    // Storage.
    using StoredObject = BackendCore::StoredObject;
    std::optional<StoredObject> object(const QString &bucket, const QString &name) const
    {
        return m_core.object(bucket, name);
    }
    QStringList objectNames(const QString &bucket) const { return m_core.objectNames(bucket); }

    // A backend that resets every connection without answering (nothing changes), until
    // switched back.
    void setUnreachable(bool on) { m_unreachable = on; }

    // Answers to paths under the prefix are held back this long (the state changes at once).
    void setDelay(const QString &pathPrefix, int ms) { m_delays.insert(pathPrefix, ms); }
    void clearDelays() { m_delays.clear(); }

    // Drops the routes tests added; the backend answers everything itself again.
    void clearOverrides();

    QList<RecordedRequest> requests() const { return m_http.requests(); }
    QList<RecordedRequest> requestsTo(const QString &path) const { return m_http.requestsTo(path); }
    // The session renewals asked for (refresh-token grants), in order.
    QList<RecordedRequest> refreshRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto &r : requestsTo("/auth/v1/token"))
            if (r.rawQuery() == "grant_type=refresh_token")
                out.append(r);
        return out;
    }

private:
    FakeResponse handle(const RecordedRequest &request);
    void installRoutes();

    FakeHttpServer m_http;
    BackendCore m_core;
    QHash<QString, QString> m_googleTokens;   // ID token -> e-mail
    QMap<QString, int> m_delays;
    bool m_unreachable = false;
};

} // namespace sorvane::test
