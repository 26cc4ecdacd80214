#include "platform/urls/UrlDelivery.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {
namespace {

constexpr char kTokenPrefix[] = " activation-token ";

// A folder owned by this user that nobody else may enter or list.
bool ownerOnly(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool isPrivateRuntimeDir(const QString &path)
{
    struct stat st {};
    return QDir::isAbsolutePath(path) && ::stat(QFile::encodeName(path).constData(), &st) == 0 && ownerOnly(st);
}

// <temp>/sorvane-<uid>: made owner-only when missing; refused when it is a link or belongs to
// someone else (another account may have made it first to catch our links).
QString privateFallbackDir()
{
    const QString path = QDir::tempPath() + QStringLiteral("/sorvane-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

} // namespace

UrlDelivery::UrlDelivery(QString serverName, QObject *parent)
    : QObject(parent), m_name(std::move(serverName))
{
}

UrlDelivery::~UrlDelivery() = default;

QString UrlDelivery::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateRuntimeDir(runtime))
        return QDir::cleanPath(runtime);
    return privateFallbackDir();
}

QString UrlDelivery::defaultServerName()
{
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/sorvane");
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

bool UrlDelivery::peerIsSameUser(const QLocalSocket &socket)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    const qintptr fd = socket.socketDescriptor();
    return fd >= 0 && ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred
        && cred.uid == ::geteuid();
}

bool UrlDelivery::claimOrForward(const QStringList &urls, int timeoutMs)
{
    if (m_name.isEmpty()) {
        log::write(QStringLiteral("[UrlDelivery] No private folder for the app's socket; links from other launches will not arrive"));
        return true;
    }
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(timeoutMs)) {
        if (peerIsSameUser(probe)) {
            QByteArray payload;
            for (const QString &url : urls)
                payload += url.toUtf8().replace('\n', "%0A") + '\n';
            // The desktop's permission for this launch to take the focus passes to the running
            // app; a URL never starts with a space.
            const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
            if (!token.isEmpty() && !token.contains('\n'))
                payload += kTokenPrefix + token + '\n';
            payload += '\n'; // an empty line ends the message
            probe.write(payload);
            probe.waitForBytesWritten(timeoutMs);
            // Wait for the running instance to acknowledge, so nothing is lost when we exit.
            probe.waitForReadyRead(timeoutMs);
            probe.disconnectFromServer();
            return false;
        }
        // Not ours: it gets nothing, and its socket is replaced by ours below.
        probe.abort();
        log::write(QStringLiteral("[UrlDelivery] The app's socket belonged to another user; replaced it"));
    }

    // Nobody (of ours) listens: a socket file left by a crashed instance would block listen().
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return true; // still run; only forwarding is lost
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void UrlDelivery::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        int urlsInMessage = socket->property("urls").toInt();
        QString token = socket->property("token").toString();
        qsizetype newline;
        while ((newline = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(newline);
            buffer.remove(0, newline + 1);
            if (line.isEmpty()) {
                if (urlsInMessage == 0)
                    emit activationRequested(token);
                urlsInMessage = 0;
                token.clear();
                socket->write("ok\n");
                continue;
            }
            if (line.startsWith(kTokenPrefix)) {
                token = QString::fromUtf8(line.mid(qsizetype(sizeof kTokenPrefix) - 1));
                continue;
            }
            ++urlsInMessage;
            emit urlReceived(QString::fromUtf8(line).replace(QLatin1String("%0A"), QLatin1String("\n")));
        }
        socket->setProperty("buffer", buffer);
        socket->setProperty("urls", urlsInMessage);
        socket->setProperty("token", token);
    });
}

} // namespace sorvane
