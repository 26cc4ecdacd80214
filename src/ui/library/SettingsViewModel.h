#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The settings screen's six stored preferences, the theme choice and the releases reminder.
// Each preference reads its key (or its default when absent) and stores every assignment at
// once. Only "New releases" acts on anything: turning it off removes the weekly reminder,
// turning it on schedules it when notifications are allowed.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString audioQuality READ audioQuality WRITE setAudioQuality NOTIFY audioQualityChanged)
    Q_PROPERTY(bool wifiOnly READ wifiOnly WRITE setWifiOnly NOTIFY wifiOnlyChanged)
    Q_PROPERTY(bool gapless READ gapless WRITE setGapless NOTIFY gaplessChanged)
    Q_PROPERTY(bool notifyReleases READ notifyReleases WRITE setNotifyReleases NOTIFY notifyReleasesChanged)
    Q_PROPERTY(bool notifyPlaylists READ notifyPlaylists WRITE setNotifyPlaylists NOTIFY notifyPlaylistsChanged)
    Q_PROPERTY(bool notifyFriends READ notifyFriends WRITE setNotifyFriends NOTIFY notifyFriendsChanged)
    Q_PROPERTY(QStringList audioQualities READ audioQualities CONSTANT)

public:
    static constexpr auto kAudioQualityKey = "sorvane.audioQuality";
    static constexpr auto kWifiOnlyKey = "sorvane.wifiOnly";
    static constexpr auto kGaplessKey = "sorvane.gapless";
    static constexpr auto kNotifyReleasesKey = "sorvane.notifyReleases";
    static constexpr auto kNotifyPlaylistsKey = "sorvane.notifyPlaylists";
    static constexpr auto kNotifyFriendsKey = "sorvane.notifyFriends";

    explicit SettingsViewModel(QObject *parent = nullptr);

    // The stored value, or the default while the key is absent. A stored audio quality
    // that is none of the three choices is kept as it is.
    QString audioQuality() const { return m_audioQuality; }
    bool wifiOnly() const { return m_wifiOnly; }
    bool gapless() const { return m_gapless; }
    bool notifyReleases() const { return m_notifyReleases; }
    bool notifyPlaylists() const { return m_notifyPlaylists; }
    bool notifyFriends() const { return m_notifyFriends; }
    QStringList audioQualities() const;

    void setAudioQuality(const QString &quality);
    void setWifiOnly(bool on);
    void setGapless(bool on);
    void setNotifyReleases(bool on);
    void setNotifyPlaylists(bool on);
    void setNotifyFriends(bool on);

    // A swatch tap: the selection haptic, then the theme (stored again even when current).
    Q_INVOKABLE void selectTheme(int theme) const;
    // "Log out" in the confirmation alert.
    Q_INVOKABLE void logOut(QObject *appState) const;
    // The page colour a theme draws with, whichever theme is current.
    Q_INVOKABLE static QColor pageColor(int theme);

    // The releases switch changed: off removes the pending reminder at once; on schedules it
    // once notifications are known to be allowed, unless the switch was turned off meanwhile.
    static void releasesToggleChanged(bool on);

signals:
    void audioQualityChanged();
    void wifiOnlyChanged();
    void gaplessChanged();
    void notifyReleasesChanged();
    void notifyPlaylistsChanged();
    void notifyFriendsChanged();

private:
    QString m_audioQuality;
    bool m_wifiOnly;
    bool m_gapless;
    bool m_notifyReleases;
    bool m_notifyPlaylists;
    bool m_notifyFriends;
};

} // namespace sorvane
