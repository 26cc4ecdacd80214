#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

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

} // namespace sorvane::test
