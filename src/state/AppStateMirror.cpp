// AppState: the backend mirror of the profile and the library, and the pull after sign-in.

#include "state/AppState.h"

#include "services/BackendRows.h"
#include "services/FirebaseService.h"
#include "state/CloudMirror.h"

namespace sorvane {

void AppState::installCloudMirror()
{
    m_cloud = new CloudMirror(&backend(), this);
    setMirror([this](const CloudSnapshot &snapshot) { m_cloud->request(snapshot); });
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
    m_cloud->mute();
    backend().fetchUserRow(email, this, [this, generation, account, email](const std::optional<UserRow> &row) {
        if (!isCurrentSignIn(generation))
            return;
        if (row)
            applyUserRow(*account, *row, true);
        backend().fetchLibraryRow(email, this, [this, generation](const std::optional<LibraryRow> &library) {
            if (!isCurrentSignIn(generation))
                return;
            if (library)
                applyLibraryRow(*library);
            // One push for everything the pull changed (and anything the listener did meanwhile).
            if (m_cloud->unmute())
                syncToCloud();
        });
    });
}

void AppState::applyUserRow(Account &account, const UserRow &row, bool publishProfile)
{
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
void AppState::applyLibraryRow(const LibraryRow &row)
{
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
