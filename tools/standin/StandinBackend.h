#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace sorvane::standin {

// The hosted backend, in memory: e-mail accounts with sessions under "/auth/v1", the
// "users" and "libraries" tables under "/rest/v1" (one row per e-mail, readable and
// writable only with that account's session), and the "avatars" storage bucket.
// Sign-up confirms at once and answers with a session; a Google ID token that the token check
// vouches for signs its listener in (made on first use, without a password).
class StandinBackend {
public:
    explicit StandinBackend(QString anonKey);

    test::FakeResponse auth(const test::RecordedRequest &request);
    test::FakeResponse rest(const test::RecordedRequest &request);
    test::FakeResponse upload(const test::RecordedRequest &request);
    test::FakeResponse publicObject(const test::RecordedRequest &request);

    // Access-token lifetime in seconds (the backend's usual hour by default).
    void setTokenLifetime(int seconds) { m_lifetime = seconds; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // Who a Google ID token names, or nothing when it is not one this backend trusts.
    void setGoogleTokenCheck(std::function<std::optional<QString>(const QString &)> check)
    {
        m_googleTokenCheck = std::move(check);
    }

    static constexpr qint64 kMaxAvatarBytes = 5 * 1024 * 1024;

private:
    struct User {
        QString id;
        QString email;
        QByteArray passwordHash;
        QJsonObject metadata;
        QDateTime createdAt;
        QDateTime lastSignIn;
    };
    struct AccessToken {
        QString email;
        QDateTime expires;
    };
    struct RefreshToken {
        QString email;
        std::optional<QDateTime> usedAt;
    };
    struct Caller {
        enum Kind { Anonymous, Signed, Rejected } kind = Anonymous;
        QString email;
        QString reason;
    };
    struct StoredObject {
        QByteArray contentType;
        QByteArray bytes;
    };

    std::optional<test::FakeResponse> checkApiKey(const test::RecordedRequest &request) const;
    Caller caller(const test::RecordedRequest &request) const;
    QJsonObject userJson(const User &user) const;
    QJsonObject newSession(User &user);
    test::FakeResponse signUp(const QJsonObject &body);
    test::FakeResponse signIn(const QJsonObject &body);
    test::FakeResponse refresh(const QJsonObject &body);
    test::FakeResponse signInWithIdToken(const QJsonObject &body);
    test::FakeResponse user(const test::RecordedRequest &request, const QJsonObject &body);
    QDateTime now() const { return m_now(); }

    QString m_anonKey;
    int m_lifetime = 3600;
    std::function<QDateTime()> m_now;
    std::function<std::optional<QString>(const QString &)> m_googleTokenCheck;
    QHash<QString, User> m_users;                 // by e-mail
    QHash<QString, AccessToken> m_access;
    QHash<QString, RefreshToken> m_refresh;
    QHash<QString, QMap<QString, QJsonObject>> m_tables;  // table -> e-mail -> row
    QHash<QString, StoredObject> m_avatars;       // by object name
};

} // namespace sorvane::standin
