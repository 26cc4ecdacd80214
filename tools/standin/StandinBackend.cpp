#include "StandinBackend.h"

#include "StandinHttp.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace sorvane::standin {
namespace {

using test::FakeResponse;
using test::RecordedRequest;

FakeResponse empty(int status)
{
    FakeResponse r;
    r.status = status;
    r.headers = {};
    return r;
}

// Errors of the authentication service.
FakeResponse authError(int status, const char *code, const QString &message)
{
    return reply(status, QJsonObject{{"code", status}, {"error_code", code}, {"msg", message}});
}

// Errors of the table service.
FakeResponse tableError(int status, const char *code, const QString &message, const QJsonValue &details = QJsonValue::Null)
{
    return reply(status, QJsonObject{{"code", code}, {"details", details}, {"hint", QJsonValue::Null}, {"message", message}});
}

// Errors of the storage service.
FakeResponse storageError(int status, const char *error, const QString &message)
{
    return reply(status, QJsonObject{{"statusCode", QString::number(status)}, {"error", error}, {"message", message}});
}

QString newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray passwordHash(const QString &email, const QString &password)
{
    return QCryptographicHash::hash((email + u'\n' + password).toUtf8(), QCryptographicHash::Sha256);
}

QString isoTime(const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs); }

std::optional<QJsonObject> objectBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString stringMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

bool plausibleEmail(const QString &email)
{
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return form.match(email).hasMatch();
}

enum class ColumnType { Text, WholeNumber, Number };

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

QString jsonText(const QJsonValue &v)
{
    // Wrapped in an array so any value writes; the brackets are then dropped.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
}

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

} // namespace

StandinBackend::StandinBackend(QString anonKey)
    : m_anonKey(std::move(anonKey)), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

std::optional<FakeResponse> StandinBackend::checkApiKey(const RecordedRequest &request) const
{
    const QByteArray key = request.header("apikey");
    if (key.isEmpty())
        return reply(401, QJsonObject{{"message", "No API key found in request"},
                                      {"hint", "No `apikey` request header or url param was found."}});
    if (QString::fromUtf8(key) != m_anonKey)
        return reply(401, QJsonObject{{"message", "Invalid API key"},
                                      {"hint", "Double check your project's anon or service_role API key."}});
    return std::nullopt;
}

StandinBackend::Caller StandinBackend::caller(const RecordedRequest &request) const
{
    const QByteArray header = request.header("Authorization");
    if (header.isEmpty())
        return {};
    if (!header.startsWith("Bearer "))
        return {Caller::Rejected, {}, QStringLiteral("invalid authorization header")};
    const QString token = QString::fromUtf8(header.mid(7).trimmed());
    if (token == m_anonKey)
        return {};
    const auto it = m_access.constFind(token);
    if (it == m_access.constEnd())
        return {Caller::Rejected, {}, QStringLiteral("invalid JWT: unable to parse or verify signature")};
    if (now() >= it->expires)
        return {Caller::Rejected, {}, QStringLiteral("JWT expired")};
    return {Caller::Signed, it->email, {}};
}

QJsonObject StandinBackend::userJson(const User &user) const
{
    const QString created = isoTime(user.createdAt);
    return {
        {"id", user.id},
        {"aud", "authenticated"},
        {"role", "authenticated"},
        {"email", user.email},
        {"email_confirmed_at", created},
        {"confirmed_at", created},
        {"phone", ""},
        {"last_sign_in_at", isoTime(user.lastSignIn)},
        {"app_metadata", QJsonObject{{"provider", "email"}, {"providers", QJsonArray{"email"}}}},
        {"user_metadata", user.metadata},
        {"identities", QJsonArray{}},
        {"created_at", created},
        {"updated_at", isoTime(now())},
    };
}

