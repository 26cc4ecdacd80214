/*
 * Runs Google sign-in: signIn picks a client id, opens a loopback listener bound to a fresh state,
 * builds the PKCE authorization address, and hands it to startSession. startSession drives one
 * WebAuthSession at a time and reports the callback URL it receives. signIn then reads that URL's
 * query, trades the code for an ID token through exchangeCode, and decodes the token's payload
 * into email and name. The only state shared across calls is m_activeSession, which a newer
 * sign-in cancels and replaces. Failures found before any session exists are posted through a
 * zero-delay timer, so no completion runs inline.
 */
#include "services/GoogleOAuth.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/webauth/LoopbackRedirect.h"
#include "platform/webauth/WebAuthSession.h"
#include "services/ConfigManager.h"
#include "services/Links.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <memory>

namespace sorvane {
namespace {

using Case = GoogleOAuth::OAuthError::Case;
using Error = GoogleOAuth::Error;

// Unpadded base64url, so the 32 random bytes of a verifier become 43 characters (256 bits / 6
// rounds up to 43).
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct QueryItem {
    QString name;
    std::optional<QString> value;   // absent for an item written without "="
};

// The redirect's query items as written, "+" kept; an item without "=" has no value.
QList<QueryItem> redirectQueryItems(const QUrl &url)
{
    // The query is split by hand on the fully encoded text and each side is decoded with
    // fromPercentEncoding, which leaves "+" as "+". For example, "code=a+b&flag" gives {code,
    // "a+b"} and {flag, no value}.
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray &piece : query.split('&')) {
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            items.append({QUrl::fromPercentEncoding(piece), std::nullopt});
        else
            items.append({QUrl::fromPercentEncoding(piece.left(eq)), QUrl::fromPercentEncoding(piece.mid(eq + 1))});
    }
    return items;
}

// The first item with the name decides. An item written without "=" yields nullopt, just like an
// absent one, so a bare "code" reads as no code.
std::optional<QString> firstValue(const QList<QueryItem> &items, const QString &name)
{
    for (const QueryItem &item : items)
        if (item.name == name)
            return item.value;
    return std::nullopt;
}

// For other outcomes, the transport's own error text is used when it has one.
QString transportText(const http::Response &response)
{
    using O = http::Response::Outcome;
    switch (response.outcome) {
    case O::TimedOut: return QStringLiteral("The request timed out.");
    case O::TooLarge: return QStringLiteral("The response was too large.");
    case O::InvalidUrl: return QStringLiteral("The token address is not valid.");
    default: return response.error.isEmpty() ? QStringLiteral("The network connection failed.") : response.error;
    }
}

// The owner is the timer's context, so the completion runs on a later event-loop turn and is
// dropped by Qt if the owner is destroyed first.
template <typename T>
void postError(const QObject *owner, std::function<void(const GoogleOAuth::Outcome<T> &)> done, Error error)
{
    QTimer::singleShot(0, owner, [done = std::move(done), error] { done(error); });
}

} // namespace

// Only failed and tokenExchangeFailed carry `text` into the message.
QString GoogleOAuth::OAuthError::description() const
{
    switch (kind) {
    case Case::failed: return QStringLiteral("Google sign-in failed: ") + text;
    case Case::tokenExchangeFailed: return QStringLiteral("Token exchange failed: ") + text;
    case Case::cancelled: return QStringLiteral("Sign-in was cancelled");
    case Case::missingClientID: return QStringLiteral("Google OAuth Client ID is not configured");
    case Case::invalidRedirect: return QStringLiteral("Invalid redirect from Google");
    case Case::missingCode: return QStringLiteral("No authorization code received from Google");
    case Case::missingEmail: return QStringLiteral("No email returned from Google");
    }
    // Reached only for a kind outside the enumeration.
    return {};
}

QString GoogleOAuth::Error::description() const
{
    return source == Source::OAuth ? oauth.description() : detail;
}

