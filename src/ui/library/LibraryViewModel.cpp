#include "LibraryViewModel.h"

#include "LibraryRules.h"

#include "platform/settings/SettingsStore.h"
#include "playback/PlayerController.h"
#include "services/ITunesAPI.h"

namespace sorvane {

LibraryViewModel::LibraryViewModel(QObject *parent)
    : QObject(parent)
    , m_isGrid(SettingsStore::shared().boolValue(QString::fromLatin1(kGridKey)).value_or(true))
    , m_filter(LibraryRules::filters().first())
    , m_sort(LibraryRules::kRecentlyAdded)
    , m_playlists(new RecordList<Playlist>(this))
    , m_artists(new RecordList<ArtistItem>(this))
    , m_albums(new RecordList<AlbumItem>(this))
{
}

LibraryViewModel::~LibraryViewModel()
{
    // The screen is gone, so nobody is told about its state any more.
    const QSignalBlocker quiet(this);
    cancelSeeding();
}

void LibraryViewModel::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    cancelSeeding();
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &AppState::playlistsChanged, this, &LibraryViewModel::resortPlaylists);
        connect(m_state, &AppState::followedArtistsChanged, this, &LibraryViewModel::resortArtists);
        connect(m_state, &AppState::savedAlbumsChanged, this, &LibraryViewModel::resortAlbums);
        // A seeding under way would store its finds over a library that could not be read.
        connect(m_state, &AppState::cloudReadChanged, this, [this] {
            if (m_state->isLibraryUnread())
                cancelSeeding();
        });
    }
    resortPlaylists();
    resortArtists();
    resortAlbums();
    emit appStateChanged();
}

void LibraryViewModel::setIsGrid(bool grid)
{
    SettingsStore::shared().setBool(QString::fromLatin1(kGridKey), grid);
    if (m_isGrid == grid)
        return;
    m_isGrid = grid;
    emit isGridChanged();
}

void LibraryViewModel::setFilter(const QString &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
}

void LibraryViewModel::setSort(const QString &sort)
{
    if (m_sort == sort)
        return;
    m_sort = sort;
    resortPlaylists();
    resortArtists();
    resortAlbums();
    emit sortChanged();
}

QStringList LibraryViewModel::filters() const { return LibraryRules::filters(); }

QStringList LibraryViewModel::sortOrders() const { return LibraryRules::sortOrders(); }

void LibraryViewModel::resortPlaylists()
{
    m_playlists->assign(m_state ? LibraryRules::sortedPlaylists(m_state->playlists(), m_sort) : QList<Playlist>());
}

void LibraryViewModel::resortArtists()
{
    m_artists->assign(m_state ? LibraryRules::sortedArtists(m_state->followedArtists(), m_sort) : QList<ArtistItem>());
}

void LibraryViewModel::resortAlbums()
{
    m_albums->assign(m_state ? LibraryRules::sortedAlbums(m_state->savedAlbums(), m_sort) : QList<AlbumItem>());
}

void LibraryViewModel::confirmNewPlaylist(const QString &typedName)
{
    const QString name = LibraryRules::trimmedPlaylistName(typedName);
    if (!name.isEmpty() && m_state)
        m_state->createPlaylist(name);
}

void LibraryViewModel::playDownloaded(QObject *player, int row) const
{
    auto *controller = qobject_cast<PlayerController *>(player);
    if (!controller || !m_state)
        return;
    const QList<Song> songs = m_state->downloadedSongs();
    if (row < 0 || row >= songs.size())
        return;
    controller->play(songs.at(row), songs, true);
}

void LibraryViewModel::setSeeding(bool seeding)
{
    if (m_seeding == seeding)
        return;
    m_seeding = seeding;
    emit isSeedingChanged();
}

void LibraryViewModel::setSeedFailed(bool failed)
{
    if (m_seedFailed == failed)
        return;
    m_seedFailed = failed;
    emit seedFailedChanged();
}

void LibraryViewModel::seedLibrary()
{
    // While the backend's library could not be read, the empty lists are this device's, not
    // the listener's: nothing is seeded, and no outage of an earlier seeding is shown.
    if (!m_state || m_state->isLibraryUnread() || !m_state->savedAlbums().isEmpty()
        || !m_state->followedArtists().isEmpty()) {
        setSeedFailed(false);
        return;
    }
    if (m_seeding)
        return;
    setSeedFailed(false);
    setSeeding(true);
    m_seed = Seed{LibraryRules::seedGenres(m_state->selectedGenres()), 0, {}, {}};
    m_seedRequests = new QObject(this);
    runSeedStep();
}

void LibraryViewModel::runSeedStep()
{
    if (m_seed.step >= 2 * m_seed.genres.size()) {
        const Seed done = std::exchange(m_seed, Seed());
        applySeed(LibraryRules::uniqueSeedAlbums(done.albums), LibraryRules::uniqueSeedArtists(done.artists));
        return;
    }
    const QString genre = m_seed.genres.at(m_seed.step / 2);
    const bool albums = m_seed.step % 2 == 0;
    ++m_seed.step;
    // Answers are taken only by the seeding that asked (a cancelled one has let go of them); an
    // outage ends the seeding, a list found is added to its part (`into`) and the next step runs.
    const QObject *run = m_seedRequests;
    auto take = [this, run](auto into) {
        return [this, run, into](auto found) {
            if (run != m_seedRequests)
                return;
            if (found.failed)
                return failSeeding();
            m_seed.*into += found.value;
            runSeedStep();
        };
    };
    if (albums)
        ITunesAPI::searchAlbumsFetched(genre, LibraryRules::kSeedLimit, run, take(&Seed::albums));
    else
        ITunesAPI::searchArtistsFetched(genre, LibraryRules::kSeedLimit, run, take(&Seed::artists));
}

void LibraryViewModel::failSeeding()
{
    // An outage is not an empty catalogue: like a cancelled seeding it stores nothing (a part
    // would never be completed, the library being no longer empty), and the screen says so.
    m_seed = Seed();
    if (m_seedRequests)
        m_seedRequests->deleteLater();
    m_seedRequests = nullptr;
    setSeedFailed(true);
    setSeeding(false);
}

void LibraryViewModel::cancelSeeding()
{
    if (!m_seeding)
        return;
    // Half a seeding would fill the lists with one genre and, being non-empty, never seed
    // again: a cancelled run stores nothing, so the next showing starts afresh.
    m_seed = Seed();
    if (m_seedRequests)
        m_seedRequests->deleteLater();
    m_seedRequests = nullptr;
    setSeeding(false);
}

void LibraryViewModel::applySeed(const QList<AlbumItem> &albums, const QList<ArtistItem> &artists)
{
    if (m_state) {
        // Checked again: the listener may have saved or followed something meanwhile.
        if (m_state->savedAlbums().isEmpty())
            m_state->setSavedAlbums(albums);
        if (m_state->followedArtists().isEmpty())
            m_state->setFollowedArtists(artists);
    }
    // The run's owner goes later: this may be running inside one of its answers.
    if (m_seedRequests)
        m_seedRequests->deleteLater();
    m_seedRequests = nullptr;
    setSeeding(false);
}

} // namespace sorvane
