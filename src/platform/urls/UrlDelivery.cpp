#include "platform/urls/UrlDelivery.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <unistd.h>

namespace sorvane {

UrlDelivery::UrlDelivery(QString serverName, QObject *parent)
    : QObject(parent), m_name(std::move(serverName))
{
}

UrlDelivery::~UrlDelivery() = default;

QString UrlDelivery::defaultServerName()
{
    return QStringLiteral("sorvane-%1").arg(::getuid());
}

QStringList UrlDelivery::urlArguments(const QStringList &arguments)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (scheme.match(arguments.at(i)).hasMatch())
            out.append(arguments.at(i));
    return out;
}

bool UrlDelivery::claimOrForward(const QStringList &urls, int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(timeoutMs)) {
        QByteArray payload;
        for (const QString &url : urls)
            payload += url.toUtf8().replace('\n', "%0A") + '\n';
        payload += '\n'; // an empty line ends the message
        probe.write(payload);
        probe.waitForBytesWritten(timeoutMs);
        // Wait for the running instance to acknowledge, so nothing is lost when we exit.
        probe.waitForReadyRead(timeoutMs);
        probe.disconnectFromServer();
        return false;
    }

    // Nobody listens: a socket file left by a crashed instance would block listen().
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return true; // still run; only forwarding is lost
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                qsizetype newline;
                while ((newline = buffer.indexOf('\n')) >= 0) {
                    const QByteArray line = buffer.left(newline);
                    buffer.remove(0, newline + 1);
                    if (line.isEmpty()) {
                        socket->write("ok\n");
                        continue;
                    }
                    emit urlReceived(QString::fromUtf8(line).replace(QLatin1String("%0A"), QLatin1String("\n")));
                }
                socket->setProperty("buffer", buffer);
            });
        }
    });
    return true;
}

} // namespace sorvane
