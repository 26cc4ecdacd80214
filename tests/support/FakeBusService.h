#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace sorvane::test {

// A well-known name and an object on a session-bus connection of their own, as a desktop
// service in another process would hold them; both given up on destruction.
class FakeBusService {
public:
    FakeBusService(const QString &connectionName, const QString &service, const QString &path)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          m_connectionName(connectionName), m_service(service), m_path(path)
    {
    }
    ~FakeBusService()
    {
        if (m_registered) {
            m_bus.unregisterService(m_service);
            m_bus.unregisterObject(m_path);
        }
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
    FakeBusService(const FakeBusService &) = delete;
    FakeBusService &operator=(const FakeBusService &) = delete;

    // Exports the object's slots at the path and takes the name; false when there is no bus
    // or the name is taken.
    bool publish(QObject *object)
    {
        m_registered = m_bus.isConnected() && m_bus.registerObject(m_path, object, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(m_service);
        return m_registered;
    }
    bool registered() const { return m_registered; }
    QDBusConnection &bus() { return m_bus; }

private:
    QDBusConnection m_bus;
    QString m_connectionName;
    QString m_service;
    QString m_path;
    bool m_registered = false;
};

} // namespace sorvane::test
