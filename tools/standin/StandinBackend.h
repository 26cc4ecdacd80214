#pragma once

#include "BackendCore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace sorvane::standin {

// The hosted backend for the stand-in: the tests' backend rules (test::BackendCore) as a
// listener meets them out there: addresses trimmed and lower-cased, passwords never kept in
// the clear, random tokens that expire by the clock, a used refresh token good for a few
// seconds more, typed columns. Sign-up confirms at once and answers with a session; a Google
// ID token that the token check vouches for signs its listener in (made on first use).
class StandinBackend {
public:
    explicit StandinBackend(QString anonKey);

    // Any request under "/auth/v1/", "/rest/v1/" or "/storage/v1/".
    test::FakeResponse handle(const test::RecordedRequest &request) { return m_core.handle(request); }

    // Access-token lifetime in seconds (the backend's usual hour by default).
    void setTokenLifetime(int seconds) { m_core.options().tokenLifetime = seconds; }
    void setClock(std::function<QDateTime()> now) { m_core.options().clock = std::move(now); }
    // Who a Google ID token names, or nothing when it is not one this backend trusts.
    void setGoogleTokenCheck(std::function<std::optional<QString>(const QString &)> check)
    {
        m_core.setGoogleTokenCheck(std::move(check));
    }

    // The backend's clock (the current time unless a test set one).
    QDateTime now() const;

    // Makes a confirmed account that signs in with `password` (an account already there keeps
    // its id and sessions and is given this password) and puts its two rows, each replacing
    // any row the account had: `users` and `libraries` are whole rows, keyed by their "email".
    void putListener(const QString &email, const QString &password, const QJsonObject &users,
                     const QJsonObject &libraries);

    // What the backend holds, for end-to-end checks.
    std::optional<QJsonObject> row(const QString &table, const QString &email) const { return m_core.row(table, email); }
    bool passwordIs(const QString &email, const QString &password) const { return m_core.passwordIs(email, password); }

    // A revocation on the server's side (see test::BackendCore::revokeSessions).
    using Revocation = test::BackendCore::Revocation;
    void revokeSessions(bool refreshTokensToo, Revocation how) { m_core.revokeSessions(refreshTokensToo, how); }

    static constexpr qint64 kMaxAvatarBytes = test::BackendCore::kMaxAvatarBytes;

private:
    test::BackendCore m_core;
};

} // namespace sorvane::standin
