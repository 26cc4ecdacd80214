#include "FakeBackend.h"

#include "platform/endpoints/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace sorvane::test {
namespace {

const QMap<QString, QStringList> &tableColumns()
{
    static const QMap<QString, QStringList> columns = {
        {"users", {"email", "name", "username", "bio", "streak", "last_listened", "avatar_url"}},
        {"libraries", {"email", "recently_played", "playlists", "saved_albums", "followed_artists"}},
    };
    return columns;
}

FakeResponse jsonAnswer(int status, const QJsonValue &body)
{
    const QJsonDocument doc = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
    return FakeHttpServer::json(doc.toJson(QJsonDocument::Compact), status);
}

// The error shape of the authentication service.
FakeResponse authError(int status, const QString &code, const QString &msg)
{
    return jsonAnswer(status, QJsonObject{{"code", status}, {"error_code", code}, {"msg", msg}});
}

// The error shape of the table service.
FakeResponse restError(int status, const QString &code, const QString &message)
{
    return jsonAnswer(status, QJsonObject{{"code", code}, {"details", QJsonValue()}, {"hint", QJsonValue()},
                                          {"message", message}});
}

FakeResponse storageError(int status, const QString &error, const QString &message)
{
    return jsonAnswer(status, QJsonObject{{"statusCode", QString::number(status)}, {"error", error},
                                          {"message", message}});
}

// Query items decoded like the real server: "+" is a space, then percent-decoding.
QList<QPair<QString, QString>> serverQuery(const RecordedRequest &request)
{
    QList<QPair<QString, QString>> out;
    const QByteArray raw = request.rawQuery();
    if (raw.isEmpty())
        return out;
    auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray &pair : raw.split('&')) {
        const int eq = pair.indexOf('=');
        out.append({decode(eq < 0 ? pair : pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
    return out;
}

QString serverQueryValue(const RecordedRequest &request, const QString &key)
{
    for (const auto &[k, v] : serverQuery(request))
        if (k == key)
            return v;
    return {};
}

std::optional<QJsonObject> jsonObjectBody(const RecordedRequest &request)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

FakeBackend::FakeBackend(QObject *parent)
    : QObject(parent)
{
    auto handler = [this](const RecordedRequest &request) { return handle(request); };
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        m_http.routePrefix(method, "/auth/v1/", handler);
        m_http.routePrefix(method, "/rest/v1/", handler);
        m_http.routePrefix(method, "/storage/v1/", handler);
    }
}

void FakeBackend::install() const
{
    Endpoints e = Endpoints::current();
    e.bundle.insert("SUPABASE_URL", baseUrl());
    e.bundle.insert("SUPABASE_ANON_KEY", anonKey());
    Endpoints::setCurrent(e);
}

// --- Accounts and sessions ---------------------------------------------------------------

FakeBackend::User &FakeBackend::createUser(const QString &email, const QString &password, bool confirmed)
{
    User user{QUuid::createUuid().toString(QUuid::WithoutBraces), email, password, confirmed};
    m_users.insert(email, user);
    return m_users[email];
}

void FakeBackend::addConfirmedUser(const QString &email, const QString &password)
{
    createUser(email, password, true);
}

void FakeBackend::addGoogleIdToken(const QString &idToken, const QString &email) { m_googleTokens.insert(idToken, email); }

void FakeBackend::confirmEmail(const QString &email)
{
    if (m_users.contains(email))
        m_users[email].confirmed = true;
}

bool FakeBackend::hasUser(const QString &email) const { return m_users.contains(email); }
bool FakeBackend::isConfirmed(const QString &email) const { return m_users.value(email).confirmed; }

bool FakeBackend::passwordIs(const QString &email, const QString &password) const
{
    return m_users.contains(email) && m_users.value(email).password == password;
}

void FakeBackend::expireAccessTokens()
{
    for (auto it = m_accessTokens.begin(); it != m_accessTokens.end(); ++it)
        it->valid = false;
}

std::optional<QString> FakeBackend::sessionEmail(const QString &accessToken) const
{
    const auto it = m_accessTokens.constFind(accessToken);
    if (it == m_accessTokens.constEnd() || !it->valid)
        return std::nullopt;
    return it->email;
}

QJsonObject FakeBackend::userJson(const User &user) const
{
    QJsonObject o{{"id", user.id}, {"aud", "authenticated"}, {"role", "authenticated"}, {"email", user.email}};
    if (user.confirmed)
        o.insert("email_confirmed_at", "2024-01-01T00:00:00Z");
    else
        o.insert("confirmation_sent_at", "2024-01-01T00:00:00Z");
    return o;
}

QJsonObject FakeBackend::newSession(const QString &email)
{
    ++m_serial;
    const QString access = QStringLiteral("fake-access-%1").arg(m_serial);
    const QString refresh = QStringLiteral("fake-refresh-%1").arg(m_serial);
    m_accessTokens.insert(access, {email, true});
    m_refreshTokens.insert(refresh, email);
    return QJsonObject{{"access_token", access},        {"token_type", "bearer"},
                       {"expires_in", m_tokenLifetime}, {"refresh_token", refresh},
                       {"user", userJson(m_users.value(email))}};
}

std::optional<FakeResponse> FakeBackend::checkBearer(const RecordedRequest &request, std::optional<QString> *email,
                                                     bool restStyle) const
{
    email->reset();
    const QByteArray header = request.header("Authorization");
    if (header.isEmpty())
        return std::nullopt;
    if (!header.startsWith("Bearer "))
        return restStyle ? restError(401, "PGRST301", "Expected 3 parts in JWT; got 1")
                         : authError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature");
    *email = sessionEmail(QString::fromUtf8(header.mid(7)));
    if (!*email)
        return restStyle ? restError(401, "PGRST301", "JWT expired")
                         : authError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature, token is expired");
    return std::nullopt;
}

// --- Dispatch ----------------------------------------------------------------------------

FakeResponse FakeBackend::handle(const RecordedRequest &request)
{
    FakeResponse response;
    if (m_unreachable) {
        response.dropConnection = true;
        return response;
    }
    // Public pictures are read by image loaders that send no key.
    const bool publicRead = request.method == "GET" && request.path.startsWith("/storage/v1/object/public/");
    if (!publicRead && request.header("apikey") != anonKey().toUtf8()) {
        response = jsonAnswer(401, QJsonObject{{"message", "Invalid API key"}});
    } else if (request.path.startsWith("/auth/v1/")) {
        response = auth(request, request.path.mid(9));
    } else if (request.path.startsWith("/rest/v1/")) {
        response = rest(request, request.path.mid(9));
    } else {
        response = storage(request, request.path.mid(12));
    }
    for (auto it = m_delays.constBegin(); it != m_delays.constEnd(); ++it)
        if (request.path.startsWith(it.key()))
            response.delayMs = std::max(response.delayMs, it.value());
    return response;
}

FakeResponse FakeBackend::auth(const RecordedRequest &request, const QString &endpoint)
{
    const auto body = jsonObjectBody(request);
    if (!body)
        return authError(400, "bad_json", "Could not parse request body as JSON");
    const QString email = body->value("email").toString();
    const QString password = body->value("password").toString();

    if (request.method == "POST" && endpoint == "signup") {
        if (!email.contains('@'))
            return authError(400, "validation_failed", "Unable to validate email address: invalid format");
        if (m_users.contains(email))
            return authError(422, m_alreadyRegisteredCode, "User already registered");
        if (password.size() < 6)
            return authError(422, "weak_password", "Password should be at least 6 characters.");
        const User &user = createUser(email, password, !m_confirmEmail);
        if (m_confirmEmail) {
            m_mails.append({"signup", email});
            return jsonAnswer(200, userJson(user));
        }
        return jsonAnswer(200, newSession(email));
    }

    if (request.method == "POST" && endpoint == "token") {
        const QString grant = serverQueryValue(request, "grant_type");
        if (grant == "password") {
            const auto it = m_users.constFind(email);
            if (it == m_users.constEnd() || it->password.isEmpty() || it->password != password)
                return authError(400, "invalid_credentials", "Invalid login credentials");
            if (!it->confirmed)
                return authError(400, "email_not_confirmed", "Email not confirmed");
            return jsonAnswer(200, newSession(email));
        }
        if (grant == "refresh_token") {
            const QString token = body->value("refresh_token").toString();
            if (m_usedRefreshTokens.contains(token))
                return authError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
            if (!m_refreshTokens.contains(token))
                return authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
            const QString owner = m_refreshTokens.take(token);
            m_usedRefreshTokens.insert(token);
            return jsonAnswer(200, newSession(owner));
        }
        if (grant == "id_token") {
            if (body->value("provider").toString() != "google")
                return authError(400, "validation_failed", "Custom OIDC provider not allowed");
            const QString idToken = body->value("id_token").toString();
            if (!m_googleTokens.contains(idToken))
                return jsonAnswer(400, QJsonObject{{"error", "invalid_request"}, {"error_description", "Bad ID token"}});
            const QString owner = m_googleTokens.value(idToken);
            if (!m_users.contains(owner))
                createUser(owner, QString(), true);
            return jsonAnswer(200, newSession(owner));
        }
        return authError(400, "unsupported_grant_type", "unsupported_grant_type");
    }

    if (request.method == "POST" && endpoint == "resend") {
        if (body->value("type").toString() != "signup")
            return authError(400, "validation_failed", "Missing one of these types: signup, email_change, sms, phone_change");
        if (m_users.contains(email) && !m_users.value(email).confirmed)
            m_mails.append({"signup", email});
        return jsonAnswer(200, QJsonObject{});
    }

    if (request.method == "POST" && endpoint == "recover") {
        if (m_users.contains(email))
            m_mails.append({"recovery", email});
        return jsonAnswer(200, QJsonObject{});
    }

    if (request.method == "PUT" && endpoint == "user") {
        std::optional<QString> sessionOwner;
        if (auto refused = checkBearer(request, &sessionOwner, false))
            return *refused;
        if (!sessionOwner)
            return authError(401, "no_authorization", "This endpoint requires a Bearer token");
        User &user = m_users[*sessionOwner];
        if (password.size() < 6)
            return authError(422, "weak_password", "Password should be at least 6 characters.");
        if (password == user.password)
            return authError(422, "same_password", "New password should be different from the old password.");
        user.password = password;
        return jsonAnswer(200, userJson(user));
    }

    return jsonAnswer(404, QJsonObject{{"code", 404}, {"msg", "Not found"}});
}

FakeResponse FakeBackend::rest(const RecordedRequest &request, const QString &table)
{
    if (!tableColumns().contains(table))
        return restError(404, "PGRST205", QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    const QStringList columns = tableColumns().value(table);

    std::optional<QString> sessionOwner;
    if (auto refused = checkBearer(request, &sessionOwner, true))
        return *refused;

    if (request.method == "GET") {
        QList<QPair<QString, QString>> filters;
        int limit = -1;
        for (const auto &[key, value] : serverQuery(request)) {
            if (key == "select")
                continue;
            if (key == "limit") {
                limit = value.toInt();
                continue;
            }
            if (!columns.contains(key))
                return restError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table, key));
            if (!value.startsWith("eq."))
                return restError(400, "PGRST100", QStringLiteral("\"failed to parse filter (%1)\"").arg(value));
            filters.append({key, value.mid(3)});
        }
        QJsonArray out;
        for (const QJsonObject &row : m_tables.value(table)) {
            // Row-level access: a session sees its own row only; the anonymous key sees nothing.
            if (!sessionOwner || row.value("email").toString() != *sessionOwner)
                continue;
            bool matches = true;
            for (const auto &[key, value] : filters) {
                const QJsonValue cell = row.value(key);
                const QString text = cell.isString() ? cell.toString() : cell.toVariant().toString();
                matches = matches && text == value;
            }
            if (matches && (limit < 0 || out.size() < limit))
                out.append(row);
        }
        return jsonAnswer(200, out);
    }

    if (request.method == "POST") {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || doc.isNull())
            return restError(400, "PGRST102", "Empty or invalid json");
        QList<QJsonObject> incoming;
        if (doc.isObject()) {
            incoming.append(doc.object());
        } else {
            for (const QJsonValue &v : doc.array()) {
                if (!v.isObject())
                    return restError(400, "PGRST102", "All object keys must match");
                incoming.append(v.toObject());
            }
        }
        const QByteArray prefer = request.header("Prefer");
        const bool merge = prefer.contains("resolution=merge-duplicates");
        const QString onConflict = serverQueryValue(request, "on_conflict");
        if (!onConflict.isEmpty() && onConflict != "email")
            return restError(400, "42P10", "there is no unique or exclusion constraint matching the ON CONFLICT target");

        for (const QJsonObject &row : incoming) {
            for (auto it = row.begin(); it != row.end(); ++it)
                if (!columns.contains(it.key()))
                    return restError(400, "PGRST204", QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), table));
            if (!row.value("email").isString())
                return restError(400, "23502", QStringLiteral("null value in column \"email\" of relation \"%1\" violates not-null constraint").arg(table));
            const QString policy = QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table);
            if (!sessionOwner)
                return restError(401, "42501", policy);
            if (row.value("email").toString() != *sessionOwner)
                return restError(403, "42501", policy);
        }
        QMap<QString, QJsonObject> &stored = m_tables[table];
        for (const QJsonObject &row : incoming) {
            const QString key = row.value("email").toString();
            if (stored.contains(key) && !merge)
                return restError(409, "23505", QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table));
        }
        QJsonArray written;
        for (const QJsonObject &row : incoming) {
            QJsonObject &target = stored[row.value("email").toString()];
            for (const QString &column : columns)
                if (!target.contains(column))
                    target.insert(column, QJsonValue());
            for (auto it = row.begin(); it != row.end(); ++it)
                target.insert(it.key(), it.value());
            written.append(target);
        }
        if (prefer.contains("return=representation"))
            return jsonAnswer(201, written);
        return FakeHttpServer::text(QByteArray(), "application/json", 201);
    }

    return restError(405, "PGRST117", "Unsupported HTTP method");
}

