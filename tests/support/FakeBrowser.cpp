/*
 * Stands in for the browser side of Google sign-in in tests. visitInBrowser performs a real GET
 * that follows redirects and records what the tab ends on. googleConsent builds a route that
 * answers at once with a redirect back to the caller. googleIdToken makes an unsigned three-part
 * token. useRecordingBrowser records the addresses the app asks the system browser to open instead
 * of opening them.
 */
#include "FakeBrowser.h"

#include "TestSupport.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/webauth/WebAuthSession.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <memory>

namespace sorvane::test {

QString googleIdToken(const QJsonObject &payload)
{
    // Base64url without padding, the encoding of each part of a JWT.
    const auto b64 = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // A fixed header, the compact payload and a fixed last part: the token is never signed, and
    // the fake backend compares it by its whole text.
    return b64(R"({"alg":"RS256"})") + "." + b64(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + ".c2ln";
}

BrowserVisit visitInBrowser(const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // This policy follows redirects except from https to http, so redirects to a local http
    // listener are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    BrowserVisit visit;
    // On timeout only the error is set: status stays 0 and the body empty.
    if (!waitUntil([&] { return reply->isFinished(); }, timeoutMs)) {
        visit.error = QNetworkReply::TimeoutError;
        return visit;
    }
    visit.error = reply->error();
    visit.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    visit.body = reply->readAll();
    visit.finalUrl = reply->url();
    return visit;
}

FakeHttpServer::Handler googleConsent(const QByteArray &answer, std::optional<QByteArray> state)
{
    return [answer, state](const RecordedRequest &r) {
        // The request's own state is percent-encoded, so "a b" returns as "a%20b", giving
        // "<redirect_uri>?state=a%20b&code=x" for answer "code=x".
        const QByteArray back = state.value_or(QUrl::toPercentEncoding(r.query(QStringLiteral("state"))));
        FakeResponse response;
        response.status = 302;
        response.headers = {{"Location", r.query(QStringLiteral("redirect_uri")).toUtf8() + "?state=" + back + "&" + answer}};
        return response;
    };
}

void useRecordingBrowser(QList<QUrl> &opened, const QString &clientId)
{
    Endpoints e = Endpoints::current();
    e.bundle.insert(QStringLiteral("GOOGLE_OAUTH_CLIENT_ID"), clientId);
    Endpoints::setCurrent(e);
    // `opened` is captured by reference, so it has to outlive every later open until the opener is
    // replaced; returning true reports the open as having succeeded.
    WebAuthSession::setOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
}

} // namespace sorvane::test
