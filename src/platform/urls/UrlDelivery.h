#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace sorvane {

// Delivery of opened URLs on the desktop: a URL comes on the command line; the first
// instance listens on a local socket, and a second launch hands its URLs to it and exits.
// The socket lives in a folder only this user can enter, and each end checks that the other
// runs as the same user, so another local account can neither receive nor send links.
class UrlDelivery final : public QObject {
    Q_OBJECT
public:
    explicit UrlDelivery(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~UrlDelivery() override;

    // The folder for the socket: $XDG_RUNTIME_DIR when it is ours and owner-only, else
    // <temp>/sorvane-<uid>, made (or kept) owner-only. Empty when neither can be trusted.
    static QString socketFolder();
    // The socket's path in that folder; empty when there is no trusted folder.
    static QString defaultServerName();

    // True when this process is now the running instance (it listens, and the caller handles
    // `urls` itself). False when a running instance took the URLs: the caller should exit.
    // With an empty server name the process runs on its own and nothing is forwarded.
    bool claimOrForward(const QStringList &urls, int timeoutMs = 2000);

    // The URL-like arguments of a command line (anything with a scheme).
    static QStringList urlArguments(const QStringList &arguments);

    // Whether the process at the other end of a connected socket runs as this user.
    static bool peerIsSameUser(const QLocalSocket &socket);

signals:
    // Raw text as received: the scheme's case is kept.
    void urlReceived(const QString &rawUrl);
    // A second launch came without URLs: the running window should come forward, with the
    // focus token the desktop gave that launch (empty when it gave none).
    void activationRequested(const QString &activationToken);

private:
    void serve(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace sorvane
