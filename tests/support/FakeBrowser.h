#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <QList>

#include <optional>

namespace sorvane::test {

// What a browser tab ends up showing after opening an address and following its redirects.
struct BrowserVisit {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;   // a transport failure, say
    int status = 0;                                                // 0 when nothing answered
    QByteArray body;
    QUrl finalUrl;
};

// The listener's browser in sign-in tests: a GET that follows redirects (to 127.0.0.1 too),
// waited for on the event loop.
BrowserVisit visitInBrowser(const QUrl &url, int timeoutMs = 5000);

// Google's consent page, passed at once: a redirect back to the request's redirect_uri with
// its state (or `state` instead) and `answer` ("code=..." or "error=...").
FakeHttpServer::Handler googleConsent(const QByteArray &answer, std::optional<QByteArray> state = std::nullopt);

// An ID token as Google's token endpoint hands it out, carrying `payload` (unsigned: only the
// fake backend checks it, by its whole text).
QString googleIdToken(const QJsonObject &payload);

// Google sign-in in tests: a client id in the bundle, and the system browser replaced by a
// list of the addresses it was asked to open (WebAuthSession::setOpener({}) restores it).
void useRecordingBrowser(QList<QUrl> &opened, const QString &clientId = QStringLiteral("123-abc.apps.googleusercontent.com"));

} // namespace sorvane::test
