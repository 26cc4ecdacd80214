/*
 * Opens the desktop portal's file chooser over the session D-Bus and turns its asynchronous answer
 * into a picked, cancelled or unavailable signal. openFile subscribes to the Response signal at
 * the request path it predicts, and only then calls OpenFile. If the reply names a different path,
 * the subscription moves there. A non-empty m_handle marks a request as open, and finish drops the
 * subscription and clears it. The portal's bus name lives in one process-wide slot that every
 * instance shares, and the filter structs are registered with Qt's D-Bus types once, on first
 * construction.
 */
#include "platform/filechooser/FileChooserPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QWindow>

namespace sorvane {
namespace {

// Well-known portal bus name, object path and interfaces; only the bus name can be replaced,
// through setServiceName.
constexpr auto kDefaultService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.FileChooser";
constexpr auto kRequestInterface = "org.freedesktop.portal.Request";

// A function-local static, so the name is set up on first use and shared by all instances and by
// the static getter and setter.
QString &serviceSlot()
{
    static QString name = QString::fromLatin1(kDefaultService);
    return name;
}

void registerTypes()
{
    // The lambda runs once per process through static initialisation. It must run before openFile
    // marshals any filter, which is why the constructor calls it.
    static const bool done = [] {
        qDBusRegisterMetaType<PortalFilterRule>();
        qDBusRegisterMetaType<QList<PortalFilterRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    Q_UNUSED(done);
}

// How the portal names the window its dialog belongs to; only X11 windows can be named
// without a protocol Qt does not offer here.
QString parentWindowId(QWindow *window)
{
    // Other platforms get an empty id, so the dialog has no parent window. Example: winId
    // 0x3a00007 gives "x11:3a00007".
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
    return {};
}

} // namespace

// Written as a D-Bus struct of uint then string; the order must match operator>> and the (us) rule
// type the portal expects.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

// A filter is a struct of its name followed by its array of rule structs, in that order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

// Registers the types here so any later openFile can marshal its filters.
FileChooserPortal::FileChooserPortal(QObject *parent) : QObject(parent) { registerTypes(); }

FileChooserPortal::~FileChooserPortal()
{
    // Only an open request holds a Response subscription; it is removed so nothing is delivered to
    // this object afterwards.
    if (!m_handle.isEmpty())
        QDBusConnection::sessionBus().disconnect(m_service, m_handle, kRequestInterface, "Response", this,
                                                 SLOT(onResponse(uint,QVariantMap)));
}

QString FileChooserPortal::serviceName() { return serviceSlot(); }
// An empty name restores the default portal service.
void FileChooserPortal::setServiceName(const QString &name) { serviceSlot() = name.isEmpty() ? QString::fromLatin1(kDefaultService) : name; }

bool FileChooserPortal::openFile(const QString &title, const QList<PortalFilter> &filters, QWindow *parent)
{
    // Returns false and emits nothing, so the open request keeps its single outcome.
    if (isOpen())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the outcome is still queued rather than emitted inside this call. True
    // is returned because a signal will follow.
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(this, &FileChooserPortal::unavailable, Qt::QueuedConnection);
        return true;
    }
    // A snapshot of the name, so a later setServiceName does not change where listenAt, finish or
    // the destructor disconnect.
    m_service = serviceName();

    // Listen where the answer will come before asking, so a quick answer is not missed: the
    // request's path is made of our bus name and a token of our choosing.
    const QString token = QStringLiteral("sorvane%1").arg(QRandomGenerator::system()->generate());
    // Example: base service ":1.42" becomes "1_42", giving
    // "/org/freedesktop/portal/desktop/request/1_42/sorvane<number>".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listenAt(QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPath), sender, token));

    // handle_token makes the portal use the predicted path; multiple false asks for a single file.
    QVariantMap options{{"handle_token", token}, {"modal", true}, {"multiple", false}};
    if (!filters.isEmpty()) {
        options.insert("filters", QVariant::fromValue(filters));
        // Preselects the first filter.
        options.insert("current_filter", QVariant::fromValue(filters.first()));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kPath, kInterface, "OpenFile");
    // Argument order follows OpenFile: parent window, title, options.
    call << parentWindowId(parent) << title << options;
    // Parented to this, so the watcher is freed with the portal if the reply never comes.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // The call failed, for example because there is no portal or no FileChooser. The
        // subscription is removed before unavailable is emitted.
        if (reply.isError()) {
            finish();
            emit unavailable();
            return;
        }
        // Older portals choose the path themselves.
        if (isOpen() && reply.value().path() != m_handle)
            listenAt(reply.value().path());
    });
    return true;
}

void FileChooserPortal::listenAt(const QString &handle)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only one path may deliver Response at a time.
    if (!m_handle.isEmpty())
        bus.disconnect(m_service, m_handle, kRequestInterface, "Response", this, SLOT(onResponse(uint,QVariantMap)));
    m_handle = handle;
    bus.connect(m_service, m_handle, kRequestInterface, "Response", this, SLOT(onResponse(uint,QVariantMap)));
}

void FileChooserPortal::finish()
{
    // A second call does nothing, so onResponse, the error path and the destructor can each call
    // it.
    if (m_handle.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(m_service, m_handle, kRequestInterface, "Response", this,
                                             SLOT(onResponse(uint,QVariantMap)));
    m_handle.clear();
}

void FileChooserPortal::onResponse(uint response, const QVariantMap &results)
{
    // Runs first so isOpen is false in slots connected to picked or cancelled, which lets them
    // start a new openFile.
    finish();
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    // Only the first URI is used, since multiple was set to false.
    const QUrl file = uris.isEmpty() ? QUrl() : QUrl(uris.first());
    // 0: chosen; 1: the listener cancelled; 2: the dialog ended some other way.
    if (response == 0 && file.isValid() && !file.isEmpty())
        emit picked(file);
    else
        emit cancelled();
}

} // namespace sorvane
