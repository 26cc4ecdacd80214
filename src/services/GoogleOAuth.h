#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace sorvane {

class ConfigManager;
class WebAuthSession;

struct GoogleSignInResult {
    QString email;
    QString name;      // empty when the token carries none
    QString idToken;   // exactly as Google returned it

    bool operator==(const GoogleSignInResult &) const = default;
};

// Google sign-in: the authorisation-code flow with PKCE (S256) for an installed app. The browser
// redirects to "<reversed client id>:/oauth2callback", which reaches the app's URL delivery and,
// through WebAuthSession::deliverCallback, the waiting session.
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
    void startSession(const QUrl &authUrl, const QString &callbackScheme, const QObject *owner,
                      std::function<void(const Outcome<QUrl> &)> done);
    void exchangeCode(const QString &code, const QString &verifier, const QString &clientID, const QString &redirectURI,
                      const QObject *owner, std::function<void(const Outcome<QString> &)> done);
    // The listener gave up waiting for the browser: the running session ends as cancelled.
    void cancelSignIn();

    // The bundle's client id, else the remote configuration's (used as it came).
    std::optional<QString> clientID() const;

    static QString makeCodeVerifier();
    static QString codeChallenge(const QString &verifier);
    static Outcome<GoogleSignInResult> decodeIDToken(const QString &idToken);
    // The client id's dot-separated pieces reversed (empty pieces dropped).
    static QString callbackScheme(const QString &clientID);
    static QString redirectURI(const QString &callbackScheme);
    QUrl authorizationURL(const QString &clientID, const QString &redirectURI, const QString &challenge) const;
    static QByteArray tokenRequestBody(const QString &code, const QString &verifier, const QString &clientID,
                                       const QString &redirectURI);

private:
    ConfigManager *m_config;
    QString m_authEndpoint;
    QString m_tokenEndpoint;
    QPointer<WebAuthSession> m_activeSession;
};

} // namespace sorvane
