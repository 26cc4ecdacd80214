/*
 * Screen models for album, artist, mix and playlist details. The first three share
 * DetailLoadModel: appear() starts a load tied to a fresh owner object, disappear() drops it, and
 * each load ends in finishLoading, which records failure and clears the spinner. A failed fetch
 * leaves previously loaded lists in place. The playlist model fetches nothing; it mirrors the
 * stored playlist from the app state and refreshes whenever the state's playlists change.
 */
#include "DetailModels.h"

#include "BrowseRules.h"

#include "ShareSheet.h"
#include "VerifiedArtists.h"

#include "services/ITunesAPI.h"
#include "services/Links.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace sorvane {

// ---- DetailLoadModel ----

void DetailLoadModel::appear()
{
    // The owner is a child of this model and is handed to the fetch, so each load gets its own
    // owner; deleting the previous one first means repeated appear() calls never leave two alive.
    delete m_loadOwner;
    m_loadOwner = new QObject(this);
    startLoad(m_loadOwner);
}

void DetailLoadModel::disappear()
{
    // The loading flag is left untouched; only the owner of this showing's requests goes.
    delete m_loadOwner;
    m_loadOwner = nullptr;
}

void DetailLoadModel::retry()
{
    // The spinner stands in for the failure while the load runs again.
    if (m_loadFailed) {
        m_loadFailed = false;
        emit loadFailedChanged();
    }
    // appear() itself never sets the flag, so only a retry brings the spinner back.
    setLoading(true);
    appear();
}

void DetailLoadModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void DetailLoadModel::finishLoading(bool failed)
{
    // The failure flag changes before loading ends, so listeners of isLoadingChanged already see
    // this load's outcome.
    if (m_loadFailed != failed) {
        m_loadFailed = failed;
        emit loadFailedChanged();
    }
    setLoading(false);
}

// ---- AlbumDetailModel ----

AlbumDetailModel::AlbumDetailModel(QObject *parent)
    : DetailLoadModel(parent), m_tracks(new RecordList<Song>(this))
{
}

void AlbumDetailModel::setAlbum(const AlbumItem &album)
{
    if (m_album == album)
        return;
    // Whether it is saved depends on which album is shown, so both signals fire.
    m_album = album;
    emit albumChanged();
    emit isSavedChanged();
}

QString AlbumDetailModel::subtitle() const { return BrowseRules::albumSubtitle(m_album); }
QString AlbumDetailModel::artworkKey() const { return BrowseRules::albumKey(m_album.id); }
QString AlbumDetailModel::summary() const { return BrowseRules::albumSummary(trackList()); }
bool AlbumDetailModel::isSaved() const { return canSave() && m_state && m_state->isAlbumSaved(m_album); }

void AlbumDetailModel::stateAttached()
{
    // Follows later saves and unsaves; the emit below covers the change of state itself, including
    // to none.
    if (m_state)
        connect(m_state, &AppState::savedAlbumsChanged, this, &AlbumDetailModel::isSavedChanged);
    emit isSavedChanged();
}

void AlbumDetailModel::startLoad(const QObject *owner)
{
    ITunesAPI::albumTracksFetched(m_album.id, owner, [this](ITunesAPI::Fetched<QList<Song>> songs) {
        // On failure the previous tracks stay and only the failure flag is set.
        if (!songs.failed) {
            m_tracks->assign(std::move(songs.value));
            emit tracksChanged();
        }
        // Runs for success and failure alike, so the spinner stops whenever an answer comes.
        finishLoading(songs.failed);
    });
}

void AlbumDetailModel::playAt(int row) { playFrom(trackList(), row); }

void AlbumDetailModel::toggleSave()
{
    // Does nothing when canSave() says no or no state is attached.
    if (m_state && canSave())
        m_state->toggleSaveAlbum(m_album);
}

void AlbumDetailModel::share()
{
    ShareSheet::shared().share(shareURL(albumSharePath(m_album.id)), m_album.title,
                               m_album.title + QStringLiteral(" — ") + m_album.artist + QStringLiteral(" on Sorvane"));
}

// ---- ArtistDetailModel ----

ArtistDetailModel::ArtistDetailModel(QObject *parent)
    : DetailLoadModel(parent),
      m_popular(new RecordList<Song>(this)),
      m_popularShown(new RecordList<Song>(this)),
      m_albums(new RecordList<AlbumItem>(this))
{
}

