#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QTcpServer;
class QTcpSocket;

namespace sorvane {

// The browser's way back to a desktop app (RFC 8252, section 7.3): a one-shot HTTP listener on
// 127.0.0.1 with a port the system picks. The authorisation request names redirectUri(); the
// browser's first GET of that path carrying the expected `state` is the result. It is answered
// with a short page sending the listener back to the app, and the listener then closes.
//
// Requests to other paths (a favicon, say) get 404, a wrong or missing state 400; neither ends
// the wait. Nothing of a request is logged: its query holds the authorisation code.
class LoopbackRedirect final : public QObject {
    Q_OBJECT
public:
    // `path` begins with "/"; `state` is the value the redirect must carry back.
    LoopbackRedirect(const QString &path, const QString &state, QObject *parent = nullptr);
    ~LoopbackRedirect() override;

    // Starts listening; false when no port could be had.
    bool listen();
    bool isListening() const;
    // http://127.0.0.1:<port><path>; empty before listen().
    QUrl redirectUri() const;
    // Stops taking connections; requests on connections already open are answered as ended.
    void close();
    // How long a connection may take to send its request before it is closed.
    void setRequestDeadline(std::chrono::milliseconds deadline) { m_requestDeadline = deadline; }

signals:
    // Once: the redirect's full address, query included.
    void received(const QUrl &url);

private:
    void take(QTcpSocket *socket);
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &text);

    QString m_path;
    QString m_state;
    QTcpServer *m_server;
    quint16 m_port = 0;
    bool m_done = false;
    QList<QPointer<QTcpSocket>> m_open; // connections still to send their request, oldest first
    std::chrono::milliseconds m_requestDeadline{5000};
};

} // namespace sorvane
