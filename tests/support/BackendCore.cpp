/*
 * Answers recorded HTTP requests in memory the way an authentication service, a table REST service
 * and object storage would, so client code can be tested without a network. handle serves public
 * object reads first, then requires the API key and routes by path prefix to auth, rest or upload.
 * Those share state kept across calls: users by email, access and refresh token tables, per-table
 * rows keyed by email, stored objects keyed by bucket/name, and a log of mails sent. Tests seed
 * and inspect that state through helpers such as addConfirmedUser, putRow, row and object. Options
 * choose the clock, email strictness, token form and several refusal statuses.
 */
#include "BackendCore.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace sorvane::test {
namespace {

// A value that is neither array nor object becomes an empty object document, since toObject yields
// an empty object for other types.
FakeResponse jsonAnswer(int status, const QJsonValue &body)
{
    const QJsonDocument doc = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
    return FakeHttpServer::json(doc.toJson(QJsonDocument::Compact), status);
}

// Headers are reset to empty, so the bodiless 201 of an insert carries no content type.
FakeResponse emptyAnswer(int status)
{
    FakeResponse r;
    r.status = status;
    r.headers = {};
    return r;
}

// The error shape of the authentication service.
FakeResponse authError(int status, const QString &code, const QString &msg)
{
    // The numeric status goes in "code" and the string code in "error_code", unlike the table
    // shape where "code" is the string.
    return jsonAnswer(status, QJsonObject{{"code", status}, {"error_code", code}, {"msg", msg}});
}

// The error shape of the table service.
FakeResponse restError(int status, const QString &code, const QString &message, const QJsonValue &details = QJsonValue::Null)
{
    return jsonAnswer(status, QJsonObject{{"code", code}, {"details", details}, {"hint", QJsonValue::Null}, {"message", message}});
}

FakeResponse storageError(int status, const QString &error, const QString &message)
{
    // Here the status travels as a string, e.g. 404 becomes "404".
    return jsonAnswer(status, QJsonObject{{"statusCode", QString::number(status)}, {"error", error}, {"message", message}});
}

// The first pair with the key wins; an absent key and an empty value both give an empty string.
QString serverQueryValue(const RecordedRequest &request, const QString &key)
{
    for (const auto &[k, v] : formQuery(request.rawQuery()))
        if (k == key)
            return v;
    return {};
}

// A parse error or a top-level array gives nullopt, so auth bodies must be JSON objects.
std::optional<QJsonObject> objectBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Numbers, booleans and null read as empty, so a password sent as a number counts as empty.
QString stringMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// The email is hashed in, so one password under two addresses gives two hashes; an empty hash is
// kept for accounts with no password.
QByteArray passwordHash(const QString &email, const QString &password)
{
    return QCryptographicHash::hash((email + u'\n' + password).toUtf8(), QCryptographicHash::Sha256);
}

enum class ColumnType { Text, WholeNumber, Number };

// Only "users" and "libraries" exist; any other name gives nullptr, which rest turns into a 404.
const QMap<QString, ColumnType> *columnsOf(const QString &table)
{
    static const QMap<QString, ColumnType> users{
        {"email", ColumnType::Text}, {"name", ColumnType::Text}, {"username", ColumnType::Text},
        {"bio", ColumnType::Text}, {"streak", ColumnType::WholeNumber}, {"last_listened", ColumnType::Number},
        {"avatar_url", ColumnType::Text},
    };
    static const QMap<QString, ColumnType> libraries{
        {"email", ColumnType::Text}, {"recently_played", ColumnType::Text}, {"playlists", ColumnType::Text},
        {"saved_albums", ColumnType::Text}, {"followed_artists", ColumnType::Text},
    };
    if (table == QLatin1String("users"))
        return &users;
    if (table == QLatin1String("libraries"))
        return &libraries;
    return nullptr;
}

// Null fits every column. Qt keeps JSON numbers as doubles, so whole-number columns accept 3 or
// 3.0 but refuse 3.5.
bool fitsColumn(const QJsonValue &v, ColumnType type)
{
    if (v.isNull())
        return true;
    switch (type) {
    case ColumnType::Text:
        return v.isString();
    case ColumnType::WholeNumber:
        return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
    case ColumnType::Number:
        return v.isDouble();
    }
    return false;
}

// These are the type names shown in the 22P02 message.
QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return QStringLiteral("text");
    case ColumnType::WholeNumber:
        return QStringLiteral("integer");
    case ColumnType::Number:
        return QStringLiteral("double precision");
    }
    return {};
}

