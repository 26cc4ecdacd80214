/*
 * Holds the settings screen's six preferences, each read from the shared SettingsStore at
 * construction, or its default while the key is absent. Every setter writes the store before
 * comparing, so the stored value is refreshed even when the model already held it. Change signals
 * fire only for a real change. The releases switch also drives NotificationManager. Theme choice,
 * log out and page colour pass straight to ThemeManager, AccountCalls and Palette.
 */
#include "SettingsViewModel.h"

#include "AccountCalls.h"
#include "Palette.h"
#include "Theme.h"

#include "platform/haptics/Haptics.h"
#include "platform/settings/SettingsStore.h"
#include "services/NotificationManager.h"
#include "state/AppState.h"

namespace sorvane {
namespace {

QString key(const char *k) { return QString::fromLatin1(k); }

// On a fresh store this gives the fallback: for example, notifyPlaylists reads false and wifiOnly
// reads true.
bool storedBool(const char *k, bool fallback) { return SettingsStore::shared().boolValue(key(k)).value_or(fallback); }

// Stores the value and tells whether it differs from what the model held.
bool assignBool(bool &field, bool value, const char *k)
{
    // The value is written before the comparison, so setting the value already held still reaches
    // the store.
    SettingsStore::shared().setBool(key(k), value);
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

SettingsViewModel::SettingsViewModel(QObject *parent)
    : QObject(parent)
    , m_audioQuality(SettingsStore::shared().stringValue(key(kAudioQualityKey)).value_or(QStringLiteral("Normal")))
    , m_wifiOnly(storedBool(kWifiOnlyKey, true))
    , m_gapless(storedBool(kGaplessKey, true))
    , m_notifyReleases(storedBool(kNotifyReleasesKey, true))
    , m_notifyPlaylists(storedBool(kNotifyPlaylistsKey, false))
    , m_notifyFriends(storedBool(kNotifyFriendsKey, false))
{
}

QStringList SettingsViewModel::audioQualities() const
{
    return {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")};
}

void SettingsViewModel::setAudioQuality(const QString &quality)
{
    // As with the switches, the store is written even when nothing changed.
    SettingsStore::shared().setString(key(kAudioQualityKey), quality);
    if (m_audioQuality == quality)
        return;
    m_audioQuality = quality;
    emit audioQualityChanged();
}

void SettingsViewModel::setWifiOnly(bool on)
{
    if (assignBool(m_wifiOnly, on, kWifiOnlyKey))
        emit wifiOnlyChanged();
}

void SettingsViewModel::setGapless(bool on)
{
    if (assignBool(m_gapless, on, kGaplessKey))
        emit gaplessChanged();
}

void SettingsViewModel::setNotifyReleases(bool on)
{
    if (!assignBool(m_notifyReleases, on, kNotifyReleasesKey))
        return;
    emit notifyReleasesChanged();
    // This runs only on a real change, so setting the same value again neither removes nor
    // reschedules the reminder.
    releasesToggleChanged(on);
}

void SettingsViewModel::setNotifyPlaylists(bool on)
{
    if (assignBool(m_notifyPlaylists, on, kNotifyPlaylistsKey))
        emit notifyPlaylistsChanged();
}

void SettingsViewModel::setNotifyFriends(bool on)
{
    if (assignBool(m_notifyFriends, on, kNotifyFriendsKey))
        emit notifyFriendsChanged();
}

void SettingsViewModel::releasesToggleChanged(bool on)
{
    NotificationManager &manager = NotificationManager::shared();
    if (!on) {
        // Only the pending request with the releases id is removed; other reminders stay.
        manager.center().removePendingRequests({QString::fromLatin1(NotificationManager::kReleasesId)});
        return;
    }
    // Bound to the manager, not to the screen: leaving the screen does not stop it. The answer
    // comes later; a switch turned off in the meantime wins.
    manager.isAuthorized(&manager, [](bool authorized) {
        // The stored switch is read again instead of the captured `on`. If the switch was turned
        // off before the answer came, the store holds false and nothing is scheduled.
        if (authorized && storedBool(kNotifyReleasesKey, true))
            NotificationManager::shared().scheduleReleasesReminder();
    });
}

void SettingsViewModel::selectTheme(int theme) const
{
    const auto value = SorvaneTheme::fromInt(theme);
    // An integer that is no theme returns before the haptic plays.
    if (!value)
        return;
    Haptics::selection();
    ThemeManager::shared().setCurrent(*value);
}

void SettingsViewModel::logOut(QObject *appState) const
{
    // Anything that is not an AppState, null included, is ignored.
    if (auto *state = qobject_cast<AppState *>(appState))
        AccountCalls::logOut(*state);
}

QColor SettingsViewModel::pageColor(int theme)
{
    // An unknown theme number gets the Dark theme's background.
    return Palette::colorsFor(SorvaneTheme::fromInt(theme).value_or(SorvaneTheme::Dark)).background;
}

} // namespace sorvane
