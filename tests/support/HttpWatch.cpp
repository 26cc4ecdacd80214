#include "HttpWatch.h"

#include "TestSupport.h"

#include "platform/http/Http.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>

namespace sorvane::test {

HttpWatch::HttpWatch()
{
    // This may run before the client's completion has: only the reply's deletion, which the
    // client schedules while handling finished, says the completion is over.
    connect(http::Client::manager(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
        m_seen.append({{reply->url(), reply->error()}, reply});
    });
}

QList<HttpWatch::Ended> HttpWatch::handled(const QString &path, const QString &key, const QString &value) const
{
    QList<Ended> out;
    for (const Seen &s : m_seen) {
        if (s.reply || s.ended.url.path() != path)
            continue;
        if (!key.isEmpty() && QUrlQuery(s.ended.url).queryItemValue(key, QUrl::FullyDecoded) != value)
            continue;
        out.append(s.ended);
    }
    return out;
}

bool HttpWatch::waitHandled(int count, const QString &path, const QString &key, const QString &value) const
{
    return waitUntil([&] { return handled(path, key, value).size() >= count; });
}

QList<QUrl> HttpWatch::inFlight()
{
    QList<QUrl> out;
    for (const QNetworkReply *reply : http::Client::manager()->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
        if (!reply->isFinished())
            out.append(reply->url());
    return out;
}

} // namespace sorvane::test
