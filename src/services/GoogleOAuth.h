#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace sorvane {

class ConfigManager;
class LoopbackRedirect;
class WebAuthSession;

struct GoogleSignInResult {
    QString email;
    QString name;      // empty when the token carries none
    QString idToken;   // exactly as Google returned it

    bool operator==(const GoogleSignInResult &) const = default;
};

// Google sign-in: the authorisation-code flow with PKCE (S256) for an installed app. The browser
// redirects to a one-shot listener on 127.0.0.1 (the redirect a desktop client may use, whatever
// installed the app or wherever the client id came from), which checks the `state` it was sent
// with. A URL of the "<reversed client id>" callback scheme reaching the app's URL delivery
// still completes the waiting session too. The wait ends as cancelled when the listener
// cancels, declines at Google, starts another sign-in, or lets the time limit run out.
class GoogleOAuth final : public QObject {
    Q_OBJECT
public:
    struct OAuthError {
        enum class Case { failed, tokenExchangeFailed, cancelled, missingClientID, invalidRedirect, missingCode, missingEmail };
        Case kind = Case::failed;
        QString text;   // with failed and tokenExchangeFailed

        QString description() const;
        bool operator==(const OAuthError &) const = default;
    };

    // What a sign-in step can fail with: one of the app's own errors, a transport failure of the
    // token exchange, or an unreadable token answer or token payload.
    struct Error {
        enum class Source { OAuth, Transport, Decoding };
        Source source = Source::OAuth;
        OAuthError oauth;   // with Source::OAuth
        QString detail;     // with Transport and Decoding

        static Error of(OAuthError::Case kind, const QString &text = {}) { return {Source::OAuth, {kind, text}, {}}; }
        QString description() const;
        bool is(OAuthError::Case kind) const { return source == Source::OAuth && oauth.kind == kind; }
    };

    template <typename T>
    using Outcome = std::variant<T, Error>;

    // config is where the remote client id comes from when the bundle has none.
    explicit GoogleOAuth(ConfigManager *config, QObject *parent = nullptr);
    static GoogleOAuth &shared();

    QString authEndpoint() const { return m_authEndpoint; }
    QString tokenEndpoint() const { return m_tokenEndpoint; }
    WebAuthSession *activeSession() const { return m_activeSession; }

    // Completions run on the owner's thread and are dropped when the owner is destroyed;
    // a destroyed owner also cancels its waiting browser session.
    void signIn(const QObject *owner, std::function<void(const Outcome<GoogleSignInResult> &)> done);
    // A running session is cancelled first. `loopback`, when given, is a listener already
    // listening on the redirect the address names; the session takes it over.
    void startSession(const QUrl &authUrl, const QString &callbackScheme, const QObject *owner,
                      std::function<void(const Outcome<QUrl> &)> done, LoopbackRedirect *loopback = nullptr);
    void exchangeCode(const QString &code, const QString &verifier, const QString &clientID, const QString &redirectURI,
                      const QObject *owner, std::function<void(const Outcome<QString> &)> done);
    // The listener gave up waiting for the browser: the running session ends as cancelled.
    void cancelSignIn();
    // How long a session waits for the browser before it ends as cancelled.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    static constexpr std::chrono::minutes kTimeLimit{10};
    // The path of the loopback redirect.
    static constexpr const char *kLoopbackPath = "/oauth2callback";

    // The bundle's client id, else the remote configuration's (used as it came).
    std::optional<QString> clientID() const;

    static QString makeCodeVerifier();
    // The value the redirect must carry back: 43 random base64url characters.
    static QString makeState();
    static QString codeChallenge(const QString &verifier);
    static Outcome<GoogleSignInResult> decodeIDToken(const QString &idToken);
    // The client id's dot-separated pieces reversed (empty pieces dropped).
    static QString callbackScheme(const QString &clientID);
    static QString redirectURI(const QString &callbackScheme);
    // `state`, when given, follows the other items.
    QUrl authorizationURL(const QString &clientID, const QString &redirectURI, const QString &challenge,
                          const QString &state = {}) const;
    static QByteArray tokenRequestBody(const QString &code, const QString &verifier, const QString &clientID,
                                       const QString &redirectURI);

private:
    ConfigManager *m_config;
    QString m_authEndpoint;
    QString m_tokenEndpoint;
    QPointer<WebAuthSession> m_activeSession;
    std::chrono::milliseconds m_timeLimit = kTimeLimit;
};

} // namespace sorvane
