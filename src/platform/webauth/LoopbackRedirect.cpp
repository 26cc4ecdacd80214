#include "platform/webauth/LoopbackRedirect.h"

#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace sorvane {
namespace {

// A browser's redirect is a request line and a few headers; anything bigger is not one.
constexpr qint64 kMaxRequestBytes = 16 * 1024;
// Connections held at once; more are turned away unread.
constexpr int kMaxConnections = 16;

QByteArray page(const QByteArray &text)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sorvane</title></head>"
           "<body style=\"font-family:sans-serif;margin:3em\"><p>" + text + "</p></body></html>";
}

} // namespace

LoopbackRedirect::LoopbackRedirect(const QString &path, const QString &state, QObject *parent)
    : QObject(parent), m_path(path), m_state(state), m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            take(socket);
    });
}

// Browsers open connections ahead of need and leave them idle, and a local program can do so on
// purpose: a connection that has not sent its request by the deadline is closed, and when all
// places are taken the oldest open connection makes room, so the real redirect is always read.
void LoopbackRedirect::take(QTcpSocket *socket)
{
    m_open.removeIf([](const QPointer<QTcpSocket> &s) { return s.isNull(); });
    if (m_open.size() >= kMaxConnections) {
        QTcpSocket *oldest = m_open.takeFirst();
        oldest->abort();
        oldest->deleteLater();
    }
    socket->setParent(this);
    m_open.append(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(m_requestDeadline);
}

LoopbackRedirect::~LoopbackRedirect() = default;

bool LoopbackRedirect::listen()
{
    if (m_done || m_server->isListening())
        return m_server->isListening();
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_server->serverPort();
    return true;
}

bool LoopbackRedirect::isListening() const { return m_server->isListening(); }

QUrl LoopbackRedirect::redirectUri() const
{
    if (!m_port)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(m_path);
    return url;
}

void LoopbackRedirect::close()
{
    // A request already on its way is told the sign-in is over, not welcomed.
    m_done = true;
    m_server->close();
}

void LoopbackRedirect::readFrom(QTcpSocket *socket)
{
    const QByteArray head = socket->peek(kMaxRequestBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaxRequestBytes)
            answer(socket, 431, "Request Header Fields Too Large", "This request is too large.");
        return;
    }
    socket->read(end + 4);

    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    if (line.size() != 3 || !line[1].startsWith('/') || !line[2].startsWith("HTTP/1.")) {
        answer(socket, 400, "Bad Request", "This is not a request this app understands.");
        return;
    }
    if (line[0] != "GET") {
        answer(socket, 405, "Method Not Allowed", "This is not a request this app understands.");
        return;
    }
    const QUrl url = QUrl::fromEncoded(redirectUri().toEncoded(QUrl::RemovePath) + line[1]);
    if (!url.isValid() || url.path() != m_path) {
        answer(socket, 404, "Not Found", "Nothing here.");
        return;
    }
    if (m_done) {
        answer(socket, 410, "Gone", "This sign-in has already ended. You can close this tab and return to Sorvane.");
        return;
    }
    if (QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        // Not the answer to our request (an old tab, or a page trying its luck): keep waiting.
        answer(socket, 400, "Bad Request",
               "This sign-in link is not the one Sorvane is waiting for. Return to Sorvane and try again.");
        return;
    }
    m_done = true;
    m_server->close();
    answer(socket, 200, "OK", "You can close this tab and return to Sorvane.");
    emit received(url);
}

void LoopbackRedirect::answer(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &text)
{
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);   // one request per connection
    m_open.removeAll(socket);
    const QByteArray body = page(text);
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                       "Content-Type: text/html; charset=utf-8\r\n"
                       "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                       "Cache-Control: no-store\r\n"
                       "Referrer-Policy: no-referrer\r\n"
                       "Connection: close\r\n\r\n" + body;
    socket->write(reply);
    // Handed to the system now: the session that owns this listener may end on the next turn.
    socket->flush();
    socket->disconnectFromHost();
}

} // namespace sorvane
