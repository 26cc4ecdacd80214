/*
 * Plays both ends of Google's authorization-code flow with PKCE for one configured client id.
 * authorize checks the request, stores a one-time code tied to the challenge, the redirect and the
 * current identity, and redirects back. token then consumes that code, checks the redirect and the
 * verifier, and issues an unsigned ID token. It remembers that token in m_issued so emailOf can
 * vouch for it later. The calls must come in that order, sharing m_codes, and m_issued grows with
 * every successful exchange.
 */
#include "StandinGoogle.h"

#include "StandinHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

namespace sorvane::standin {
namespace {

using test::FakeResponse;
using test::RecordedRequest;

// Unpadded URL-safe base64, as PKCE and JWT segments use. A 32-byte SHA-256 digest becomes 43
// characters, which is why authorize insists on a 43-character challenge.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

FakeResponse textPage(int status, const QByteArray &text)
{
    FakeResponse r;
    r.status = status;
    r.body = "<!DOCTYPE html><html><body><p>" + text + "</p></body></html>";
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return r;
}

FakeResponse tokenError(const char *error, const char *description)
{
    return reply(400, QJsonObject{{"error", error}, {"error_description", description}});
}

// Google accepts a loopback address on any port for a desktop client, or the client id's
// reversed scheme for a mobile one.
bool acceptableRedirect(const QString &redirect, const QString &clientId)
{
    const QUrl url(redirect, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("http"))
        return url.host() == QLatin1String("127.0.0.1") && url.port() > 0;
    QStringList pieces = clientId.split(u'.', Qt::SkipEmptyParts);
    std::reverse(pieces.begin(), pieces.end());
    return url.scheme().compare(pieces.join(u'.'), Qt::CaseInsensitive) == 0;
}

} // namespace

StandinGoogle::StandinGoogle(QString clientId) : m_clientId(std::move(clientId)) {}

void StandinGoogle::setIdentity(const QString &email, const QString &name)
{
    m_email = email;
    m_name = name;
}

FakeResponse StandinGoogle::authorize(const RecordedRequest &request)
{
    const auto query = formQuery(request.rawQuery());
    const QString redirect = valueOf(query, QStringLiteral("redirect_uri"));
    // Checked in this order, so a wrong client id is reported before a bad redirect. Neither error
    // sends the listener back to the redirect.
    if (valueOf(query, QStringLiteral("client_id")) != m_clientId)
        return textPage(401, "Error 401: invalid_client. The OAuth client was not found.");
    if (!acceptableRedirect(redirect, m_clientId))
        return textPage(400, "Error 400: redirect_uri_mismatch.");
    if (valueOf(query, QStringLiteral("response_type")) != QLatin1String("code")
        || valueOf(query, QStringLiteral("code_challenge_method")) != QLatin1String("S256")
        || valueOf(query, QStringLiteral("code_challenge")).size() != 43)
        return textPage(400, "Error 400: invalid_request.");

    QByteArray back;
    // The state goes back percent-encoded and first, whether the outcome is a code or a refusal.
    if (hasKey(query, QStringLiteral("state")))
        back = "state=" + QUrl::toPercentEncoding(valueOf(query, QStringLiteral("state"))) + '&';
    // A decline stores no code, so a later token call has nothing to exchange.
    if (m_declines) {
        back += "error=access_denied";
    } else {
        const QString code = QStringLiteral("4/") + QUuid::createUuid().toString(QUuid::Id128);
        // The identity is captured now, so a setIdentity call after this point does not change
        // whom this code signs in.
        m_codes.insert(code, {valueOf(query, QStringLiteral("code_challenge")), redirect, m_email, m_name});
        back += "code=" + QUrl::toPercentEncoding(code) + "&scope=email%20profile%20openid";
    }
    FakeResponse r;
    r.status = 302;
    r.headers = {{"Location", redirect.toUtf8() + '?' + back}};
    return r;
}

FakeResponse StandinGoogle::token(const RecordedRequest &request)
{
    const auto form = formQuery(request.body);
    if (valueOf(form, QStringLiteral("grant_type")) != QLatin1String("authorization_code"))
        return tokenError("unsupported_grant_type", "Invalid grant_type");
    if (valueOf(form, QStringLiteral("client_id")) != m_clientId)
        return reply(401, QJsonObject{{"error", "invalid_client"}, {"error_description", "The OAuth client was not found."}});
    // A code is good once, whatever the outcome.
    const auto grant = m_codes.take(valueOf(form, QStringLiteral("code")));
    // take() returns an empty Grant for an unknown or already spent code. Since authorize never
    // stores an empty challenge, an empty one means there is no such code.
    if (grant.challenge.isEmpty())
        return tokenError("invalid_grant", "Malformed auth code.");
    if (valueOf(form, QStringLiteral("redirect_uri")) != grant.redirectUri)
        return tokenError("redirect_uri_mismatch", "Bad Request");
    const QByteArray verifier = valueOf(form, QStringLiteral("code_verifier")).toUtf8();
    // S256: the verifier's SHA-256 digest, as unpadded base64url, must equal the stored challenge
    // byte for byte.
    if (base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) != grant.challenge.toLatin1())
        return tokenError("invalid_grant", "Invalid code verifier.");

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // sub is the hex SHA-1 of the address, so the same e-mail gets the same sub on every sign-in.
    // exp falls an hour after iat.
    const QJsonObject claims{
        {"iss", "https://accounts.google.com"}, {"aud", m_clientId},
        {"sub", QString::fromLatin1(QCryptographicHash::hash(grant.email.toUtf8(), QCryptographicHash::Sha1).toHex())},
        {"email", grant.email}, {"email_verified", true}, {"name", grant.name}, {"iat", now}, {"exp", now + 3600},
    };
    // The header says alg none and the third segment is a fixed word, so the token carries no real
    // signature. Only its entry in m_issued makes it recognisable.
    const QString idToken = QString::fromLatin1(base64Url(R"({"alg":"none","typ":"JWT"})") + '.'
                                                + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact))
                                                + ".standin");
    m_issued.insert(idToken, grant.email);
    return reply(200, QJsonObject{{"access_token", "ya29.standin"}, {"expires_in", 3599}, {"token_type", "Bearer"},
                                  {"scope", "openid email profile"}, {"id_token", idToken}});
}

std::optional<QString> StandinGoogle::emailOf(const QString &idToken) const
{
    // An exact string lookup, so a token with any change, or one issued by a different
    // StandinGoogle object, is unknown.
    const auto it = m_issued.constFind(idToken);
    return it == m_issued.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace sorvane::standin