// Both endpoints are read once here; a later change to Endpoints::current() does not reach this
// object.
GoogleOAuth::GoogleOAuth(ConfigManager *config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_authEndpoint(Endpoints::current().googleAuth)
    , m_tokenEndpoint(Endpoints::current().googleToken)
{
}

GoogleOAuth &GoogleOAuth::shared()
{
    // The instance is created on the first call and never deleted, so the returned reference stays
    // valid until exit.
    static GoogleOAuth *instance = new GoogleOAuth(&ConfigManager::shared());
    return *instance;
}

std::optional<QString> GoogleOAuth::clientID() const
{
    // A bundled value takes precedence; m_config may be null, in which case only the bundle is
    // consulted.
    if (auto bundled = infoPlistString(QStringLiteral("GOOGLE_OAUTH_CLIENT_ID")))
        return bundled;
    return m_config ? m_config->googleClientID() : std::nullopt;
}

QString GoogleOAuth::makeCodeVerifier()
{
    // Eight 32-bit words from the system random source make 32 bytes, encoded as 43 base64url
    // characters.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(base64Url(QByteArray(reinterpret_cast<const char *>(words.data()), 32)));
}

// A separate call to the same generator, so the state is independent of the verifier.
QString GoogleOAuth::makeState() { return makeCodeVerifier(); }

QString GoogleOAuth::codeChallenge(const QString &verifier)
{
    // S256: the SHA-256 of the verifier's UTF-8 bytes, unpadded base64url, always 43 characters.
    return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
}

QString GoogleOAuth::callbackScheme(const QString &clientID)
{
    // For example, "123-abc.apps.googleusercontent.com" becomes
    // "com.googleusercontent.apps.123-abc". Empty pieces are dropped, so "a..b." becomes "b.a".
    QStringList pieces = clientID.split(u'.', Qt::SkipEmptyParts);
    std::reverse(pieces.begin(), pieces.end());
    return pieces.join(u'.');
}

QString GoogleOAuth::redirectURI(const QString &callbackScheme) { return callbackScheme + QStringLiteral(":/oauth2callback"); }

QUrl GoogleOAuth::authorizationURL(const QString &clientID, const QString &redirectURI, const QString &challenge,
                                   const QString &state) const
{
    // The items keep this order. `state` is last and is left out when empty, which is the default
    // argument.
    const std::pair<const char *, QString> items[] = {
        {"client_id", clientID},
        {"redirect_uri", redirectURI},
        {"response_type", QStringLiteral("code")},
        {"scope", QStringLiteral("openid email profile")},
        {"code_challenge", challenge},
        {"code_challenge_method", QStringLiteral("S256")},
        {"state", state},
    };
    // Only ":" and "/" are spared from encoding, so the spaces in the scope go out as "%20".
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (value.isEmpty() && qstrcmp(key, "state") == 0)
            continue;
        if (!query.isEmpty())
            query += '&';
        // ":" and "/" are plain query characters; keeping them makes the redirect readable.
        query += QByteArray(key) + '=' + QUrl::toPercentEncoding(value, ":/");
    }
    // In strict mode, a malformed endpoint yields an invalid URL rather than a corrected one.
    return QUrl::fromEncoded(m_authEndpoint.toUtf8() + '?' + query, QUrl::StrictMode);
}

QByteArray GoogleOAuth::tokenRequestBody(const QString &code, const QString &verifier, const QString &clientID,
                                         const QString &redirectURI)
{
    // Every value strictly encoded: a "+", "&" or "=" inside one must not split or alter it.
    return http::encodeQuery({
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("code"), code},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("code_verifier"), verifier},
    });
}

GoogleOAuth::Outcome<GoogleSignInResult> GoogleOAuth::decodeIDToken(const QString &idToken)
{
    // The payload is the second dot-separated piece. A token with fewer than two pieces, or one
    // that does not decode, counts as having no email.
    const QStringList pieces = idToken.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return Error::of(Case::missingEmail);
    QString payload = pieces.at(1);
    // Converts base64url back to the standard alphabet and pads to a multiple of four; a
    // 22-character payload gets two "=".
    payload.replace(u'-', u'+').replace(u'_', u'/');
    while (payload.size() % 4 != 0)
        payload += u'=';
    // Characters above ASCII are refused before toLatin1, which would otherwise turn them into
    // other bytes that might still decode.
    for (QChar c : std::as_const(payload))
        if (c.unicode() > 0x7f)
            return Error::of(Case::missingEmail);
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Error::of(Case::missingEmail);

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error{Error::Source::Decoding, {}, QStringLiteral("The sign-in token is not valid JSON: ") + parseError.errorString()};
    if (!doc.isObject())
        return Error{Error::Source::Decoding, {}, QStringLiteral("The sign-in token does not hold an object.")};
    const QJsonObject obj = doc.object();
    json::Reader reader{obj};
    const auto email = reader.string(QStringLiteral("email"));
    const auto name = reader.string(QStringLiteral("name"));
    // `ok` turns false when email or name is present but is not text. An absent name becomes an
    // empty string, but an absent email is an error.
    if (!reader.ok)
        return Error{Error::Source::Decoding, {}, QStringLiteral("The sign-in token's email or name is not text.")};
    if (!email)
        return Error::of(Case::missingEmail);
    return GoogleSignInResult{*email, name.value_or(QString()), idToken};
}

