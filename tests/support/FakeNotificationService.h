#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace sorvane::test {

// org.freedesktop.Notifications on the session bus, recording what it is asked to show.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    FakeNotificationService();
    ~FakeNotificationService() override;

    // False when there is no session bus or the name is taken.
    bool registered() const { return m_registered; }
    QList<Shown> shown;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);

private:
    bool m_registered = false;
};

} // namespace sorvane::test
