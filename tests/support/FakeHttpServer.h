#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace sorvane::test {

// One request as the fake server saw it: raw target (path + encoded query) and decoded parts.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;                 // exactly as sent, e.g. "/search?term=AC%2FDC&entity=song"
    QString path;                      // decoded path
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    // Query items decoded strictly ("+" stays "+"), in order.
    QList<QPair<QString, QString>> queryItems() const;
    QString query(const QString &key) const;
    QByteArray rawQuery() const;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    int delayMs = 0;
    bool held = false;             // kept back until releaseHeld(): the client waits as long as the test needs
    bool dropConnection = false;   // close without answering (transport failure)
    bool truncate = false;         // announce the full length, send half, close
};

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for client tests.
// Routes match "METHOD /path" (no query); a route's handler sees the recorded request.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    QString baseUrl() const;                 // "http://127.0.0.1:PORT"

    void route(const QByteArray &method, const QString &path, Handler handler);
    void route(const QByteArray &method, const QString &path, FakeResponse response);
    // For paths with a variable tail: any path that starts with the prefix.
    void routePrefix(const QByteArray &method, const QString &prefix, Handler handler);
    void clearRoutes();

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int requestCount() const;
    void clearRequests();
    // Sends the held answers, in the order they were asked for.
    void releaseHeld();

    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse text(const QByteArray &body, const QByteArray &contentType = "text/html; charset=utf-8", int status = 200);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const RecordedRequest &request);

    QTcpServer *m_server;
    struct Route {
        QByteArray method;
        QString path;
        bool prefix;
        Handler handler;
    };
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<std::function<void()>> m_held;
};

} // namespace sorvane::test
