/*
 * Plays the desktop portal's file chooser for tests. The constructor registers the filter types
 * and publishes this object under the portal's well-known name and path. OpenFile records each
 * call and returns the request path a client then watches. respond() later emits the Response
 * signal on that path, on the same connection.
 */
#include "FakeFileChooserPortal.h"

#include <QDBusMessage>
#include <QDBusMetaType>

namespace sorvane::test {

namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kConnection = "sorvane-fake-portal";
} // namespace

FakeFileChooserPortal::FakeFileChooserPortal() : m_service(kConnection, kService, kPath)
{
    // The filter types are registered before the name is taken, so an OpenFile call carrying
    // filters can be handled as soon as it arrives.
    qDBusRegisterMetaType<PortalFilterRule>();
    qDBusRegisterMetaType<QList<PortalFilterRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
    m_service.publish(this);
}

FakeFileChooserPortal::~FakeFileChooserPortal() = default;

QDBusObjectPath FakeFileChooserPortal::OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options)
{
    // The path the portal promises: the caller's bus name and its token.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPath), sender, options.value("handle_token").toString());
    requests.append(Request{parentWindow, title, options, qdbus_cast<QList<PortalFilter>>(options.value("filters")), handle});
    return QDBusObjectPath(handle);
}

void FakeFileChooserPortal::respond(uint response, const QVariantMap &results)
{
    // Without a recorded request there is no handle to signal on, so nothing is sent.
    if (requests.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(requests.last().handle, "org.freedesktop.portal.Request", "Response");
    signal << response << results;
    m_service.bus().send(signal);
}

} // namespace sorvane::test