void GoogleOAuth::exchangeCode(const QString &code, const QString &verifier, const QString &clientID,
                               const QString &redirectURI, const QObject *owner,
                               std::function<void(const Outcome<QString> &)> done)
{
    http::Request request;
    request.method = "POST";
    request.url = http::makeUrl(m_tokenEndpoint, QString());
    // Sixty seconds. The body is form-encoded, matching the Content-Type header.
    request.timeoutMs = 60000;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = tokenRequestBody(code, verifier, clientID, redirectURI);

    http::Client::send(request, owner, [done = std::move(done)](const http::Response &response) {
        // No HTTP status came back: the failure is described by transportText.
        if (!response.answered()) {
            done(Error{Error::Source::Transport, {}, transportText(response)});
            return;
        }
        if (!response.ok()) {
            // The stateless decoder makes hasError reflect this body alone. A body that is not
            // valid UTF-8 is reported as "HTTP error" instead.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8.decode(response.body);
            if (utf8.hasError())
                text = QStringLiteral("HTTP error");
            done(Error::of(Case::tokenExchangeFailed, text));
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            done(Error{Error::Source::Decoding, {}, QStringLiteral("The token answer is not a JSON object.")});
            return;
        }
        const QJsonObject obj = doc.object();
        json::Reader reader{obj};
        // Missing or non-text id_token clears `ok`.
        const QString idToken = reader.requiredString(QStringLiteral("id_token"));
        if (!reader.ok) {
            done(Error{Error::Source::Decoding, {}, QStringLiteral("The token answer has no id_token text.")});
            return;
        }
        done(idToken);
    });
}

