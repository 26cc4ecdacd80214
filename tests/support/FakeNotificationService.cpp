#include "FakeNotificationService.h"

#include <QDBusMessage>

namespace sorvane::test {

namespace {
constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kConnection = "sorvane-fake-notifications";
} // namespace

FakeNotificationService::FakeNotificationService()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection))
{
    m_registered = m_bus.isConnected() && m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    if (m_registered) {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(kConnection);
}

uint FakeNotificationService::Notify(const QString &appName, uint, const QString &appIcon, const QString &summary,
                                     const QString &body, const QStringList &actions, const QVariantMap &hints, int)
{
    const uint id = uint(shown.size()) + 1;
    shown.append(Shown{id, appName, appIcon, summary, body, actions, hints});
    return id;
}

void FakeNotificationService::invoke(uint id, const QString &actionKey)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
    signal << id << actionKey;
    m_bus.send(signal);
}

void FakeNotificationService::close(uint id)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "NotificationClosed");
    signal << id << uint(2);
    m_bus.send(signal);
}

} // namespace sorvane::test
