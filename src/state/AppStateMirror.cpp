// AppState: the backend mirror of the profile and the library, and the pull after sign-in.

#include "state/AppState.h"

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"
#include "state/CloudMirror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>

namespace sorvane {

void AppState::installCloudMirror()
{
    m_cloud = new CloudMirror(&backend(), this);
    setMirror([this](const CloudSnapshot &snapshot) { m_cloud->request(snapshot, m_applyingRows); });

    const QString key = QString::fromLatin1(kUnsyncedKey);
    if (const auto bytes = SettingsStore::shared().bytesValue(key)) {
        const auto doc = json::parse(*bytes);
        QStringList emails;
        if (doc && doc->isArray()) {
            for (const QJsonValue &v : doc->array())
                if (v.isString())
                    emails.append(v.toString());
        } else {
            log::write(QStringLiteral("[AppState] Unreadable %1; using its default").arg(key));
        }
        m_cloud->setUnsynced(emails);
    }
    connect(m_cloud, &CloudMirror::unsyncedChanged, this, [this, key] {
        const QStringList emails = m_cloud->unsynced();
        if (emails.isEmpty()) {
            m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
            return;
        }
        const QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(emails)).toJson(QJsonDocument::Compact);
        m_writer->write(key, [key, bytes](SettingsStore &s) { s.setBytes(key, bytes); });
    });
}

void AppState::setBackend(FirebaseService *backend)
{
    m_backend = backend;
    m_cloud->setBackend(&this->backend());
}

FirebaseService &AppState::backend() const { return m_backend ? *m_backend : FirebaseService::shared(); }

void AppState::pullFromCloud(const AccountRef &account)
{
    if (!account)
        return;
    const quint64 generation = m_signInGeneration;
    const QString email = account->email;
    if (m_cloud->isUnsynced(email)) {
        // Changes the backend never confirmed: the device's copy is the newer one.
        if (backend().hasAccessToken())
            log::write(QStringLiteral("[AppState] Local changes not yet on the backend win over its copy"));
        m_cloud->unmute();
        syncToCloud();
        return;
    }
    m_cloud->mute();
    backend().fetchUserRow(email, this, [this, generation, account, email](const std::optional<UserRow> &row) {
        if (!isCurrentSignIn(generation))
            return;
        if (row)
            applyUserRow(*account, *row, true);
        backend().fetchLibraryRow(email, this, [this, generation, email](const std::optional<LibraryRow> &library) {
            if (!isCurrentSignIn(generation))
                return;
            if (library)
                applyLibraryRow(email, *library);
            // One push for everything the pull changed (and anything the listener did meanwhile).
            if (m_cloud->unmute())
                syncToCloud();
        });
    });
}

void AppState::retryCloudRead() {}

void AppState::setCloudUnread(bool profile, bool library)
{
    if (profile == m_profileUnread && library == m_libraryUnread)
        return;
    m_profileUnread = profile;
    m_libraryUnread = library;
    emit cloudReadChanged();
}

void AppState::applyUserRow(Account &account, const UserRow &row, bool publishProfile)
{
    const QScopedValueRollback<bool> applying(m_applyingRows, true);
    account.name = row.name;
    account.username = row.username;
    account.bio = row.bio;
    account.avatarURL = row.avatarURL;
    if (m_accounts)
        m_accounts->save(); // a failure keeps the values in memory; the store logs it
    if (publishProfile)
        setUser(account.profile());
    setListeningStreak(row.streak);
    setLastListenedDate(row.lastListened);
}

// A column that was missing or unreadable is absent: the local list stays.
void AppState::applyLibraryRow(const QString &email, const LibraryRow &row)
{
    // What other listeners changed on this device is replaced now; their rows must not
    // receive this listener's library at their next sign-in.
    m_cloud->forgetUnsyncedOtherThan(email);
    const QScopedValueRollback<bool> applying(m_applyingRows, true);
    if (row.recentlyPlayed)
        setRecentlyPlayed(*row.recentlyPlayed);
    if (row.playlists)
        setPlaylists(*row.playlists);
    if (row.savedAlbums)
        setSavedAlbums(*row.savedAlbums);
    if (row.followedArtists)
        setFollowedArtists(*row.followedArtists);
}

} // namespace sorvane
