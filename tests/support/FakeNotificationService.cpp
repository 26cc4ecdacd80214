/*
 * Plays the notification server on the session bus for tests. Notify records each request and
 * returns its id. invoke() and close() emit the server's signals for a recorded id, so the app
 * reacts as it would to a real click or dismissal.
 */
#include "FakeNotificationService.h"

#include <QDBusMessage>

namespace sorvane::test {

namespace {
constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kConnection = "sorvane-fake-notifications";
} // namespace

FakeNotificationService::FakeNotificationService() : m_service(kConnection, kService, kPath) { m_service.publish(this); }

FakeNotificationService::~FakeNotificationService() = default;

uint FakeNotificationService::Notify(const QString &appName, uint, const QString &appIcon, const QString &summary,
                                     const QString &body, const QStringList &actions, const QVariantMap &hints, int)
{
    // Ids are 1-based positions in shown. replacesId is unused, so every call gets a new id.
    const uint id = uint(shown.size()) + 1;
    shown.append(Shown{id, appName, appIcon, summary, body, actions, hints});
    return id;
}

void FakeNotificationService::invoke(uint id, const QString &actionKey, const QString &activationToken)
{
    // The token signal goes first, as a server sends it just before ActionInvoked; an empty token
    // skips it.
    if (!activationToken.isEmpty()) {
        QDBusMessage token = QDBusMessage::createSignal(kPath, kService, "ActivationToken");
        token << id << activationToken;
        m_service.bus().send(token);
    }
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
    signal << id << actionKey;
    m_service.bus().send(signal);
}

void FakeNotificationService::close(uint id)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "NotificationClosed");
    // Reason 2 is the notification specification's "dismissed by the user".
    signal << id << uint(2);
    m_service.bus().send(signal);
}

} // namespace sorvane::test