void ArtistDetailModel::setArtist(const ArtistItem &artist)
{
    if (m_artist == artist)
        return;
    m_artist = artist;
    emit artistChanged();
    // Following depends on the artist's id, so its signal fires with the artist change.
    emit isFollowingChanged();
}

QString ArtistDetailModel::artistKey() const { return BrowseRules::artistKey(m_artist.id); }
QString ArtistDetailModel::initialsText() const { return initials(m_artist.name); }
bool ArtistDetailModel::isVerified() const { return isVerifiedArtist(m_artist.name); }
QString ArtistDetailModel::genreLine() const { return BrowseRules::artistGenreLine(m_artist); }

QUrl ArtistDetailModel::portraitURL() const
{
    // Only the first song counts: later songs' artwork is not a portrait of this artist.
    const QList<Song> &songs = popularList();
    return songs.isEmpty() ? QUrl() : songs.first().artworkURL.value_or(QUrl());
}

bool ArtistDetailModel::isFollowing() const { return m_state && m_state->isFollowing(m_artist.id); }

void ArtistDetailModel::stateAttached()
{
    // Follows later follow changes; the emit below covers the switch of state itself.
    if (m_state)
        connect(m_state, &AppState::followedArtistsChanged, this, &ArtistDetailModel::isFollowingChanged);
    emit isFollowingChanged();
}

void ArtistDetailModel::setPopular(const QList<Song> &songs)
{
    m_popular->assign(songs);
    // mid() copes with short lists: three songs give three shown rows, while the full list stays
    // in m_popular.
    m_popularShown->assign(songs.mid(0, kShownSongs));
    emit popularChanged();
}

void ArtistDetailModel::startLoad(const QObject *owner)
{
    // Both requests run at once; the songs are written as soon as they come, the albums only
    // after them, and the load ends with the albums. A list that could not be fetched keeps
    // what an earlier showing found.
    struct Pending {
        std::optional<bool> songsFailed;
        std::optional<ITunesAPI::Fetched<QList<AlbumItem>>> albums;
    };
    // Shared by both callbacks so whichever answers second sees the other's result; each callback
    // keeps it alive while it holds a copy.
    auto pending = std::make_shared<Pending>();
    const auto finishAlbums = [this, pending] {
        // Waits for both answers: when the albums come first they are held here until the songs
        // arrive, then written.
        if (!pending->songsFailed || !pending->albums)
            return;
        if (!pending->albums->failed) {
            m_albums->assign(pending->albums->value);
            emit albumsChanged();
        }
        // Either request failing marks the whole load failed, though whatever succeeded has
        // already been written.
        finishLoading(*pending->songsFailed || pending->albums->failed);
    };
    ITunesAPI::artistTopSongsFetched(m_artist.id, 10, owner,
                                     [this, pending, finishAlbums](ITunesAPI::Fetched<QList<Song>> songs) {
                                         if (!songs.failed)
                                             setPopular(songs.value);
                                         // Recorded even on failure, so finishing the albums is
                                         // never held up by a failed songs request.
                                         pending->songsFailed = songs.failed;
                                         finishAlbums();
                                     });
    ITunesAPI::artistAlbumsFetched(m_artist.id, m_artist.name, 50, owner,
                                   [pending, finishAlbums](ITunesAPI::Fetched<QList<AlbumItem>> albums) {
                                       // Stored whole, failure flag included, for finishAlbums to
                                       // act on.
                                       pending->albums = std::move(albums);
                                       finishAlbums();
                                   });
}

// With no popular songs this does nothing, through playFrom's bounds check.
void ArtistDetailModel::playTop() { playFrom(popularList(), 0); }
void ArtistDetailModel::playAt(int row) { playFrom(popularList(), row); }

void ArtistDetailModel::toggleFollow()
{
    if (m_state)
        m_state->toggleFollow(m_artist);
}

// ---- MixDetailModel ----

MixDetailModel::MixDetailModel(QObject *parent) : DetailLoadModel(parent), m_tracks(new RecordList<Song>(this)) {}

void MixDetailModel::setMix(const Mix &mix)
{
    if (m_mix == mix)
        return;
    m_mix = mix;
    emit mixChanged();
    // The subtitle and artwork key derive from the mix, so the view is told to refresh.
    emit viewChanged();
}

// Before any tracks arrive the count is zero and the mix's own subtitle shows.
QString MixDetailModel::subtitle() const { return BrowseRules::mixSubtitle(m_mix, trackList().size()); }
QString MixDetailModel::artworkKey() const { return BrowseRules::mixKey(m_mix); }

