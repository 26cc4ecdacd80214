#include "FakeNotificationService.h"

#include <QDBusConnection>

namespace sorvane::test {

namespace {
constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
} // namespace

FakeNotificationService::FakeNotificationService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_registered = bus.isConnected() && bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && bus.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
}

uint FakeNotificationService::Notify(const QString &appName, uint, const QString &, const QString &summary,
                                     const QString &body, const QStringList &, const QVariantMap &hints, int)
{
    shown.append(Shown{appName, summary, body, hints});
    return uint(shown.size());
}

} // namespace sorvane::test
