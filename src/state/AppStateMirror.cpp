// AppState: the backend mirror of the profile and the library, and the pull after sign-in.

#include "state/AppState.h"

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"
#include "state/CloudMerge.h"
#include "state/CloudMirror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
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

CloudSnapshot AppState::cloudSnapshot() const
{
    CloudSnapshot snapshot;
    snapshot.profile = m_user;
    snapshot.listeningStreak = m_streak;
    snapshot.lastListenedDate = m_lastListened;
    snapshot.recentlyPlayed = recentlyPlayed();
    snapshot.playlists = m_playlistList;
    snapshot.savedAlbums = savedAlbums();
    snapshot.followedArtists = followedArtists();
    return snapshot;
}

void AppState::pullFromCloud(const AccountRef &account)
{
    if (!account)
        return;
    m_cloud->mute();
    readCloudRows(account, m_signInGeneration);
}

void AppState::retryCloudRead()
{
    const AccountRef account = currentAccount();
    if (!account || !isCloudWindowOf(account->email))
        return;
    // Without the listener's session (after a restart) nothing can be read: the next
    // backend sign-in reads.
    if (!m_cloud->sessionBelongsTo(account->email))
        return;
    m_cloud->mute();
    readCloudRows(account, m_signInGeneration);
}

// Reads what this sign-in has not read yet, or not whole, users row first.
void AppState::readCloudRows(const AccountRef &account, quint64 generation)
{
    const QString email = account->email;
    RowsRead before = m_cloud->rowsRead(email);
    if (isCloudWindowOf(email)) {
        before.users = before.users && !m_window->users;
        before.libraries = before.libraries && !m_window->libraries;
    }
    // Only reads under the listener's own session say anything: without it the backend
    // shows no row to anybody.
    const bool counts = m_cloud->sessionBelongsTo(email);
    auto readLibrary = [this, generation, account, email, counts, before](std::optional<RowRead<UserRow>> users) {
        if (before.libraries) {
            takeCloudRows(account, generation, counts, users, std::nullopt);
            return;
        }
        backend().fetchLibraryRow(email, this, [=, this](const RowRead<LibraryRow> &library) {
            if (isCurrentSignIn(generation))
                takeCloudRows(account, generation, counts, users, library);
        });
    };
    if (before.users) {
        readLibrary(std::nullopt);
        return;
    }
    backend().fetchUserRow(email, this, [this, generation, readLibrary](const RowRead<UserRow> &users) {
        if (isCurrentSignIn(generation))
            readLibrary(users);
    });
}

// Applies what was read, with the device's owed changes on top, and decides what may be
// written and what must be read again. `users` or `library` absent: read before.
void AppState::takeCloudRows(const AccountRef &account, quint64 generation, bool counts,
                             const std::optional<RowRead<UserRow>> &users,
                             const std::optional<RowRead<LibraryRow>> &library)
{
    const QString email = account->email;
    // Another listener's owed read is moot once this listener's rows are on the device.
    if (m_window && !isCloudWindowOf(email))
        setCloudWindow(std::nullopt);
    const CloudSnapshot device = cloudSnapshot();
    const bool windowIsHis = isCloudWindowOf(email);
    // The changes on top: those since the reads began to fail; or, for a listener whose
    // changes were never confirmed, all of them; or none.
    std::optional<CloudSnapshot> base = device;
    if (windowIsHis)
        base = m_window->base;
    else if (m_cloud->isUnsynced(email))
        base = std::nullopt;

    RowsRead read = m_cloud->rowsRead(email);
    bool owesUsers = windowIsHis && m_window->users;
    bool owesLibraries = windowIsHis && m_window->libraries;
    bool newlyRead = false;
    // A row read with columns this version cannot take is written without them and read
    // again, as a row that could not be read is: another version's column stays the
    // backend's, and an answer garbled on its way is not taken for the row.
    if (counts && users) {
        owesUsers = users->failed() || !users->row.unreadable.isEmpty();
        if (!users->failed()) {
            if (users->found())
                applyUserRow(*account, cloudmerge::mergeUsers(base, device, users->row), true);
            read.users = true;
            read.usersUnreadable = users->row.unreadable;
            newlyRead = true;
        }
    }
    if (counts && library) {
        owesLibraries = library->failed() || !library->row.unreadable.isEmpty();
        if (!library->failed()) {
            if (library->found())
                applyLibraryRow(email, cloudmerge::mergeLibrary(base, device, library->row));
            read.libraries = true;
            read.librariesUnreadable = library->row.unreadable;
            read.foreign = library->row.foreign;
            newlyRead = true;
        }
    }
    if (counts)
        m_cloud->setRowsRead(email, read);

    if (counts && !owesUsers && !owesLibraries) {
        setCloudWindow(std::nullopt);
        m_cloud->readDone();
    } else if (counts) {
        // Stored again only when what is owed changed: the base stays that of the first failure.
        if (!windowIsHis || m_window->users != owesUsers || m_window->libraries != owesLibraries) {
            CloudWindow window = windowIsHis ? *m_window : CloudWindow{email, true, true, device};
            window.users = owesUsers;
            window.libraries = owesLibraries;
            setCloudWindow(window);
        }
        const QPointer<AppState> self(this);
        m_cloud->planRead([self, account, generation] {
            if (self && self->isCurrentSignIn(generation) && self->isLoggedIn()) {
                self->m_cloud->mute();
                self->readCloudRows(account, generation);
            }
        });
    }
    // Without the listener's session nothing was read and nothing can be written: an owed
    // read (windowIsHis) waits for the next backend sign-in.
    // One push for everything the read changed, for what the listener did meanwhile, and
    // for owed changes to a row that is now known.
    if (m_cloud->unmute() || (newlyRead && m_cloud->isUnsynced(email)))
        syncToCloud();
}

