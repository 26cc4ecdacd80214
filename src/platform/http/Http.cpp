/*
 * Builds request URLs with strict percent-encoding and sends every request through one shared
 * QNetworkAccessManager, turning each reply into a Response. send attaches three handlers to the
 * reply: a size guard on download progress, an abort when the owner is destroyed, and a finish
 * handler that classifies the result and calls the completion. An invalid URL still gets its
 * completion queued rather than run inside send.
 */
#include "platform/http/Http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoreApplication>

namespace sorvane::http {

QByteArray encodeValue(const QString &value)
{
    // With no exclusions, everything but letters, digits and "-._~" is encoded. Example: "a b+c"
    // gives "a%20b%2Bc".
    return QUrl::toPercentEncoding(value);
}

QByteArray encodeQuery(const QList<QueryItem> &items)
{
    // Example: {("q","a&b"),("n","1")} gives "q=a%26b&n=1"; an empty list gives an empty array.
    QByteArray out;
    for (const auto &[key, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += encodeValue(key) + '=' + encodeValue(value);
    }
    return out;
}

QUrl makeUrl(const QString &base, const QString &path, const QList<QueryItem> &query)
{
    QByteArray text = base.toUtf8() + path.toUtf8();
    if (!query.isEmpty())
        text += '?' + encodeQuery(query);
    QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    // An empty or relative base leaves no scheme or host, so a default, invalid QUrl comes back.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    return url;
}

QByteArray Response::header(const QByteArray &name) const
{
    // Compared case-insensitively, as HTTP header names are; the first match wins, and an empty
    // array is returned when none match.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QNetworkAccessManager *Client::manager()
{
    // One manager for the app, on the main thread. It is deleted while the application object
    // is torn down: a manager left to process exit keeps its worker thread running while Qt's
    // globals are destroyed.
    static QNetworkAccessManager *nam = nullptr;
    if (!nam) {
        nam = new QNetworkAccessManager;
        // Follows redirects except those from https to http.
        nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Post routines run while the application object is destroyed, before Qt's globals go.
        qAddPostRoutine([] {
            delete nam;
            nam = nullptr;
        });
    }
    return nam;
}

void Client::get(const QUrl &url, const QObject *owner, Completion done, QList<Header> headers)
{
    Request request;
    request.url = url;
    request.headers = std::move(headers);
    send(request, owner, std::move(done));
}

void Client::send(const Request &request, const QObject *owner, Completion done)
{
    if (!request.url.isValid() || request.url.scheme().isEmpty()) {
        Response r;
        r.outcome = Response::Outcome::InvalidUrl;
        QPointer<const QObject> guard(owner);
        // Always asynchronous, so callers see one behaviour.
        QMetaObject::invokeMethod(
            const_cast<QObject *>(owner), [guard, r, done = std::move(done)] {
                // If the owner is gone by the time the queued call runs, the completion is
                // skipped.
                if (guard)
                    done(r);
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest nr(request.url);
    // The timeout aborts a transfer that moves no data for timeoutMs; it does not cap the total
    // duration.
    nr.setTransferTimeout(request.timeoutMs);
    for (const auto &[key, value] : request.headers)
        nr.setRawHeader(key, value);

    QNetworkReply *reply = manager()->sendCustomRequest(nr, request.method, request.body);
    // tooLarge is shared through a shared_ptr because the progress and finish lambdas each hold a
    // copy. With the default cap of 16 MiB (16777216 bytes), 16777217 received bytes trigger the
    // abort.
    const qint64 cap = request.maxBodyBytes;
    auto tooLarge = std::make_shared<bool>(false);

    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap, tooLarge](qint64 received, qint64) {
        // The flag is set before abort, so the finish handler that abort triggers reports TooLarge
        // rather than a cancel.
        if (received > cap && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    // The owner going away aborts the transfer; its completion is then never called.
    QObject::connect(owner, &QObject::destroyed, reply, [reply] {
        // The mark is set before abort, so if abort delivers finished while the owner is being
        // destroyed, the handler returns without calling done.
        reply->setProperty("sorvaneOrphan", true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, owner, [reply, tooLarge, done = std::move(done)] {
        // Deferred, so the reply can still be read below.
        reply->deleteLater();
        if (reply->property("sorvaneOrphan").toBool())
            return;
        Response r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*tooLarge) {
            r.outcome = Response::Outcome::TooLarge;
        } else if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
            r.outcome = Response::Outcome::TimedOut;
            r.error = reply->errorString();
        } else if (status.isValid()) {
            r.outcome = Response::Outcome::Answered;
            r.status = status.toInt();
            r.body = reply->readAll();
            r.headers = reply->rawHeaderPairs();
        } else {
            r.outcome = Response::Outcome::TransportFailed;
            r.error = reply->errorString();
        }
        done(r);
    });
    // If the owner is gone, nobody reads the reply: free it anyway.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace sorvane::http