QJsonObject StandinBackend::newSession(User &user)
{
    const QString access = newToken();
    const QString refreshToken = newToken();
    const QDateTime issued = now();
    m_access.insert(access, {user.email, issued.addSecs(m_lifetime)});
    m_refresh.insert(refreshToken, {user.email, std::nullopt});
    user.lastSignIn = issued;
    return {
        {"access_token", access},
        {"token_type", "bearer"},
        {"expires_in", m_lifetime},
        {"expires_at", issued.toSecsSinceEpoch() + m_lifetime},
        {"refresh_token", refreshToken},
        {"user", userJson(user)},
    };
}

FakeResponse StandinBackend::auth(const RecordedRequest &request)
{
    if (auto rejected = checkApiKey(request))
        return *rejected;
    const QString endpoint = request.path.mid(QStringLiteral("/auth/v1/").size());
    const bool hasBody = request.method == "POST" || request.method == "PUT";
    std::optional<QJsonObject> body;
    if (hasBody) {
        body = objectBody(request.body);
        if (!body)
            return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    }

    if (endpoint == QLatin1String("signup") && request.method == "POST")
        return signUp(*body);
    if (endpoint == QLatin1String("token") && request.method == "POST") {
        const QString grant = request.query(QStringLiteral("grant_type"));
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
    if ((endpoint == QLatin1String("resend") || endpoint == QLatin1String("recover")) && request.method == "POST") {
        // Accounts here are confirmed at sign-up and no mail leaves the machine: accepting is all.
        if (!plausibleEmail(stringMember(*body, "email")))
            return authError(400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
        return reply(200, QJsonObject{});
    }
    return authError(404, "not_found", QStringLiteral("Not Found"));
}

FakeResponse StandinBackend::signUp(const QJsonObject &body)
{
    const QString email = stringMember(body, "email").trimmed().toLower();
    const QString password = stringMember(body, "password");
    if (!plausibleEmail(email))
        return authError(400, "validation_failed", QStringLiteral("Unable to validate email address: invalid format"));
    if (password.isEmpty())
        return authError(422, "validation_failed", QStringLiteral("Signup requires a valid password"));
    if (password.size() < 6)
        return authError(422, "weak_password", QStringLiteral("Password should be at least 6 characters."));
    if (m_users.contains(email))
        return authError(422, "user_already_exists", QStringLiteral("User already registered"));
    User user{QUuid::createUuid().toString(QUuid::WithoutBraces), email, passwordHash(email, password),
              body.value(QLatin1String("data")).toObject(), now(), now()};
    User &stored = *m_users.insert(email, user);
    return reply(200, newSession(stored));
}

FakeResponse StandinBackend::signIn(const QJsonObject &body)
{
    const QString email = stringMember(body, "email").trimmed().toLower();
    const QString password = stringMember(body, "password");
    if (email.isEmpty() || password.isEmpty())
        return authError(400, "validation_failed", QStringLiteral("missing email or phone"));
    auto it = m_users.find(email);
    if (it == m_users.end() || it->passwordHash != passwordHash(email, password))
        return authError(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
    return reply(200, newSession(*it));
}

FakeResponse StandinBackend::signInWithIdToken(const QJsonObject &body)
{
    std::optional<QString> email;
    if (stringMember(body, "provider") == QLatin1String("google") && m_googleTokenCheck)
        email = m_googleTokenCheck(stringMember(body, "id_token"));
    if (!email || !plausibleEmail(email->trimmed().toLower()))
        return authError(400, "bad_jwt", QStringLiteral("Bad ID token"));
    const QString address = email->trimmed().toLower();
    auto it = m_users.find(address);
    if (it == m_users.end())
        it = m_users.insert(address, User{QUuid::createUuid().toString(QUuid::WithoutBraces), address, QByteArray(),
                                          QJsonObject(), now(), now()});
    return reply(200, newSession(*it));
}

FakeResponse StandinBackend::refresh(const QJsonObject &body)
{
    const QString token = stringMember(body, "refresh_token");
    auto it = m_refresh.find(token);
    if (token.isEmpty() || it == m_refresh.end())
        return authError(400, "refresh_token_not_found", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    // A used token stays good for a few seconds, so two calls refreshing at once both succeed.
    if (it->usedAt && it->usedAt->secsTo(now()) > 10)
        return authError(400, "refresh_token_already_used", QStringLiteral("Invalid Refresh Token: Already Used"));
    if (!it->usedAt)
        it->usedAt = now();
    auto user = m_users.find(it->email);
    if (user == m_users.end())
        return authError(400, "refresh_token_not_found", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    return reply(200, newSession(*user));
}

FakeResponse StandinBackend::user(const RecordedRequest &request, const QJsonObject &body)
{
    const Caller who = caller(request);
    if (who.kind == Caller::Anonymous)
        return authError(401, "no_authorization", QStringLiteral("This endpoint requires a Bearer token"));
    if (who.kind == Caller::Rejected)
        return authError(403, "bad_jwt", who.reason);
    auto it = m_users.find(who.email);
    if (it == m_users.end())
        return authError(403, "user_not_found", QStringLiteral("User from sub claim in JWT does not exist"));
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
        for (auto d = data.begin(); d != data.end(); ++d)
            it->metadata.insert(d.key(), d.value());
    }
    return reply(200, userJson(*it));
}

FakeResponse StandinBackend::rest(const RecordedRequest &request)
{
    if (auto rejected = checkApiKey(request))
        return *rejected;
    const QString table = request.path.mid(QStringLiteral("/rest/v1/").size());
    const QMap<QString, ColumnType> *columns = columnsOf(table);
    if (!columns)
        return tableError(404, "42P01", QStringLiteral("relation \"public.%1\" does not exist").arg(table));
    const Caller who = caller(request);
    if (who.kind == Caller::Rejected)
        return tableError(401, "PGRST301", who.reason);
    QMap<QString, QJsonObject> &rows = m_tables[table];

    if (request.method == "GET") {
        QList<QPair<QString, QString>> filters;
        QStringList select;
        int limit = -1;
        int offset = 0;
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
                return tableError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table, key));
            } else if (!value.startsWith(QLatin1String("eq."))) {
                return tableError(400, "PGRST100", QStringLiteral("\"failed to parse filter (%1)\"").arg(value));
            } else {
                filters.append({key, value.mid(3)});
            }
        }
        for (const QString &column : select)
            if (!columns->contains(column))
                return tableError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table, column));
        QJsonArray out;
        int skipped = 0;
        // Row-level security: a session sees its own row only; without one, nothing.
        for (const QJsonObject &row : rows) {
            if (who.kind != Caller::Signed || row.value(QLatin1String("email")).toString() != who.email)
                continue;
            const bool match = std::all_of(filters.begin(), filters.end(), [&](const auto &f) {
                return textOf(row.value(f.first)) == f.second;
            });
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
        return reply(200, out);
    }

    if (request.method != "POST")
        return tableError(405, "PGRST117", QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(request.method)));

    bool merge = false, ignore = false, representation = false;
    for (const QByteArray &item : request.header("Prefer").split(',')) {
        const QByteArray p = item.trimmed();
        merge = merge || p == "resolution=merge-duplicates";
        ignore = ignore || p == "resolution=ignore-duplicates";
        representation = representation || p == "return=representation";
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    QJsonArray incoming;
    if (parseError.error == QJsonParseError::NoError && doc.isObject())
        incoming.append(doc.object());
    else if (parseError.error == QJsonParseError::NoError && doc.isArray())
        incoming = doc.array();
    else
        return tableError(400, "PGRST102", QStringLiteral("Empty or invalid json"));

    // Check every row before writing any: the insert is one statement.
    for (const QJsonValue &value : incoming) {
        if (!value.isObject())
            return tableError(400, "PGRST102", QStringLiteral("All object keys must match"));
        const QJsonObject row = value.toObject();
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (!columns->contains(it.key()))
                return tableError(400, "PGRST204", QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), table));
            const ColumnType type = columns->value(it.key());
            if (!fitsColumn(it.value(), type))
                return tableError(400, "22P02", QStringLiteral("invalid input syntax for type %1: %2")
                                                    .arg(columnTypeName(type), jsonText(it.value())));
        }
        const QString email = row.value(QLatin1String("email")).toString();
        if (email.isEmpty())
            return tableError(400, "23502", QStringLiteral("null value in column \"email\" of relation \"%1\" violates not-null constraint").arg(table));
        if (who.kind != Caller::Signed || email != who.email)
            return tableError(who.kind == Caller::Signed ? 403 : 401, "42501",
                              QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
        if (rows.contains(email) && !merge && !ignore)
            return tableError(409, "23505", QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table),
                              QStringLiteral("Key (email)=(%1) already exists.").arg(email));
    }
    QJsonArray written;
    for (const QJsonValue &value : incoming) {
        const QJsonObject row = value.toObject();
        const QString email = row.value(QLatin1String("email")).toString();
        if (rows.contains(email) && ignore)
            continue;
        QJsonObject &stored = rows[email];
        if (stored.isEmpty())
            for (auto c = columns->begin(); c != columns->end(); ++c)
                stored.insert(c.key(), QJsonValue::Null);
        for (auto it = row.begin(); it != row.end(); ++it)
            stored.insert(it.key(), it.value());
        written.append(stored);
    }
    return representation ? reply(201, written) : empty(201);
}