QUrl MixDetailModel::heroArtworkURL() const
{
    const QList<Song> &songs = trackList();
    return songs.isEmpty() ? QUrl() : songs.first().artworkURL.value_or(QUrl());
}

void MixDetailModel::startLoad(const QObject *owner)
{
    ITunesAPI::searchSongsFetched(m_mix.searchTerm, kSearchLimit, owner, [this](ITunesAPI::Fetched<QList<Song>> songs) {
        if (!songs.failed) {
            m_tracks->assign(std::move(songs.value));
            // viewChanged rather than a tracks signal, because the subtitle and hero artwork both
            // read the track list.
            emit viewChanged();
        }
        finishLoading(songs.failed);
    });
}

void MixDetailModel::playAt(int row) { playFrom(trackList(), row); }

void MixDetailModel::share()
{
    ShareSheet::shared().share(shareURL(mixSharePath(m_mix.title)), m_mix.title,
                               m_mix.title + QStringLiteral(" — a mix on Sorvane"));
}

// ---- PlaylistDetailModel ----

PlaylistDetailModel::PlaylistDetailModel(QObject *parent)
    : BrowseScreenModel(parent), m_songs(new RecordList<Song>(this))
{
}

QString PlaylistDetailModel::playlistId() const
{
    // Upper case without braces, matching BrowseRules::playlistKey; a null id reads as an empty
    // string.
    return m_id.isNull() ? QString() : m_id.toString(QUuid::WithoutBraces).toUpper();
}

// Text QUuid cannot parse becomes the null id, which matches no stored playlist.
void PlaylistDetailModel::setPlaylistId(const QString &id) { setPlaylistUuid(QUuid::fromString(id)); }

void PlaylistDetailModel::setPlaylistUuid(const QUuid &id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit playlistIdChanged();
    // The lookup runs at once, so the new id's playlist shows without waiting for a state change.
    refresh();
}

void PlaylistDetailModel::stateAttached()
{
    if (m_state)
        connect(m_state, &AppState::playlistsChanged, this, &PlaylistDetailModel::refresh);
    // Refreshes even with no state, which turns the view into the placeholder.
    refresh();
}

void PlaylistDetailModel::refresh()
{
    const QList<Playlist> none;
    // No state counts as no playlists, so the lookup returns the placeholder.
    const QList<Playlist> &all = m_state ? m_state->playlists() : none;
    const Playlist found = BrowseRules::lookUpPlaylist(all, m_id);
    // Checked apart from the lookup because the placeholder carries the asked-for id and cannot be
    // told from a real match by id.
    const bool exists = !m_id.isNull() && std::any_of(all.cbegin(), all.cend(), [this](const Playlist &p) {
        return p.id == m_id;
    });
    // Example: when the shown playlist is deleted, found becomes the placeholder and exists turns
    // false, so the signal fires; a refresh that finds the same playlist emits nothing.
    const bool changed = !(found == m_playlist) || exists != m_exists;
    m_playlist = found;
    m_exists = exists;
    // Songs are reassigned on every refresh, whether or not the playlist changed.
    m_songs->assign(m_playlist.songs);
    if (changed)
        emit playlistChanged();
}

QString PlaylistDetailModel::artworkKey() const { return BrowseRules::playlistKey(m_playlist.id); }

QUrl PlaylistDetailModel::heroArtworkURL() const
{
    return m_playlist.songs.isEmpty() ? QUrl() : m_playlist.songs.first().artworkURL.value_or(QUrl());
}

void PlaylistDetailModel::playAt(int row) { playFrom(m_playlist.songs, row); }

void PlaylistDetailModel::rename(const QString &name)
{
    // Guarded by m_exists so a missing playlist's placeholder is never written into the state.
    if (m_state && m_exists)
        m_state->renamePlaylist(m_id, name);
}

void PlaylistDetailModel::addSong(const Song &song)
{
    // Same guard as rename: songs go only into a playlist the state holds.
    if (m_state && m_exists)
        m_state->addSong(song, m_id);
}

void PlaylistDetailModel::share()
{
    // A missing playlist's link would lead nowhere.
    if (!m_exists)
        return;
    ShareSheet::shared().share(shareURL(playlistSharePath(m_playlist.id)), m_playlist.name,
                               m_playlist.name + QStringLiteral(" — a playlist on Sorvane"));
}

} // namespace sorvane