void AppState::setCloudWindow(std::optional<CloudWindow> window)
{
    const QString key = QString::fromLatin1(kCloudReadKey);
    if (!window) {
        if (m_window)
            m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
        m_window.reset();
    } else {
        // Encoding a large library's base takes a while: it is done on the writer's lane.
        m_writer->write(key, [key, w = *window](SettingsStore &s) {
            const QJsonObject stored{
                {"email", w.email},
                {"users", w.users},
                {"libraries", w.libraries},
                {"baseUsers", CloudMirror::usersRowOf(w.base)},
                {"baseLibraries", CloudMirror::librariesRowOf(w.base)},
            };
            s.setBytes(key, QJsonDocument(stored).toJson(QJsonDocument::Compact));
        });
        m_window = std::move(window);
    }
    refreshCloudUnread();
}

std::pair<bool, bool> AppState::cloudUnreadNow() const
{
    const bool mine = m_loggedIn && isCloudWindowOf(m_user.email);
    return {mine && m_window->users, mine && m_window->libraries};
}

void AppState::refreshCloudUnread()
{
    const auto [profile, library] = cloudUnreadNow();
    setCloudUnread(profile, library);
}

// At start: a restored listener whose rows could not be read still has them owed.
void AppState::loadCloudWindow()
{
    const QString key = QString::fromLatin1(kCloudReadKey);
    const auto bytes = SettingsStore::shared().bytesValue(key);
    if (!bytes)
        return;
    const auto doc = json::parse(*bytes);
    const QJsonObject o = doc && doc->isObject() ? doc->object() : QJsonObject();
    if (!o.value("email").isString() || !o.value("baseUsers").isObject() || !o.value("baseLibraries").isObject()) {
        log::write(QStringLiteral("[AppState] Unreadable %1; using its default").arg(key));
        return;
    }
    CloudWindow window;
    window.email = o.value("email").toString();
    window.users = o.value("users").toBool(true);
    window.libraries = o.value("libraries").toBool(true);
    const UserRow users = UserRow::fromRow(o.value("baseUsers").toObject());
    const LibraryRow lists = LibraryRow::fromRow(o.value("baseLibraries").toObject());
    window.base.profile = {users.name, window.email, users.username, users.bio, users.avatarURL};
    window.base.listeningStreak = users.streak;
    window.base.lastListenedDate = users.lastListened;
    window.base.recentlyPlayed = lists.recentlyPlayed.value_or(QList<Song>());
    window.base.playlists = lists.playlists.value_or(QList<Playlist>());
    window.base.savedAlbums = lists.savedAlbums.value_or(QList<AlbumItem>());
    window.base.followedArtists = lists.followedArtists.value_or(QList<ArtistItem>());
    m_window = std::move(window);
    refreshCloudUnread();
}

bool AppState::assignCloudUnread(bool profile, bool library)
{
    if (profile == m_profileUnread && library == m_libraryUnread)
        return false;
    m_profileUnread = profile;
    m_libraryUnread = library;
    return true;
}

void AppState::setCloudUnread(bool profile, bool library)
{
    const bool setupBefore = needsProfileSetup();
    if (!assignCloudUnread(profile, library))
        return;
    emit cloudReadChanged();
    if (needsProfileSetup() != setupBefore)
        emit needsProfileSetupChanged();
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
