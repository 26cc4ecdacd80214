#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace sorvane {

class PlayerController;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// What the desktop is told about the song now playing.
struct NowPlayingInfo {
    QString songId;
    QString title;
    QString artist;
    QString album;
    double duration = 0;   // seconds
    double elapsed = 0;    // seconds, at the moment of the refresh
    double rate = 0;       // 1 while playing, else 0
    QUrl artwork;          // file:// address of the saved artwork; empty until it has arrived

    bool operator==(const NowPlayingInfo &) const = default;
};

// The player's face on the session bus: an MPRIS media player whose status and metadata follow
// the now-playing information, and whose commands reach the PlayerController. Without a session
// bus (or with an empty service name) it still keeps the information, it just is not published.
class MprisService final : public QObject {
    Q_OBJECT
public:
    static QString defaultServiceName() { return QStringLiteral("org.mpris.MediaPlayer2.sorvane"); }
    static QString objectPath() { return QStringLiteral("/org/mpris/MediaPlayer2"); }

    MprisService(PlayerController *player, const QString &serviceName, QObject *parent = nullptr);
    ~MprisService() override;

    // Shows and activates the app's window; set by the app once it has one.
    std::function<void()> onRaise;
    // Ends the app; without it, Quit ends the event loop.
    std::function<void()> onQuit;
    // Opens a song link (sorvane://...) as the command line does; set by the app.
    std::function<void(const QString &)> onOpenUri;

    bool isPublished() const { return m_published; }
    QString serviceName() const { return m_serviceName; }
    PlayerController *player() const { return m_player; }
    MprisPlayerAdaptor *playerAdaptor() const { return m_playerAdaptor; }

    const std::optional<NowPlayingInfo> &nowPlaying() const { return m_info; }
    // Replaces the information; none removes it.
    void setNowPlaying(std::optional<NowPlayingInfo> info);
    // Adds artwork to the information held now, when there is any.
    void setArtwork(const QUrl &fileUrl);
    // The position jumped (a seek or a restart), not by playing on.
    void notifySeeked(double seconds);
    void notifyVolumeChanged();

    // MPRIS values derived from the information.
    QVariantMap metadata() const;
    QString playbackStatus() const;
    double volume() const;
    qlonglong position() const;

    // An object path that names the song and nothing else: letters and digits stay, every other
    // byte of the id is written as _XX, so different ids never share a path.
    static QString trackObjectPath(const QString &songId);

private:
    void publishChanges();
    // The metadata's content in comparable form.
    QStringList metadataKey() const;

    QPointer<PlayerController> m_player;
    QString m_serviceName;
    bool m_published = false;
    std::optional<NowPlayingInfo> m_info;
    MprisRootAdaptor *m_root = nullptr;
    MprisPlayerAdaptor *m_playerAdaptor = nullptr;
    // What the bus was last told, so only changed properties are announced.
    QStringList m_sentMetadataKey;
    QString m_sentStatus;
    double m_sentVolume = -1;
};

} // namespace sorvane