// E.g. the string x writes as ["x"], then becomes "x" with its quotes; 1.5 gives "1.5".
QString jsonText(const QJsonValue &v)
{
    // Wrapped in an array so any value writes; the brackets are then dropped.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
}

// A cell as the filter compares it.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

const QString kAuthPrefix = QStringLiteral("/auth/v1/");
const QString kRestPrefix = QStringLiteral("/rest/v1/");
const QString kUploadPrefix = QStringLiteral("/storage/v1/object/");
// The public prefix lies inside the upload prefix, so handle must test it first for GET.
const QString kPublicPrefix = QStringLiteral("/storage/v1/object/public/");

} // namespace

// Splits on '&' and then at the first '='. A '+' turns into a space before percent decoding, so an
// encoded plus survives: "a=1&b&c=x%2By+z" gives (a,1), (b,""), (c,"x+y z"). Empty pieces from
// "&&" are skipped, and repeated keys are kept in order.
QList<QPair<QString, QString>> formQuery(const QByteArray &rawQuery)
{
    auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        out.append({decode(eq < 0 ? pair : pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
    return out;
}

BackendCore::BackendCore(Options options)
    : m_options(std::move(options))
{
}

// --- Accounts and sessions ---------------------------------------------------------------

QDateTime BackendCore::now() const
{
    // Without a clock the time is fixed, and newSession then sets no expiry, so tokens never
    // expire by time.
    return m_options.clock ? m_options.clock() : QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
}

QString BackendCore::isoTime(const QDateTime &t) const { return t.toUTC().toString(Qt::ISODateWithMs); }

QString BackendCore::address(const QString &sent) const
{
    return m_options.strictEmails ? sent.trimmed().toLower() : sent;
}

// Strict mode needs one '@', no whitespace and a dot in the domain part; lax mode accepts anything
// with an '@'.
bool BackendCore::acceptableEmail(const QString &email) const
{
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return m_options.strictEmails ? form.match(email).hasMatch() : email.contains(u'@');
}

BackendCore::User &BackendCore::createUser(const QString &email, const QString &password, bool confirmed,
                                           const QJsonObject &metadata)
{
    // Every account gets a fresh random id. An empty password leaves the hash empty, which signIn
    // always refuses.
    User user{QUuid::createUuid().toString(QUuid::WithoutBraces),
              email,
              password.isEmpty() ? QByteArray() : passwordHash(email, password),
              confirmed,
              metadata,
              now(),
              now()};
    // insert replaces any account with the same email, new id included.
    return *m_users.insert(email, user);
}

void BackendCore::addConfirmedUser(const QString &email, const QString &password)
{
    // Unlike putConfirmedUser, this replaces an existing account outright and drops its metadata.
    createUser(address(email), password, true);
}

// An existing account keeps its id and metadata; only the password and the confirmation change.
void BackendCore::putConfirmedUser(const QString &email, const QString &password)
{
    const QString key = address(email);
    const auto it = m_users.find(key);
    if (it == m_users.end()) {
        createUser(key, password, true);
        return;
    }
    it->passwordHash = password.isEmpty() ? QByteArray() : passwordHash(key, password);
    it->confirmed = true;
}

void BackendCore::confirmEmail(const QString &email)
{
    // The email is looked up as given, not passed through address, so it must match the stored
    // key.
    const auto it = m_users.find(email);
    if (it != m_users.end())
        it->confirmed = true;
}

bool BackendCore::passwordIs(const QString &email, const QString &password) const
{
    const auto it = m_users.constFind(email);
    return it != m_users.constEnd() && it->passwordHash == passwordHash(email, password);
}

// An invalidated token then fails sessionEmail, and caller reports "JWT expired" with the expired
// flag set.
void BackendCore::expireAccessTokens()
{
    for (auto it = m_access.begin(); it != m_access.end(); ++it)
        it->valid = false;
}

// Revocation::Expired later yields the expired-claims message; any other revocation yields the
// bad-signature message. Clearing refresh tokens makes every later refresh fail with
// refresh_token_not_found.
void BackendCore::revokeSessions(bool refreshTokensToo, Revocation how)
{
    for (auto it = m_access.begin(); it != m_access.end(); ++it)
        it->revoked = how;
    if (refreshTokensToo)
        m_refresh.clear();
}

std::optional<QString> BackendCore::sessionEmail(const QString &accessToken) const
{
    const auto it = m_access.constFind(accessToken);
    // The expiry test only applies when a clock set one.
    if (it == m_access.constEnd() || !it->valid || it->revoked || (it->expires && now() >= *it->expires))
        return std::nullopt;
    return it->email;
}

QString BackendCore::newToken(const char *kind)
{
    // With a prefix, tokens are predictable, e.g. "t-access-3" and "t-refresh-3": newSession bumps
    // the serial once, so both tokens of one session share it.
    if (!m_options.tokenPrefix.isEmpty())
        return QStringLiteral("%1-%2-%3").arg(m_options.tokenPrefix, QLatin1String(kind)).arg(m_serial);
    // Otherwise 32 random bytes give 43 base64url characters with no padding.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject BackendCore::userJson(const User &user) const
{
    const QString created = isoTime(user.createdAt);
    // updated_at is the current time at each call, not a stored value.
    QJsonObject o{
        {"id", user.id},
        {"aud", "authenticated"},
        {"role", "authenticated"},
        {"email", user.email},
        {"phone", ""},
        {"last_sign_in_at", isoTime(user.lastSignIn)},
        {"app_metadata", QJsonObject{{"provider", "email"}, {"providers", QJsonArray{"email"}}}},
        {"user_metadata", user.metadata},
        {"identities", QJsonArray{}},
        {"created_at", created},
        {"updated_at", isoTime(now())},
    };
    // Confirmed accounts report their confirmation at the creation time; unconfirmed ones report
    // when the confirmation mail went out.
    if (user.confirmed) {
        o.insert("email_confirmed_at", created);
        o.insert("confirmed_at", created);
    } else {
        o.insert("confirmation_sent_at", created);
    }
    return o;
}

QJsonObject BackendCore::newSession(User &user)
{
    ++m_serial;
    const QString access = newToken("access");
    const QString refreshToken = newToken("refresh");
    const QDateTime issued = now();
    const double lifetime = m_options.tokenLifetime;
    std::optional<QDateTime> expires;
    // E.g. a lifetime of 3600 seconds issued at T expires at T plus 3600000 ms; with no clock
    // there is no expiry and no expires_at.
    if (m_options.clock)
        expires = issued.addMSecs(qint64(lifetime * 1000));
    // Earlier tokens of the same user stay in the tables and keep working; a new session does not
    // end the old one.
    m_access.insert(access, {user.email, expires, true});
    m_refresh.insert(refreshToken, {user.email, std::nullopt});
    // Set before userJson so the response shows this sign-in.
    user.lastSignIn = issued;
    QJsonObject session{
        {"access_token", access},
        {"token_type", "bearer"},
        {"expires_in", lifetime},
        {"refresh_token", refreshToken},
        {"user", userJson(user)},
    };
    if (expires)
        session.insert("expires_at", expires->toSecsSinceEpoch());
    return session;
}

std::optional<FakeResponse> BackendCore::checkApiKey(const RecordedRequest &request) const
{
    const QByteArray key = request.header("apikey");
    // A missing key and a wrong key get different messages; nullopt lets the request through.
    if (key.isEmpty())
        return jsonAnswer(401, QJsonObject{{"message", "No API key found in request"},
                                           {"hint", "No `apikey` request header or url param was found."}});
    if (QString::fromUtf8(key) != m_options.anonKey)
        return jsonAnswer(401, QJsonObject{{"message", "Invalid API key"},
                                           {"hint", "Double check your project's anon or service_role API key."}});
    return std::nullopt;
}

BackendCore::Caller BackendCore::caller(const RecordedRequest &request) const
{
    const QByteArray header = request.header("Authorization");
    // With no Authorization header the caller is anonymous, not rejected.
    if (header.isEmpty())
        return {};
    if (!header.startsWith("Bearer "))
        return {Caller::Rejected, {}, QStringLiteral("invalid authorization header")};
    // mid(7) skips "Bearer ", which is seven characters long.
    const QString token = QString::fromUtf8(header.mid(7).trimmed());
    // The project key as a bearer is how a client without a session calls.
    if (token == m_options.anonKey)
        return {};
    const auto it = m_access.constFind(token);
    if (it == m_access.constEnd())
        return {Caller::Rejected, {}, m_options.unknownTokenReason};
    // Revocation is checked before sessionEmail, so a revoked token that has also run out reports
    // its revocation.
    if (it->revoked == Revocation::Expired)
        return {Caller::Rejected, {},
                QStringLiteral("invalid JWT: unable to parse or verify signature, token has invalid claims: "
                               "token is expired"),
                true, it->revoked};
    if (it->revoked)
        return {Caller::Rejected, {},
                QStringLiteral("invalid JWT: unable to parse or verify signature, token signature is invalid: "
                               "signature is invalid"),
                false, it->revoked};
    // Reached by tokens invalidated with expireAccessTokens or past their clock expiry.
    if (!sessionEmail(token))
        return {Caller::Rejected, {}, QStringLiteral("JWT expired"), true};
    return {Caller::Signed, it->email, {}};
}

// --- Dispatch ----------------------------------------------------------------------------

FakeResponse BackendCore::handle(const RecordedRequest &request)
{
    // Public pictures are read by image loaders that send no key.
    if (request.method == "GET" && request.path.startsWith(kPublicPrefix))
        return publicObject(request);
    // Every route past the public reads needs the project key, even those that also need a
    // session.
    if (auto rejected = checkApiKey(request))
        return *rejected;
    if (request.path.startsWith(kAuthPrefix))
        return auth(request);
    if (request.path.startsWith(kRestPrefix))
        return rest(request);
    if (request.path.startsWith(kUploadPrefix) && (request.method == "POST" || request.method == "PUT"))
        return upload(request);
    // Any other method on the object path, a GET for a non-public object included, gets 405.
    if (request.path.startsWith(kUploadPrefix))
        return storageError(405, "method_not_allowed", QStringLiteral("Method not allowed"));
    return storageError(404, "not_found", QStringLiteral("Route not found"));
}

// --- Authentication ----------------------------------------------------------------------

FakeResponse BackendCore::auth(const RecordedRequest &request)
{
    // E.g. "/auth/v1/token" gives "token".
    const QString endpoint = request.path.mid(kAuthPrefix.size());
    std::optional<QJsonObject> body;
    // Only POST and PUT bodies are parsed, so the routes below that dereference body all require
    // one of those methods; GET user gets an empty object through value_or.
    if (request.method == "POST" || request.method == "PUT") {
        body = objectBody(request.body);
        if (!body)
            return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    }

    if (endpoint == QLatin1String("signup") && request.method == "POST")
        return signUp(*body);
    if (endpoint == QLatin1String("token") && request.method == "POST") {
        // The grant type comes from the query string, not the body.
        const QString grant = serverQueryValue(request, QStringLiteral("grant_type"));
        if (grant == QLatin1String("password"))
            return signIn(*body);
        if (grant == QLatin1String("refresh_token"))
            return refresh(*body);
        if (grant == QLatin1String("id_token"))
            return signInWithIdToken(*body);
        return authError(400, "unsupported_grant_type", QStringLiteral("unsupported_grant_type"));
    }
    if (endpoint == QLatin1String("user") && (request.method == "GET" || request.method == "PUT"))
        return user(request, body.value_or(QJsonObject{}));
    if ((endpoint == QLatin1String("resend") || endpoint == QLatin1String("recover")) && request.method == "POST")
        return mail(endpoint, *body);
    return authError(404, "not_found", QStringLiteral("Not Found"));
}

FakeResponse BackendCore::signUp(const QJsonObject &body)
{
    const QString email = address(stringMember(body, "email"));
    const QString password = stringMember(body, "password");
    // Checks run in this order, so a taken address is reported even when the password is also too
    // short. The length counts UTF-16 units.
    if (!acceptableEmail(email))
        return authError(400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
    if (m_users.contains(email))
        return authError(422, m_options.alreadyRegisteredCode, QStringLiteral("User already registered"));
    if (password.size() < 6)
        return authError(422, "weak_password", QStringLiteral("Password should be at least 6 characters."));
    // Metadata comes from the "data" object; a missing or non-object value gives empty metadata.
    User &user = createUser(email, password, !m_options.confirmEmail, body.value(QLatin1String("data")).toObject());
    // When confirmation is required, the account stays unconfirmed, a signup mail is logged, and
    // the answer has no session.
    if (m_options.confirmEmail) {
        m_mails.append({"signup", email});
        return jsonAnswer(200, userJson(user));
    }
    return jsonAnswer(200, newSession(user));
}

FakeResponse BackendCore::signIn(const QJsonObject &body)
{
    const QString email = address(stringMember(body, "email"));
    const QString password = stringMember(body, "password");
    const auto it = m_users.find(email);
    // An unknown email, a passwordless account and a wrong password all give the same error.
    if (it == m_users.end() || it->passwordHash.isEmpty() || it->passwordHash != passwordHash(email, password))
        return authError(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
    // Confirmation is checked only after the password matches, so an unconfirmed account with a
    // wrong password sees invalid_credentials.
    if (!it->confirmed)
        return authError(400, "email_not_confirmed", QStringLiteral("Email not confirmed"));
    return jsonAnswer(200, newSession(*it));
}

FakeResponse BackendCore::refresh(const QJsonObject &body)
{
    const QString token = stringMember(body, "refresh_token");
    const auto it = m_refresh.find(token);
    if (token.isEmpty() || it == m_refresh.end())
        return authError(400, "refresh_token_not_found", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    // With a clock, a used token stays good for a moment, so two calls refreshing at once both succeed.
    if (it->usedAt && (!m_options.clock || it->usedAt->secsTo(now()) > m_options.refreshGraceSeconds))
        return authError(400, "refresh_token_already_used", QStringLiteral("Invalid Refresh Token: Already Used"));
    // usedAt keeps the first use, so the grace is counted from it: with a 10-second grace, a reuse
    // 5 s later succeeds and one 11 s later is refused. Without a clock any reuse is refused.
    if (!it->usedAt)
        it->usedAt = now();
    const auto user = m_users.find(it->email);
    if (user == m_users.end())
        return authError(400, "refresh_token_not_found", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    // The access token issued with the refreshed session stays valid.
    return jsonAnswer(200, newSession(*user));
}

FakeResponse BackendCore::signInWithIdToken(const QJsonObject &body)
{
    if (stringMember(body, "provider") != QLatin1String("google"))
        return authError(400, "validation_failed", QStringLiteral("Custom OIDC provider not allowed"));
    std::optional<QString> named;
    // With no check set, every ID token is refused.
    if (m_googleTokenCheck)
        named = m_googleTokenCheck(stringMember(body, "id_token"));
    if (!named || !acceptableEmail(address(*named)))
        return jsonAnswer(400, QJsonObject{{"error", "invalid_request"}, {"error_description", "Bad ID token"}});
    const QString email = address(*named);
    const auto it = m_users.find(email);
    // A known address is signed in whatever its password or confirmation; an unknown one becomes a
    // confirmed account without a password.
    User &user = it != m_users.end() ? *it : createUser(email, QString(), true);
    return jsonAnswer(200, newSession(user));
}

FakeResponse BackendCore::user(const RecordedRequest &request, const QJsonObject &body)
{
    const Caller who = caller(request);
    // A request bearing the project key counts as anonymous here too.
    if (who.kind == Caller::Anonymous)
        return authError(401, "no_authorization", QStringLiteral("This endpoint requires a Bearer token"));
    if (who.kind == Caller::Rejected)
        return authError(m_options.authRefusedTokenStatus, "bad_jwt", who.reason);
    const auto it = m_users.find(who.email);
    if (it == m_users.end())
        return authError(403, "user_not_found", QStringLiteral("User from sub claim in JWT does not exist"));
    // The password is checked before any metadata is applied, so a refused password also leaves
    // metadata unchanged. A change ends no existing session.
    if (request.method == "PUT") {
        if (body.contains(QLatin1String("password"))) {
            const QString password = stringMember(body, "password");
            if (password.size() < 6)
                return authError(422, "weak_password", QStringLiteral("Password should be at least 6 characters."));
            const QByteArray hash = passwordHash(it->email, password);
            if (hash == it->passwordHash)
                return authError(422, "same_password", QStringLiteral("New password should be different from the old password."));
            it->passwordHash = hash;
        }
        const QJsonObject data = body.value(QLatin1String("data")).toObject();
        // Keys are merged one by one into existing metadata rather than replacing it.
        for (auto d = data.begin(); d != data.end(); ++d)
            it->metadata.insert(d.key(), d.value());
    }
    return jsonAnswer(200, userJson(*it));
}

FakeResponse BackendCore::mail(const QString &endpoint, const QJsonObject &body)
{
    const QString email = address(stringMember(body, "email"));
    // In lax mode no format check is made before looking up the address.
    if (m_options.strictEmails && !acceptableEmail(email))
        return authError(400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
    if (endpoint == QLatin1String("resend")) {
        if (stringMember(body, "type") != QLatin1String("signup"))
            return authError(400, "validation_failed", QStringLiteral("Missing one of these types: signup, email_change, sms, phone_change"));
        // A resend is only logged for a known, unconfirmed account; a recovery mail for any known
        // account.
        if (m_users.contains(email) && !m_users.value(email).confirmed)
            m_mails.append({"signup", email});
    } else if (m_users.contains(email)) {
        m_mails.append({"recovery", email});
    }
    // Whether the address is known is not told.
    return jsonAnswer(200, QJsonObject{});
}

// --- Tables ------------------------------------------------------------------------------

FakeResponse BackendCore::rest(const RecordedRequest &request)
{
    // The table name is the rest of the path; the query string is read separately.
    const QString table = request.path.mid(kRestPrefix.size());
    const QMap<QString, ColumnType> *columns = columnsOf(table);
    if (!columns)
        return restError(404, "PGRST205", QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    const Caller who = caller(request);
    // Anonymous callers go on past this point, but they see no rows and may not write.
    if (who.kind == Caller::Rejected)
        return restError(401, "PGRST301", who.reason);
    // Indexing creates an empty table on first use.
    QMap<QString, QJsonObject> &rows = m_tables[table];

    if (request.method == "GET") {
        QList<QPair<QString, QString>> filters;
        QStringList select;
        int limit = -1;
        int offset = 0;
        // Besides select, limit, offset and order, every key must be a known column with an "eq."
        // filter; an unknown column is reported before a bad operator.
        for (const auto &[key, value] : formQuery(request.rawQuery())) {
            if (key == QLatin1String("select")) {
                if (value != QLatin1String("*"))
                    select = value.split(QChar(u','), Qt::SkipEmptyParts);
            } else if (key == QLatin1String("limit")) {
                limit = value.toInt();
            } else if (key == QLatin1String("offset")) {
                offset = value.toInt();
            } else if (key == QLatin1String("order")) {
                // Rows come back in key order whatever is asked.
            } else if (!columns->contains(key)) {
                return restError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table, key));
            } else if (!value.startsWith(QLatin1String("eq."))) {
                return restError(400, "PGRST100", QStringLiteral("\"failed to parse filter (%1)\"").arg(value));
            } else {
                filters.append({key, value.mid(3)});
            }
        }
        // Selected columns are checked only after the whole query is read.
        for (const QString &column : select)
            if (!columns->contains(column))
                return restError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table, column));
        QJsonArray out;
        int skipped = 0;
        // Row-level access: a session sees its own row only; without one, nothing.
        for (const QJsonObject &row : rows) {
            // Rows are keyed by email and only the caller's own email is visible, so a session
            // sees at most one row.
            if (who.kind != Caller::Signed || row.value(QLatin1String("email")).toString() != who.email)
                continue;
            const bool match = std::all_of(filters.begin(), filters.end(), [&](const auto &f) {
                return textOf(row.value(f.first)) == f.second;
            });
            // skipped counts matching rows only, so offset 1 drops the first match. limit -1 means
            // no limit.
            if (!match || skipped++ < offset)
                continue;
            if (limit >= 0 && out.size() >= limit)
                break;
            QJsonObject shown;
            for (auto it = row.begin(); it != row.end(); ++it)
                if (select.isEmpty() || select.contains(it.key()))
                    shown.insert(it.key(), it.value());
            out.append(shown);
        }
        return jsonAnswer(200, out);
    }

    if (request.method != "POST")
        return restError(405, "PGRST117", QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(request.method)));

    // Prefer values may be comma-separated and are matched exactly after trimming.
    bool merge = false, ignore = false, representation = false;
    for (const QByteArray &item : request.header("Prefer").split(',')) {
        const QByteArray p = item.trimmed();
        merge = merge || p == "resolution=merge-duplicates";
        ignore = ignore || p == "resolution=ignore-duplicates";
        representation = representation || p == "return=representation";
    }
    const QString onConflict = serverQueryValue(request, QStringLiteral("on_conflict"));
    // A missing on_conflict is accepted; email is the only conflict target.
    if (!onConflict.isEmpty() && onConflict != QLatin1String("email"))
        return restError(400, "42P10", QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT target"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    QJsonArray incoming;
    if (parseError.error == QJsonParseError::NoError && doc.isObject())
        incoming.append(doc.object());
    else if (parseError.error == QJsonParseError::NoError && doc.isArray())
        incoming = doc.array();
    else
        return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));

    // Check every row before writing any: the insert is one statement.
    for (const QJsonValue &value : incoming) {
        if (!value.isObject())
            return restError(400, "PGRST102", QStringLiteral("All object keys must match"));
        const QJsonObject row = value.toObject();
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (!columns->contains(it.key()))
                return restError(400, "PGRST204", QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), table));
            const ColumnType type = columns->value(it.key());
            if (m_options.typedColumns && !fitsColumn(it.value(), type))
                return restError(400, "22P02", QStringLiteral("invalid input syntax for type %1: %2")
                                                   .arg(columnTypeName(type), jsonText(it.value())));
        }
        const QString email = row.value(QLatin1String("email")).toString();
        if (email.isEmpty())
            return restError(400, "23502", QStringLiteral("null value in column \"email\" of relation \"%1\" violates not-null constraint").arg(table));
        // Anonymous writers get 401 and signed ones writing another email get 403.
        if (who.kind != Caller::Signed || email != who.email)
            return restError(who.kind == Caller::Signed ? 403 : 401, "42501",
                             QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
        // Duplicates are compared with rows already stored.
        if (rows.contains(email) && !merge && !ignore)
            return restError(409, "23505", QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table),
                             QStringLiteral("Key (email)=(%1) already exists.").arg(email));
    }
    QJsonArray written;
    for (const QJsonValue &value : incoming) {
        const QJsonObject row = value.toObject();
        const QString email = row.value(QLatin1String("email")).toString();
        // With ignore-duplicates, existing rows are left untouched and left out of the returned
        // rows.
        if (rows.contains(email) && ignore)
            continue;
        QJsonObject &stored = rows[email];
        // A new row first gets null in every column, so stored rows always carry the full column
        // set; a merge only overwrites the columns that were sent.
        for (auto c = columns->begin(); c != columns->end(); ++c)
            if (!stored.contains(c.key()))
                stored.insert(c.key(), QJsonValue::Null);
        for (auto it = row.begin(); it != row.end(); ++it)
            stored.insert(it.key(), it.value());
        // The full stored row is returned, not just the columns sent.
        written.append(stored);
    }
    return representation ? jsonAnswer(201, written) : emptyAnswer(201);
}

std::optional<QJsonObject> BackendCore::row(const QString &table, const QString &email) const
{
    // A missing table reads as empty, so either absence gives nullopt.
    const auto stored = m_tables.value(table);
    if (!stored.contains(email))
        return std::nullopt;
    return stored.value(email);
}

void BackendCore::putRow(const QString &table, const QJsonObject &row)
{
    // Replaces the whole row with no column fill and no checks; a row without an email is stored
    // under an empty key.
    m_tables[table][row.value("email").toString()] = row;
}

// --- Storage -----------------------------------------------------------------------------

FakeResponse BackendCore::upload(const RecordedRequest &request)
{
    // E.g. "avatars/u1/a.png" gives bucket "avatars" and name "u1/a.png"; the split is at the
    // first slash only.
    const QString rest = request.path.mid(kUploadPrefix.size());
    const qsizetype slash = rest.indexOf(QChar(u'/'));
    const QString bucket = slash < 0 ? rest : rest.left(slash);
    const QString name = slash < 0 ? QString() : rest.mid(slash + 1);
    if (bucket != QLatin1String("avatars"))
        return storageError(404, "Bucket not found", QStringLiteral("Bucket not found"));
    // Any ".." segment in the name is refused.
    if (name.isEmpty() || name.split(QChar(u'/')).contains(QStringLiteral("..")))
        return storageError(400, "InvalidKey", QStringLiteral("Invalid key: %1").arg(name));
    const Caller who = caller(request);
    if (who.kind == Caller::Rejected)
        return storageTokenRefusal(who);
    // An anonymous uploader gets 403 here, not the 401 of the auth routes.
    if (who.kind != Caller::Signed)
        return storageError(403, "Unauthorized", QStringLiteral("new row violates row-level security policy"));
    const QByteArray type = request.header("Content-Type");
    if (!type.startsWith("image/"))
        return storageError(415, "invalid_mime_type", QStringLiteral("mime type %1 is not supported").arg(QString::fromUtf8(type)));
    if (request.body.isEmpty())
        return storageError(400, "InvalidRequest", QStringLiteral("Empty body"));
    if (request.body.size() > kMaxAvatarBytes)
        return storageError(413, "Payload too large", QStringLiteral("The object exceeded the maximum allowed size"));
    const QString key = bucket + u'/' + name;
    // Only an x-upsert header of exactly "true" allows overwriting.
    if (m_objects.contains(key) && request.header("x-upsert") != "true")
        return storageError(409, "Duplicate", QStringLiteral("The resource already exists"));
    m_objects.insert(key, {request.body, type});
    // Id is a fresh UUID on each call, even when an object is overwritten.
    return jsonAnswer(200, QJsonObject{{"Key", key}, {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
}

FakeResponse BackendCore::storageTokenRefusal(const Caller &who) const
{
    // A revoked token picks the answer style by its revocation kind; otherwise the options choose
    // it.
    const bool older = who.revoked ? *who.revoked == Revocation::InvalidJwt
                                   : m_options.storageRefusal == StorageRefusal::InvalidJwt;
    if (older)
        return storageError(m_options.storageRefusedTokenStatus, "InvalidJWT", who.reason);
    // The HTTP status and the wrapped one differ: the service answers 400 around a 403.
    return jsonAnswer(m_options.storageRefusedTokenStatus,
                      QJsonObject{{"statusCode", "403"},
                                  {"error", "Unauthorized"},
                                  {"message", who.expired ? QStringLiteral("\"exp\" claim timestamp check failed")
                                                          : QStringLiteral("signature verification failed")}});
}

FakeResponse BackendCore::publicObject(const RecordedRequest &request)
{
    // The key after the public prefix is "bucket/name", the same key upload stores under, so
    // "/storage/v1/object/public/avatars/u1/a.png" serves the upload to avatars/u1/a.png without
    // any key or session.
    const auto it = m_objects.constFind(request.path.mid(kPublicPrefix.size()));
    if (it == m_objects.constEnd())
        return storageError(404, "not_found", QStringLiteral("Object not found"));
    FakeResponse r;
    r.body = it->bytes;
    r.headers = {{"Content-Type", it->contentType}, {"Cache-Control", "max-age=3600"}};
    return r;
}

std::optional<BackendCore::StoredObject> BackendCore::object(const QString &bucket, const QString &name) const
{
    // Lets tests inspect what was uploaded, bytes and content type included.
    const auto it = m_objects.constFind(bucket + u'/' + name);
    if (it == m_objects.constEnd())
        return std::nullopt;
    return *it;
}

QStringList BackendCore::objectNames(const QString &bucket) const
{
    QStringList out;
    for (const QString &key : m_objects.keys())
        if (key.startsWith(bucket + u'/'))
            out.append(key.mid(bucket.size() + 1));
    return out;
}

} // namespace sorvane::test
