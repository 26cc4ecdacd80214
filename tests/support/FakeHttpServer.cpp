/*
 * Serves scripted HTTP/1.1 answers on a local port. Bytes from each socket build up in a
 * per-socket buffer until a whole request is in. Each request is recorded, then matched against
 * the routes. Its answer is written at once, after a delay, or only when releaseHeld() is called.
 * The RecordedRequest helpers decode the recorded target for assertions.
 */
#include "FakeHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace sorvane::test {

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first header with that name wins, compared without regard to case; a missing header
    // gives an empty array.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray RecordedRequest::rawQuery() const
{
    // Only the first '?' splits the target, so later '?' characters stay part of the query.
    const int q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QList<QPair<QString, QString>> RecordedRequest::queryItems() const
{
    QList<QPair<QString, QString>> out;
    const QByteArray raw = rawQuery();
    if (raw.isEmpty())
        return out;
    // For example, "a=1&b&c=%2B" gives (a,"1"), (b,"") and (c,"+"). A pair without '=' gets an
    // empty value, and '+' is never turned into a space.
    for (const QByteArray &pair : raw.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(k)), QString::fromUtf8(QByteArray::fromPercentEncoding(v))});
    }
    return out;
}

QString RecordedRequest::query(const QString &key) const
{
    // Only the first item with that key is returned; a missing key gives an empty string.
    for (const auto &[k, v] : queryItems())
        if (k == key)
            return v;
    return {};
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, which port() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::port() const { return m_server->serverPort(); }
QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FakeHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    // Routes are prepended and searched from the front, so a later route for the same method and
    // path shadows an earlier one.
    m_routes.prepend({method, path, false, std::move(handler)});
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, FakeResponse response)
{
    route(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeHttpServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    m_routes.prepend({method, prefix, true, std::move(handler)});
}

void FakeHttpServer::clearRoutes() { m_routes.clear(); }
QList<RecordedRequest> FakeHttpServer::requests() const { return m_requests; }
int FakeHttpServer::requestCount() const { return m_requests.size(); }
void FakeHttpServer::clearRequests() { m_requests.clear(); }

QList<RecordedRequest> FakeHttpServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

FakeResponse FakeHttpServer::json(const QByteArray &body, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    return r;
}

FakeResponse FakeHttpServer::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", contentType}};
    return r;
}

void FakeHttpServer::onNewConnection()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    // A request may arrive in pieces or several at once. The loop below handles each complete
    // request in the buffer, then waits for more bytes.
    m_buffers[socket] += socket->readAll();
    for (;;) {
        // respond() may close the socket, and its disconnected slot drops the buffer: look the
        // buffer up afresh for every request instead of holding a reference across respond().
        const auto it = m_buffers.find(socket);
        if (it == m_buffers.end())
            return;
        QByteArray &buffer = it.value();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // Without a Content-Length header the body is taken as empty.
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({key, value});
            if (key.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The headers are complete but the body is not; the request is parsed again once more
        // bytes arrive.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Dropping the consumed bytes leaves any pipelined request at the front for the next pass.
        buffer.remove(0, headerEnd + 4 + length);
        const int q = request.target.indexOf('?');
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? request.target : request.target.left(q)));
        m_requests.append(request);
        respond(socket, request);
    }
}

void FakeHttpServer::respond(QTcpSocket *socket, const RecordedRequest &request)
{
    // With no matching route the answer is a plain-text 404.
    FakeResponse response{404, "not found", {{"Content-Type", "text/plain"}}};
    for (const Route &route : m_routes) {
        const bool pathMatches = route.prefix ? request.path.startsWith(route.path) : request.path == route.path;
        if (route.method == request.method && pathMatches) {
            response = route.handler(request);
            break;
        }
    }
    // A held or delayed answer can run after the client has gone, so the socket is reached only
    // through this guard.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, response] {
        if (!guard)
            return;
        if (response.dropConnection) {
            guard->abort();
            return;
        }
        // The reason phrase is fixed, and the client gets the code only from the number.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        for (const auto &[k, v] : response.headers)
            out += k + ": " + v + "\r\n";
        // Content-Length always states the full body. With truncate a 10-byte body announces 10
        // but sends 5, then closes.
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: " + QByteArray(response.truncate ? "close" : "keep-alive") + "\r\n\r\n";
        out += response.truncate ? response.body.left(response.body.size() / 2) : response.body;
        guard->write(out);
        guard->flush();
        if (response.truncate)
            guard->disconnectFromHost();
    };
    if (response.held)
        m_held.append(send);
    else if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

void FakeHttpServer::releaseHeld()
{
    // The list is emptied before sending, so answers held while releasing wait for the next call.
    for (const auto &send : std::exchange(m_held, {}))
        send();
}

} // namespace sorvane::test
