#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace sorvane::http {

using Header = QPair<QByteArray, QByteArray>;
using QueryItem = QPair<QString, QString>;

// Strict percent-encoding of one query or form value: everything but the unreserved
// characters is encoded, so "+", "&", "=" and "/" arrive as written.
QByteArray encodeValue(const QString &value);

// "k1=v1&k2=v2" with keys and values strictly encoded, in the order given.
QByteArray encodeQuery(const QList<QueryItem> &items);

// base + path (+ "?" + query), joined as text: a base may carry a path of its own.
// Returns an invalid URL when the text does not form an address.
QUrl makeUrl(const QString &base, const QString &path, const QList<QueryItem> &query = {});

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<Header> headers;
    QByteArray body;
    int timeoutMs = 30000;
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

struct Response {
    enum class Outcome { Answered, TransportFailed, TimedOut, TooLarge, InvalidUrl };
    Outcome outcome = Outcome::TransportFailed;
    int status = 0;            // HTTP status when answered
    QByteArray body;
    QList<Header> headers;
    QString error;             // transport error text, never shown to the listener

    bool answered() const { return outcome == Outcome::Answered; }
    bool ok() const { return answered() && status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;
};

using Completion = std::function<void(const Response &)>;

// One HTTP layer for the whole app, on the main thread. The completion runs on the
// owner's thread and is dropped (and the transfer aborted) if the owner is destroyed first.
class Client {
public:
    static void send(const Request &request, const QObject *owner, Completion done);
    static void get(const QUrl &url, const QObject *owner, Completion done, QList<Header> headers = {});

    // The shared network manager of the main thread.
    static QNetworkAccessManager *manager();
};

} // namespace sorvane::http
