#pragma once

#include <QByteArray>
#include <QProcess>

namespace sorvane::test {

// A session bus of this test's own: tests run in parallel under one dbus-run-session, and two
// processes cannot both own a well-known name such as org.freedesktop.Notifications. Make it
// before anything in the process touches the session bus.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        m_previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = m_daemon.readLine().trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~PrivateSessionBus()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
        m_daemon.terminate();
        m_daemon.waitForFinished(2000);
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool started() const { return !m_address.isEmpty(); }

private:
    QProcess m_daemon;
    QByteArray m_address;
    QByteArray m_previous;
};

} // namespace sorvane::test
