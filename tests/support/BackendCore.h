#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace sorvane::test {

// Query items the way the real services read them: percent-decoded, with "+" read as a
// blank (form encoding). A client that sends "+" raw meaning a plus sign is misread here
// exactly as it would be out there.
QList<QPair<QString, QString>> formQuery(const QByteArray &rawQuery);

// The rules of the hosted backend, in memory, shared by the tests' FakeBackend and the
// stand-in services (which put their own server around it):
//
// - every request needs the "apikey" header with the project key, except public picture
//   reads; a bearer token, when sent, must be one this backend issued and still valid;
// - "/auth/v1": sign-up (a session at once, or in confirm-e-mail mode a bare user and a
//   confirmation mail), password sign-in, single-use refresh tokens, Google ID tokens,
//   the signed-in user (read, new password, metadata), resend and recover mails;
// - "/rest/v1": tables "users" and "libraries" keyed by "email", typed columns, row-level
//   access (only the token's own row, nothing without a session), POST inserts or, with
//   "Prefer: resolution=merge-duplicates", merges into the existing row;
// - "/storage/v1": bucket "avatars", authorised image uploads, "x-upsert" to replace,
//   public reads.
//
// Where the tests and the stand-in want different behaviour it is an option below.
class BackendCore {
public:
    // The storage service's two ways of refusing a bearer token: its older answer names the
    // token ("error": "InvalidJWT", with the verifier's reason); its current one wraps the
    // failed check as {"statusCode": "403", "error": "Unauthorized", "message": ...} with
    // "signature verification failed" or "\"exp\" claim timestamp check failed".
    enum class StorageRefusal { InvalidJwt, Unauthorized };
    // How a revocation on the server's side shows: the tokens fail their signature check, or
    // their expiry check (a server whose clock runs ahead of the client's); storage answers
    // both in its current form. InvalidJwt: a failed signature, storage in its older form.
    enum class Revocation { Signature, Expired, InvalidJwt };

    struct Options {
        QString anonKey;
        // Issued tokens read "<prefix>-access-<n>" / "<prefix>-refresh-<n>" so tests can name
        // them; empty gives random tokens.
        QString tokenPrefix;
        // Addresses are trimmed, lower-cased and must look like one (also for mail requests);
        // otherwise taken as sent and only an "@" is required at sign-up.
        bool strictEmails = false;
        // Sign-up answers with a bare user and a confirmation mail instead of a session.
        bool confirmEmail = false;
        // Code of the 422 answer to signing up an address already registered.
        QString alreadyRegisteredCode = QStringLiteral("user_already_exists");
        double tokenLifetime = 3600;
        // With a clock, access tokens expire by it, sessions carry "expires_at" and a used
        // refresh token stays good for refreshGraceSeconds (two calls refreshing at once).
        // Without one, tokens end only through expireAccessTokens() and reuse fails at once.
        std::function<QDateTime()> clock;
        int refreshGraceSeconds = 0;
        // Why a bearer token this backend never issued is refused.
        QString unknownTokenReason = QStringLiteral("invalid JWT: unable to parse or verify signature");
        // Status of the answer to a refused bearer token: the auth service says 403
        // "bad_jwt", the storage service 400 "InvalidJWT" (the table service always 401).
        int authRefusedTokenStatus = 403;
        int storageRefusedTokenStatus = 400;
        // How the storage service words a refused token that was not revoked (see
        // StorageRefusal); a revocation brings its own wording.
        StorageRefusal storageRefusal = StorageRefusal::InvalidJwt;
        // Column types are checked on insert.
        bool typedColumns = false;
    };

    struct Mail {
        QString kind;   // "signup" (confirmation) or "recovery"
        QString email;
        bool operator==(const Mail &) const = default;
    };
    struct StoredObject {
        QByteArray bytes;
        QByteArray contentType;
    };

    static constexpr qint64 kMaxAvatarBytes = 5 * 1024 * 1024;

    explicit BackendCore(Options options);

    Options &options() { return m_options; }
    const Options &options() const { return m_options; }

    // Answers any request under "/auth/v1/", "/rest/v1/" or "/storage/v1/".
    FakeResponse handle(const RecordedRequest &request);

