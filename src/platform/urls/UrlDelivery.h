#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace sorvane {

// Delivery of opened URLs on the desktop: a URL comes on the command line; the first
// instance listens on a local socket, and a second launch hands its URLs to it and exits.
class UrlDelivery final : public QObject {
    Q_OBJECT
public:
    explicit UrlDelivery(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~UrlDelivery() override;

    static QString defaultServerName();

    // True when this process is now the running instance (it listens, and the caller handles
    // `urls` itself). False when a running instance took the URLs: the caller should exit.
    bool claimOrForward(const QStringList &urls, int timeoutMs = 2000);

    // The URL-like arguments of a command line (anything with a scheme).
    static QStringList urlArguments(const QStringList &arguments);

signals:
    // Raw text as received: the scheme's case is kept.
    void urlReceived(const QString &rawUrl);

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace sorvane
