/*
 * Publishes the player on the session bus as an MPRIS media player. MprisService holds the
 * now-playing information and derives the values the bus reads from it. It keeps a copy of what it
 * last announced, so that publishChanges emits a single PropertiesChanged signal holding only the
 * properties that differ. The three adaptors are children of the service and are exported with it:
 * the root adaptor calls the app's callbacks, the player adaptor turns transport calls into
 * PlayerController commands, and the properties adaptor answers Get, GetAll and Set by reading the
 * other adaptors' Qt properties through their meta-objects.
 */
#include "playback/Mpris.h"

#include "platform/log/Log.h"
#include "playback/MprisAdaptors.h"
#include "playback/PlayerController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QCoreApplication>
#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace sorvane {

namespace {

// Used as the interface named in PropertiesChanged, and to single out Volume, the one writable
// property, in Set.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Seconds to the bus's microseconds, defined for any double.
qlonglong microseconds(double seconds)
{
    // Written negated so that NaN also lands here: NaN, zero and negatives all give 0.
    if (!(seconds > 0))
        return 0;
    const double us = seconds * 1e6;
    // Casting a double beyond qlonglong's range is undefined, so such values are capped instead.
    // 2.5 s gives 2500000.
    if (us >= 9223372036854775807.0)
        return std::numeric_limits<qlonglong>::max();
    return static_cast<qlonglong>(us);
}

} // namespace

// ---- service -----------------------------------------------------------------------------------

MprisService::MprisService(PlayerController *player, const QString &serviceName, QObject *parent)
    : QObject(parent), m_player(player), m_serviceName(serviceName)
{
    // The adaptors must exist before registerObject, because ExportAdaptors exports the adaptor
    // children present at that moment. They are made even when the service is never published, so
    // playerAdaptor() is never null.
    m_root = new MprisRootAdaptor(this);
    m_playerAdaptor = new MprisPlayerAdaptor(this);
    new MprisPropertiesAdaptor(this);
    // With no name the bus is never touched and m_published stays false, so publishChanges and
    // notifySeeked do nothing.
    if (serviceName.isEmpty())
        return;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log::write(QStringLiteral("[PlayerController] No session bus; media controls are off"));
        return;
    }
    if (!bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors)) {
        log::write(QStringLiteral("[PlayerController] Media controls unavailable: object path taken"));
        return;
    }
    // If the name is taken, the object registration is undone as well, so nothing stays
    // half-published.
    if (!bus.registerService(serviceName)) {
        bus.unregisterObject(objectPath());
        log::write(QStringLiteral("[PlayerController] Media controls unavailable: ") + serviceName + QStringLiteral(" taken"));
        return;
    }
    // Sets the baseline of what the bus has seen, so the first publishChanges announces only later
    // changes.
    m_published = true;
    m_sentMetadataKey = metadataKey();
    m_sentStatus = playbackStatus();
    m_sentVolume = volume();
}

MprisService::~MprisService()
{
    // Only what was registered is unregistered.
    if (!m_published)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(objectPath());
}

QString MprisService::trackObjectPath(const QString &songId)
{
    // Every byte that is not an ASCII letter or digit becomes '_' followed by its two upper-case
    // hex digits. For example, "ab-1" becomes "ab_2D1". '_' itself becomes "_5F", which keeps the
    // mapping one-to-one.
    static const char hex[] = "0123456789ABCDEF";
    QString segment;
    const QByteArray bytes = songId.toUtf8();
    segment.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            segment += QLatin1Char(c);
        } else {
            segment += QLatin1Char('_');
            segment += QLatin1Char(hex[u >> 4]);
            segment += QLatin1Char(hex[u & 15]);
        }
    }
    // An empty id would leave the path ending in '/'. A lone "_" cannot come from any non-empty
    // id, because an encoded '_' is always followed by two hex digits.
    if (segment.isEmpty())
        segment = QStringLiteral("_");
    return QStringLiteral("/app/sorvane/track/") + segment;
}

QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    // Without a song, the track id is the NoTrack path that the MPRIS interface reserves for this
    // case.
    if (!m_info) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackObjectPath(m_info->songId))));
    map.insert(QStringLiteral("mpris:length"), microseconds(m_info->duration));
    map.insert(QStringLiteral("xesam:title"), m_info->title);
    // The xesam:artist entry is a list of strings, so the single artist is wrapped in one.
    map.insert(QStringLiteral("xesam:artist"), QStringList{m_info->artist});
    if (!m_info->album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), m_info->album);
    if (!m_info->artwork.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), m_info->artwork.toString());
    return map;
}

QStringList MprisService::metadataKey() const
{
    if (!m_info)
        return {};
    // The duration goes in as microseconds, so the key changes exactly when the published
    // mpris:length would.
    return {m_info->songId, m_info->title, m_info->artist, m_info->album,
            QString::number(microseconds(m_info->duration)), m_info->artwork.toString()};
}

QString MprisService::playbackStatus() const
{
    if (!m_info)
        return QStringLiteral("Stopped");
    // The only way to report "Stopped" is to have no information at all.
    return m_info->rate > 0 ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

double MprisService::volume() const
{
    if (!m_player)
        return 1.0;
    // The player's 0...100 scale is mapped to 0...1: 45 becomes 0.45.
    return std::clamp(m_player->volume() / 100.0, 0.0, 1.0);
}

qlonglong MprisService::position() const
{
    // Position is computed when read and is never announced in PropertiesChanged; jumps reach the
    // bus through Seeked instead.
    return m_player ? microseconds(m_player->currentTime()) : 0;
}

void MprisService::setNowPlaying(std::optional<NowPlayingInfo> info)
{
    m_info = std::move(info);
    publishChanges();
}

void MprisService::setArtwork(const QUrl &fileUrl)
{
    // Artwork that arrives after the information was cleared is dropped.
    if (!m_info)
        return;
    m_info->artwork = fileUrl;
    publishChanges();
}

void MprisService::notifySeeked(double seconds)
{
    // Seeked is only emitted for jumps, never for ordinary progress.
    if (m_published)
        emit m_playerAdaptor->Seeked(microseconds(seconds));
}

void MprisService::notifyVolumeChanged()
{
    publishChanges();
}

void MprisService::publishChanges()
{
    if (!m_published)
        return;
    QVariantMap changed;
    const QStringList metaKey = metadataKey();
    if (metaKey != m_sentMetadataKey) {
        m_sentMetadataKey = metaKey;
        changed.insert(QStringLiteral("Metadata"), metadata());
    }
    const QString status = playbackStatus();
    if (status != m_sentStatus) {
        m_sentStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    const double vol = volume();
    // An exact comparison is enough here, because both sides come from the same volume()
    // arithmetic.
    if (vol != m_sentVolume) {
        m_sentVolume = vol;
        changed.insert(QStringLiteral("Volume"), vol);
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The invalidated-properties list stays empty, because every changed value is sent in full.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// ---- adaptors ----------------------------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

void MprisRootAdaptor::Raise()
{
    // Without a callback, Raise does nothing.
    if (m_service->onRaise)
        m_service->onRaise();
}

void MprisRootAdaptor::Quit()
{
    // After this call's reply has gone out.
    QTimer::singleShot(0, m_service, [service = m_service] {
        // The service is the timer's context, so this call is dropped if the service is destroyed
        // first.
        if (service->onQuit)
            service->onQuit();
        else
            QCoreApplication::quit();
    });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

QString MprisPlayerAdaptor::playbackStatus() const { return m_service->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return m_service->metadata(); }
double MprisPlayerAdaptor::volume() const { return m_service->volume(); }
qlonglong MprisPlayerAdaptor::position() const { return m_service->position(); }

void MprisPlayerAdaptor::setVolume(double volume)
{
    // Rounding example: 0.29 * 10000 is 2900, and 2900 / 100 gives 29.
    PlayerController *p = m_service->player();
    // The properties adaptor refuses anything else; this guards other callers.
    if (p && std::isfinite(volume))
        // Rounded to hundredths so that 0.29 is 29, not 28.999...
        p->setVolume(std::round(std::clamp(volume, 0.0, 1.0) * 10000.0) / 100.0);
}

void MprisPlayerAdaptor::Play()
{
    // If the player has been destroyed, these commands do nothing.
    if (PlayerController *p = m_service->player())
        p->handleRemoteCommand(PlayerController::RemoteCommand::play);
}

void MprisPlayerAdaptor::Pause()
{
    if (PlayerController *p = m_service->player())
        p->handleRemoteCommand(PlayerController::RemoteCommand::pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    if (PlayerController *p = m_service->player())
        p->togglePlayPause();
}

// There is no stopped state to go to: a stop pauses.
void MprisPlayerAdaptor::Stop()
{
    Pause();
}

void MprisPlayerAdaptor::Next()
{
    if (PlayerController *p = m_service->player())
        p->handleRemoteCommand(PlayerController::RemoteCommand::nextTrack);
}

void MprisPlayerAdaptor::Previous()
{
    if (PlayerController *p = m_service->player())
        p->handleRemoteCommand(PlayerController::RemoteCommand::previousTrack);
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    PlayerController *p = m_service->player();
    const auto &info = m_service->nowPlaying();
    if (!p || !info)
        return;
    // Offset is relative and given in microseconds. At 10 s, an offset of -15000000 clamps the
    // target to 0.
    const double target = std::max(0.0, p->currentTime() + double(Offset) / 1e6);
    // A seek past the end moves on, as the media-player interface asks.
    if (info->duration > 0 && target > info->duration) {
        p->handleRemoteCommand(PlayerController::RemoteCommand::nextTrack);
        return;
    }
    p->handleRemoteCommand(PlayerController::RemoteCommand::changePlaybackPosition, target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    PlayerController *p = m_service->player();
    const auto &info = m_service->nowPlaying();
    // A request meant for another song, or outside this one, is ignored.
    if (!p || !info || TrackId.path() != MprisService::trackObjectPath(info->songId) || Position < 0)
        return;
    // For example, a Position of 90000000 is 90 s, which is refused when the song is 80 s long.
    const double seconds = double(Position) / 1e6;
    if (info->duration > 0 && seconds > info->duration)
        return;
    p->handleRemoteCommand(PlayerController::RemoteCommand::changePlaybackPosition, seconds);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri, const QDBusMessage &message)
{
    // Only the schemes the root interface lists; anything else is refused, as the interface
    // allows, rather than dropped without a word.
    const QUrl url(Uri);
    // The scheme is lower-cased before the check, so "Sorvane:" is accepted.
    if (!MprisRootAdaptor::uriSchemes().contains(url.scheme().toLower())) {
        // Marking the reply as delayed stops Qt from sending its own empty reply after this error.
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(
            message.createErrorReply(QDBusError::NotSupported, QStringLiteral("Only sorvane: links can be opened")));
        return;
    }
    if (m_service->onOpenUri)
        m_service->onOpenUri(Uri);
}

MprisPropertiesAdaptor::MprisPropertiesAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

namespace {
// The adaptors of the service by interface name; all of them for an empty name.
QList<const QObject *> adaptorsFor(const QObject *service, const QString &interface)
{
    // Keeps only the children that are adaptors declaring a D-Bus interface. The properties
    // adaptor is left out, so its own interface is never listed as having properties.
    QList<const QObject *> out;
    for (const QObject *child : service->children()) {
        const QMetaObject *mo = child->metaObject();
        const int info = mo->indexOfClassInfo("D-Bus Interface");
        if (!qobject_cast<const QDBusAbstractAdaptor *>(child) || child->inherits("sorvane::MprisPropertiesAdaptor") || info < 0)
            continue;
        if (interface.isEmpty() || interface == QLatin1String(mo->classInfo(info).value()))
            out.append(child);
    }
    return out;
}

// The adaptor's own property of that name (what it inherits is not on the bus).
std::optional<QMetaProperty> busProperty(const QObject *adaptor, const QString &name)
{
    const QMetaObject *mo = adaptor->metaObject();
    // A missing name returns -1, which is also below the offset, so it is refused in the same way.
    const int index = mo->indexOfProperty(name.toLatin1().constData());
    if (index < mo->propertyOffset())
        return std::nullopt;
    return mo->property(index);
}

void refuse(const QDBusMessage &message, QDBusError::ErrorType type, const QString &text)
{
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(type, text));
}
} // namespace

QDBusVariant MprisPropertiesAdaptor::Get(const QString &interface_name, const QString &property_name,
                                         const QDBusMessage &message)
{
    // With an empty interface name every adaptor is searched, and the first one with the property
    // wins.
    for (const QObject *adaptor : adaptorsFor(parent(), interface_name))
        if (const std::optional<QMetaProperty> property = busProperty(adaptor, property_name))
            return QDBusVariant(property->read(adaptor));
    // The value returned after a refusal is not sent, because the reply was marked as delayed.
    refuse(message, QDBusError::UnknownProperty, QStringLiteral("Property %1 was not found").arg(property_name));
    return {};
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString &interface_name, const QDBusMessage &message)
{
    const QList<const QObject *> adaptors = adaptorsFor(parent(), interface_name);
    if (adaptors.isEmpty()) {
        // An unknown interface is refused outright rather than answered with an empty map.
        refuse(message, QDBusError::UnknownInterface, QStringLiteral("Interface %1 was not found").arg(interface_name));
        return {};
    }
    QVariantMap out;
    for (const QObject *adaptor : adaptors) {
        const QMetaObject *mo = adaptor->metaObject();
        // Starts at propertyOffset so that inherited properties such as objectName are not
        // reported.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            out.insert(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(adaptor));
    }
    return out;
}

void MprisPropertiesAdaptor::Set(const QString &interface_name, const QString &property_name,
                                 const QDBusVariant &value, const QDBusMessage &message)
{
    // The lambda shadows the namespace's refuse, which is why the call inside it is qualified.
    auto refuse = [&](QDBusError::ErrorType type, const QString &text) { sorvane::refuse(message, type, text); };
    const QVariant v = value.variant();
    if (interface_name == kPlayerInterface && property_name == QLatin1String("Volume")) {
        // Only a value of type d is taken: an integer or a string is refused, not converted.
        if (v.metaType() != QMetaType::fromType<double>() || !std::isfinite(v.toDouble())) {
            refuse(QDBusError::InvalidArgs, QStringLiteral("Volume is a finite number (type d)"));
            return;
        }
        // The write goes through the adaptor's clamp and rounding. When the volume actually
        // changes, PlayerController::setVolume calls notifyVolumeChanged, which announces it.
        m_service->playerAdaptor()->setVolume(v.toDouble());
        return;
    }
    // What the library answers for the read-only and the unknown properties (a write names its
    // interface).
    const QList<const QObject *> adaptors = interface_name.isEmpty() ? QList<const QObject *>()
                                                                     : adaptorsFor(parent(), interface_name);
    // A property found on the named interface is reported as read-only. Anything else, including a
    // write with an empty interface name, is reported as not found.
    const bool known = std::any_of(adaptors.cbegin(), adaptors.cend(),
                                   [&](const QObject *adaptor) { return busProperty(adaptor, property_name).has_value(); });
    if (known)
        refuse(QDBusError::PropertyReadOnly, QStringLiteral("Property %1 is read-only").arg(property_name));
    else
        refuse(QDBusError::UnknownProperty,
               QStringLiteral("Property %1%2%3 was not found").arg(interface_name, interface_name.isEmpty() ? "" : ".", property_name));
}

} // namespace sorvane