    // Who a Google ID token names, or nothing when this backend does not trust it.
    void setGoogleTokenCheck(std::function<std::optional<QString>(const QString &)> check)
    {
        m_googleTokenCheck = std::move(check);
    }

    // Accounts.
    void addConfirmedUser(const QString &email, const QString &password);
    // As addConfirmedUser, but an account already there is kept (its id and sessions) and made
    // confirmed with this password, so calling it again changes nothing.
    void putConfirmedUser(const QString &email, const QString &password);
    void confirmEmail(const QString &email);
    bool hasUser(const QString &email) const { return m_users.contains(email); }
    bool isConfirmed(const QString &email) const { return m_users.value(email).confirmed; }
    bool passwordIs(const QString &email, const QString &password) const;
    QList<Mail> mails() const { return m_mails; }

    // Sessions.
    void expireAccessTokens();
    // A revocation on the server's side: every access token issued so far is refused before
    // its expiry, as `how` says; with `refreshTokensToo` the refresh tokens are forgotten as
    // well, so no session can be renewed.
    void revokeSessions(bool refreshTokensToo, Revocation how = Revocation::Signature);
    std::optional<QString> sessionEmail(const QString &accessToken) const;

    // Tables.
    QList<QJsonObject> rows(const QString &table) const { return m_tables.value(table).values(); }
    std::optional<QJsonObject> row(const QString &table, const QString &email) const;
    void putRow(const QString &table, const QJsonObject &row);

    // Storage.
    std::optional<StoredObject> object(const QString &bucket, const QString &name) const;
    QStringList objectNames(const QString &bucket) const;

private:
    struct User {
        QString id;
        QString email;
        QByteArray passwordHash;   // empty for accounts made by a Google sign-in
        bool confirmed = false;
        QJsonObject metadata;
        QDateTime createdAt;
        QDateTime lastSignIn;
    };
    struct AccessToken {
        QString email;
        std::optional<QDateTime> expires;
        bool valid = true;
        std::optional<Revocation> revoked;
    };
    struct RefreshToken {
        QString email;
        std::optional<QDateTime> usedAt;
    };
    struct Caller {
        enum Kind { Anonymous, Signed, Rejected } kind = Anonymous;
        QString email;
        QString reason;
        bool expired = false;
        std::optional<Revocation> revoked;
    };

    FakeResponse auth(const RecordedRequest &request);
    FakeResponse signUp(const QJsonObject &body);
    FakeResponse signIn(const QJsonObject &body);
    FakeResponse refresh(const QJsonObject &body);
    FakeResponse signInWithIdToken(const QJsonObject &body);
    FakeResponse user(const RecordedRequest &request, const QJsonObject &body);
    FakeResponse mail(const QString &endpoint, const QJsonObject &body);
    FakeResponse rest(const RecordedRequest &request);
    FakeResponse upload(const RecordedRequest &request);
    FakeResponse publicObject(const RecordedRequest &request);
    FakeResponse storageTokenRefusal(const Caller &who) const;

    std::optional<FakeResponse> checkApiKey(const RecordedRequest &request) const;
    Caller caller(const RecordedRequest &request) const;
    QString address(const QString &sent) const;
    bool acceptableEmail(const QString &email) const;
    QDateTime now() const;
    QString isoTime(const QDateTime &t) const;
    QString newToken(const char *kind);
    QJsonObject userJson(const User &user) const;
    QJsonObject newSession(User &user);
    User &createUser(const QString &email, const QString &password, bool confirmed, const QJsonObject &metadata = {});

    Options m_options;
    std::function<std::optional<QString>(const QString &)> m_googleTokenCheck;
    QMap<QString, User> m_users;                          // by e-mail
    QHash<QString, AccessToken> m_access;
    QHash<QString, RefreshToken> m_refresh;
    QList<Mail> m_mails;
    QMap<QString, QMap<QString, QJsonObject>> m_tables;   // table -> e-mail -> row
    QMap<QString, StoredObject> m_objects;                // "bucket/name"
    int m_serial = 0;
};

} // namespace sorvane::test