FakeResponse StandinBackend::upload(const RecordedRequest &request)
{
    if (auto rejected = checkApiKey(request))
        return *rejected;
    const QString rest = request.path.mid(QStringLiteral("/storage/v1/object/").size());
    const int slash = rest.indexOf(QChar(u'/'));
    const QString bucket = slash < 0 ? rest : rest.left(slash);
    const QString name = slash < 0 ? QString() : rest.mid(slash + 1);
    if (bucket != QLatin1String("avatars"))
        return storageError(404, "Bucket not found", QStringLiteral("Bucket not found"));
    if (name.isEmpty() || name.split(QChar(u'/')).contains(QStringLiteral("..")))
        return storageError(400, "InvalidKey", QStringLiteral("Invalid key: %1").arg(name));
    const Caller who = caller(request);
    if (who.kind != Caller::Signed)
        return storageError(403, "Unauthorized", who.kind == Caller::Rejected ? who.reason : QStringLiteral("new row violates row-level security policy"));
    const QByteArray type = request.header("Content-Type");
    if (!type.startsWith("image/"))
        return storageError(415, "invalid_mime_type", QStringLiteral("mime type %1 is not supported").arg(QString::fromUtf8(type)));
    if (request.body.isEmpty())
        return storageError(400, "InvalidRequest", QStringLiteral("Empty body"));
    if (request.body.size() > kMaxAvatarBytes)
        return storageError(413, "Payload too large", QStringLiteral("The object exceeded the maximum allowed size"));
    if (m_avatars.contains(name) && request.header("x-upsert") != "true")
        return storageError(409, "Duplicate", QStringLiteral("The resource already exists"));
    m_avatars.insert(name, {type, request.body});
    return reply(200, QJsonObject{{"Key", "avatars/" + name}, {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
}

FakeResponse StandinBackend::publicObject(const RecordedRequest &request)
{
    const QString rest = request.path.mid(QStringLiteral("/storage/v1/object/public/").size());
    const QString prefix = QStringLiteral("avatars/");
    const auto it = rest.startsWith(prefix) ? m_avatars.constFind(rest.mid(prefix.size())) : m_avatars.constEnd();
    if (it == m_avatars.constEnd())
        return storageError(404, "not_found", QStringLiteral("Object not found"));
    FakeResponse r;
    r.body = it->bytes;
    r.headers = {{"Content-Type", it->contentType}, {"Cache-Control", "max-age=3600"}};
    return r;
}

} // namespace sorvane::standin
