#pragma once

#include "FakeHttpServer.h"

#include <QHash>
#include <QString>

#include <optional>

namespace sorvane::standin {

// Google's sign-in for offline runs. "/google/auth" signs one fixed listener in at once: it
// checks the request as Google would (client id, code response, S256 challenge, a loopback or
// callback-scheme redirect) and redirects back with a code and the request's state.
// "/google/token" exchanges the code once, PKCE verifier checked, for an unsigned ID token that
// names the listener. The backend asks emailOf() whether a token came from here.
class StandinGoogle {
public:
    explicit StandinGoogle(QString clientId);

    // Who signs in (default "listener@example.com", "Stand-in Listener").
    void setIdentity(const QString &email, const QString &name);
    // The consent page declines (error=access_denied) instead.
    void setDeclines(bool declines) { m_declines = declines; }

    test::FakeResponse authorize(const test::RecordedRequest &request);
    test::FakeResponse token(const test::RecordedRequest &request);

    // The address an ID token issued here names, or nothing for any other token.
    std::optional<QString> emailOf(const QString &idToken) const;

private:
    struct Grant {
        QString challenge;
        QString redirectUri;
        QString email;
        QString name;
    };

    QString m_clientId;
    QString m_email = QStringLiteral("listener@example.com");
    QString m_name = QStringLiteral("Stand-in Listener");
    bool m_declines = false;
    QHash<QString, Grant> m_codes;        // unused codes
    QHash<QString, QString> m_issued;     // ID token -> e-mail
};

} // namespace sorvane::standin