FakeResponse FakeBackend::storage(const RecordedRequest &request, const QString &rest)
{
    // rest is "object/<bucket>/<name>" or "object/public/<bucket>/<name>".
    if (!rest.startsWith("object/"))
        return storageError(404, "not_found", "Route not found");
    QString path = rest.mid(7);
    const bool isPublic = path.startsWith("public/");
    if (isPublic)
        path = path.mid(7);
    const qsizetype slash = path.indexOf('/');
    const QString bucket = slash < 0 ? path : path.left(slash);
    const QString name = slash < 0 ? QString() : path.mid(slash + 1);
    if (bucket != "avatars")
        return storageError(404, "Bucket not found", "Bucket not found");
    if (name.isEmpty())
        return storageError(400, "invalid_key", "Invalid key");
    const QString key = bucket + '/' + name;

    if (request.method == "GET" && isPublic) {
        if (!m_objects.contains(key))
            return storageError(404, "not_found", "Object not found");
        const StoredObject &o = m_objects[key];
        return FakeHttpServer::text(o.bytes, o.contentType, 200);
    }
    if (request.method == "POST" && !isPublic) {
        std::optional<QString> sessionOwner;
        if (checkBearer(request, &sessionOwner, false))
            return storageError(401, "Unauthorized", "jwt expired");
        if (!sessionOwner)
            return storageError(403, "Unauthorized", "new row violates row-level security policy");
        if (m_objects.contains(key) && request.header("x-upsert") != "true")
            return storageError(409, "Duplicate", "The resource already exists");
        m_objects.insert(key, {request.body, request.header("Content-Type")});
        return jsonAnswer(200, QJsonObject{{"Key", key}, {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
    }
    return storageError(405, "method_not_allowed", "Method not allowed");
}

// --- Inspection --------------------------------------------------------------------------

QList<QJsonObject> FakeBackend::rows(const QString &table) const { return m_tables.value(table).values(); }

std::optional<QJsonObject> FakeBackend::row(const QString &table, const QString &email) const
{
    const auto stored = m_tables.value(table);
    if (!stored.contains(email))
        return std::nullopt;
    return stored.value(email);
}

void FakeBackend::putRow(const QString &table, const QJsonObject &row)
{
    m_tables[table][row.value("email").toString()] = row;
}

std::optional<FakeBackend::StoredObject> FakeBackend::object(const QString &bucket, const QString &name) const
{
    const QString key = bucket + '/' + name;
    if (!m_objects.contains(key))
        return std::nullopt;
    return m_objects.value(key);
}

QStringList FakeBackend::objectNames(const QString &bucket) const
{
    QStringList out;
    for (const QString &key : m_objects.keys())
        if (key.startsWith(bucket + '/'))
            out.append(key.mid(bucket.size() + 1));
    return out;
}

} // namespace sorvane::test
