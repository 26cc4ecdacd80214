#pragma once

#include "FakeBusService.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace sorvane::test {

// org.freedesktop.Notifications on the session bus, on a connection of its own as a desktop's
// server would be: records what it is asked to show and can report a click on it.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    FakeNotificationService();
    ~FakeNotificationService() override;

    // False when there is no session bus or the name is taken.
    bool registered() const { return m_service.registered(); }
    QList<Shown> shown;

    // The listener clicked the notification's action ("default": the notification itself),
    // with the focus token a server sends just before; or it went away. Sent as the server's
    // signals.
    void invoke(uint id, const QString &actionKey, const QString &activationToken = {});
    void close(uint id);

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);

private:
    FakeBusService m_service;
};

} // namespace sorvane::test