void GoogleOAuth::startSession(const QUrl &authUrl, const QString &callbackScheme, const QObject *owner,
                               std::function<void(const Outcome<QUrl> &)> done, LoopbackRedirect *loopback)
{
    // Only one browser round trip at a time: the one started last is the one the listener sees.
    cancelSignIn();
    const QPointer<GoogleOAuth> self(this);
    const QPointer<const QObject> guard(owner);
    // Shared so that `release`, which is built before the session exists, can reach the session
    // once it has been assigned. The QPointer goes null if the session is deleted elsewhere.
    auto holder = std::make_shared<QPointer<WebAuthSession>>();

    // A session clears activeSession only while it is still the active one: an older sign-in
    // finishing late must not drop the newer one's session.
    auto release = [self, holder] {
        // release runs at most once per path that finishes the session, and deleteLater defers
        // deletion until control is back in the event loop.
        WebAuthSession *session = *holder;
        if (self && session && self->m_activeSession == session)
            self->m_activeSession.clear();
        if (session)
            session->deleteLater();
    };

    auto *session = new WebAuthSession(
        authUrl, callbackScheme,
        [guard, release, done](const WebAuthSession::Result &result) {
            // Released before `done`, so a `done` that starts another sign-in does not cancel this
            // already-finished session.
            release();
            if (!guard)
                return;
            switch (result.outcome) {
            case WebAuthSession::Outcome::Callback: done(result.callbackUrl); break;
            case WebAuthSession::Outcome::Cancelled: done(Error::of(Case::cancelled)); break;
            case WebAuthSession::Outcome::Failed:
                done(Error::of(Case::failed, result.error.isEmpty() ? QStringLiteral("unknown") : result.error));
                break;
            }
        },
        this);
    *holder = session;
    // A callback-scheme link must answer this very request, as the loopback redirect must.
    session->setExpectedState(QUrlQuery(authUrl).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    // `loopback` may be null; when it is given, the session takes ownership of it.
    session->useLoopback(loopback);
    // The limit is read per session, so setTimeLimit affects only sessions started afterwards.
    session->setTimeLimit(m_timeLimit);
    m_activeSession = session;
    // The screen that asked is gone: stop waiting for its browser round trip.
    connect(owner, &QObject::destroyed, session, &WebAuthSession::cancel);

    // start() is deferred to the event loop, so the completion never runs inside startSession. If
    // the owner is gone or start() fails, the session is released, and failure is reported only
    // while the owner lives.
    QTimer::singleShot(0, session, [session, guard, release, done] {
        if (guard && session->start())
            return;
        release();
        if (guard)
            done(Error::of(Case::failed, QStringLiteral("Could not start authentication session")));
    });
}

void GoogleOAuth::cancelSignIn()
{
    // The cancelled session reports back through its own completion.
    if (m_activeSession)
        m_activeSession->cancel();
}

void GoogleOAuth::signIn(const QObject *owner, std::function<void(const Outcome<GoogleSignInResult> &)> done)
{
    const std::optional<QString> id = clientID();
    const QString scheme = id ? callbackScheme(*id) : QString();
    // A client id made only of dots (or one that yields no URL scheme) could never be called
    // back: the browser round trip would wait forever.
    if (!id || !WebAuthSession::isUsableScheme(scheme)) {
        postError(owner, std::move(done), Error::of(Case::missingClientID));
        return;
    }
    const QString clientID = *id;
    const QString state = makeState();
    // The listener checks `state` itself. It is deleted here only when listen() fails; otherwise
    // it goes to startSession.
    auto *loopback = new LoopbackRedirect(QString::fromLatin1(kLoopbackPath), state);
    if (!loopback->listen()) {
        delete loopback;
        postError(owner, std::move(done), Error::of(Case::failed, QStringLiteral("Could not start authentication session")));
        return;
    }
    // The same redirect string must appear in both the authorization address and the token
    // request.
    const QString redirect = loopback->redirectUri().toString();
    const QString verifier = makeCodeVerifier();
    const QUrl authUrl = authorizationURL(clientID, redirect, codeChallenge(verifier), state);

    const QPointer<GoogleOAuth> self(this);
    const QPointer<const QObject> guard(owner);
    // Captured by copy: the verifier, client id and redirect live in the closure until the
    // exchange.
    startSession(authUrl, scheme, owner, [=](const Outcome<QUrl> &session) {
        if (const Error *error = std::get_if<Error>(&session)) {
            done(*error);
            return;
        }
        const QUrl callback = std::get<QUrl>(session);
        if (!callback.isValid()) {
            done(Error::of(Case::invalidRedirect));
            return;
        }
        const QList<QueryItem> items = redirectQueryItems(callback);
        // `error` is checked before `code`, so a link carrying both counts as an error.
        if (const auto error = firstValue(items, QStringLiteral("error"))) {
            // The link's own text is not shown: anyone can make such a link. Declining is a
            // cancel, as it is through the loopback redirect.
            if (*error == QLatin1String("access_denied")) {
                done(Error::of(Case::cancelled));
                return;
            }
            log::write(QStringLiteral("[GoogleOAuth] The sign-in page answered with an error"));
            done(Error::of(Case::failed, QStringLiteral("Google reported an error")));
            return;
        }
        const auto code = firstValue(items, QStringLiteral("code"));
        if (!code) {
            done(Error::of(Case::missingCode));
            return;
        }
        // The exchange calls a member and is bound to the owner, so both must still exist here. If
        // either is gone, nothing is reported.
        if (!self || !guard)
            return;
        // Transport and HTTP failures are passed through unchanged; otherwise the token's payload
        // decides the result.
        self->exchangeCode(*code, verifier, clientID, redirect, guard, [done](const Outcome<QString> &token) {
            if (const Error *error = std::get_if<Error>(&token))
                done(*error);
            else
                done(decodeIDToken(std::get<QString>(token)));
        });
    }, loopback);
}

} // namespace sorvane
