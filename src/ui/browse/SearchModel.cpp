/*
 * Drives the search screen. Each query change cancels the search in flight and restarts a
 * single-shot debounce. When it fires, runSearch asks the catalogue for songs, artists and albums
 * at once and applies all three together, but only if no newer query or retry has bumped the
 * serial meanwhile. Playlists are matched locally against the state's playlists on every query or
 * playlist change. content() and resultsState() derive which panel and which results view to show
 * from the query, the focus and those lists, while the recent-search actions pass straight to the
 * state.
 */
#include "SearchModel.h"

#include "BrowseRules.h"

#include "services/ITunesAPI.h"

#include <memory>
#include <optional>

namespace sorvane {

SearchModel::SearchModel(QObject *parent)
    : BrowseScreenModel(parent),
      m_songs(new RecordList<Song>(this)),
      m_shownSongs(new RecordList<Song>(this)),
      m_artists(new RecordList<ArtistItem>(this)),
      m_albums(new RecordList<AlbumItem>(this)),
      m_playlists(new RecordList<Playlist>(this))
{
    // Being single-shot, each keystroke restarts the wait, so only the query left standing
    // kDebounceMs after typing stops is searched.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &SearchModel::runSearch);
}

QStringList SearchModel::filters()
{
    return {QStringLiteral("All"), QStringLiteral("Songs"), QStringLiteral("Artists"), QStringLiteral("Albums"),
            QStringLiteral("Playlists")};
}

QString SearchModel::trimmedQuery() const { return BrowseRules::trimmedQuery(m_query); }

void SearchModel::stateAttached()
{
    if (m_state) {
        connect(m_state, &AppState::recentSearchesChanged, this, &SearchModel::viewChanged);
        connect(m_state, &AppState::playlistsChanged, this, &SearchModel::updatePlaylists);
    }
    updatePlaylists();
}

void SearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    queryDidChange();
}

void SearchModel::setIsFieldFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit viewChanged();
}

void SearchModel::selectFilter(const QString &label)
{
    if (label == m_filter)
        return;
    m_filter = label;
    updateShownSongs();
    emit viewChanged();
}

void SearchModel::cancelSearch()
{
    m_debounce.stop();
    // The old requests were given this owner. Deleting it and bumping the serial makes any late
    // completion fail apply's serial check, and deleting a null owner does nothing when no search
    // is running.
    delete m_searchOwner;
    m_searchOwner = nullptr;
    ++m_serial;
}

void SearchModel::queryDidChange()
{
    cancelSearch();
    const QString term = trimmedQuery();
    // A failure belongs to the old query, so neither an emptied query nor a new one shows it.
    m_failed = false;
    if (!term.isEmpty()) {
        // The results on screen stay until the new ones are applied.
        m_isSearching = true;
        m_pendingTerm = term;
        m_debounce.start();
    } else {
        // A query that trims to empty clears the catalogue lists at once, without any request.
        m_songs->assign({});
        m_artists->assign({});
        m_albums->assign({});
        updateShownSongs();
        m_isSearching = false;
    }
    // Local playlist matches follow every change of the query, without the debounce.
    updatePlaylists();
}

void SearchModel::runSearch()
{
    // Each run gets a fresh owner, which cancelSearch deletes.
    m_searchOwner = new QObject(this);
    // The serial is captured now so that apply can tell whether a newer query or a retry has come
    // since.
    const quint64 serial = m_serial;
    struct Pending {
        std::optional<ITunesAPI::Fetched<QList<Song>>> songs;
        std::optional<ITunesAPI::Fetched<QList<ArtistItem>>> artists;
        std::optional<ITunesAPI::Fetched<QList<AlbumItem>>> albums;
    };
    auto pending = std::make_shared<Pending>();
    // All three or nothing, and only for the newest query.
    const auto apply = [this, serial, pending] {
        if (!pending->songs || !pending->artists || !pending->albums || serial != m_serial)
            return;
        m_songs->assign(pending->songs->value);
        m_artists->assign(pending->artists->value);
        m_albums->assign(pending->albums->value);
        // Each list is assigned whether or not its request failed, and one failure among the three
        // marks the whole search as failed.
        m_failed = pending->songs->failed || pending->artists->failed || pending->albums->failed;
        updateShownSongs();
        m_isSearching = false;
        emit viewChanged();
    };
    const QString term = m_pendingTerm;
    ITunesAPI::searchSongsFetched(term, kSongLimit, m_searchOwner, [pending, apply](auto songs) {
        pending->songs = std::move(songs);
        apply();
    });
    ITunesAPI::searchArtistsFetched(term, kArtistLimit, m_searchOwner, [pending, apply](auto artists) {
        pending->artists = std::move(artists);
        apply();
    });
    ITunesAPI::searchAlbumsFetched(term, kAlbumLimit, m_searchOwner, [pending, apply](auto albums) {
        pending->albums = std::move(albums);
        apply();
    });
}

void SearchModel::retry()
{
    // Retry skips the debounce and runs at once, and it does nothing for an empty query.
    const QString term = trimmedQuery();
    if (term.isEmpty())
        return;
    cancelSearch();
    m_failed = false;
    m_isSearching = true;
    m_pendingTerm = term;
    // No query change announces the spinner here, so it is announced before the requests start.
    emit viewChanged();
    runSearch();
}

void SearchModel::updateShownSongs()
{
    // The Songs filter shows up to 20 songs and the other filters a preview of 5. For example, 12
    // found songs show all 12 under Songs but only 5 under All.
    const int limit = m_filter == QLatin1String("Songs") ? 20 : 5;
    m_shownSongs->assign(songList().mid(0, limit));
}

void SearchModel::updatePlaylists()
{
    const QString term = trimmedQuery();
    if (term.isEmpty() || !m_state)
        m_playlists->assign({});
    else
        m_playlists->assign(BrowseRules::matchingPlaylists(m_state->playlists(), term));
    emit viewChanged();
}

SearchModel::Content SearchModel::content() const
{
    // Any typed text shows results even while the field is unfocused, whereas recents need focus
    // and at least one saved search.
    if (!trimmedQuery().isEmpty())
        return Results;
    if (m_focused && m_state && !m_state->recentSearches().isEmpty())
        return Recents;
    return Browse;
}

SearchModel::ResultsState SearchModel::resultsState() const
{
    const bool catalogueEmpty = songList().isEmpty() && artistList().isEmpty() && albumList().isEmpty();
    // The checks run in order. Failed shows only once no search is running, and Spinner only while
    // nothing is on screen yet, so old results stay visible during a new search. NoResults also
    // requires that no playlist matched. For example, a running search with old songs still shown
    // gives Sections.
    if (m_failed && !m_isSearching)
        return Failed;
    if (m_isSearching && catalogueEmpty)
        return Spinner;
    if (!m_isSearching && catalogueEmpty && playlistList().isEmpty())
        return NoResults;
    return Sections;
}

bool SearchModel::showSongs() const
{
    // Under All every non-empty section shows, while any other filter shows only its own section.
    return (m_filter == QLatin1String("All") || m_filter == QLatin1String("Songs")) && !songList().isEmpty();
}

bool SearchModel::showArtists() const
{
    return (m_filter == QLatin1String("All") || m_filter == QLatin1String("Artists")) && !artistList().isEmpty();
}

bool SearchModel::showAlbums() const
{
    return (m_filter == QLatin1String("All") || m_filter == QLatin1String("Albums")) && !albumList().isEmpty();
}

bool SearchModel::showPlaylists() const
{
    return (m_filter == QLatin1String("All") || m_filter == QLatin1String("Playlists")) && !playlistList().isEmpty();
}

QString SearchModel::noResultsText() const
{
    return QStringLiteral("No results for \"") + trimmedQuery() + QStringLiteral("\"");
}

QVariantList SearchModel::browseGenres()
{
    QVariantList out;
    for (const auto &genre : BrowseRules::browseGenres())
        out.append(QVariantMap{{QStringLiteral("name"), genre.name},
                               {QStringLiteral("tile"), genre.tile},
                               {QStringLiteral("glyph"), genre.glyph}});
    return out;
}

void SearchModel::submitSearch()
{
    if (m_state)
        m_state->addRecentSearch(trimmedQuery());
}

void SearchModel::playResult(int row)
{
    // Rows index the full song list rather than the shown preview, and the whole list becomes the
    // queue.
    const QList<Song> songs = songList();
    if (row < 0 || row >= songs.size())
        return;
    if (m_state)
        m_state->addRecentSearch(trimmedQuery());
    playFrom(songs, row);
}

void SearchModel::selectGenre(const QString &name)
{
    // setQuery starts the debounced search just as typing would, and the genre is then saved as a
    // recent search.
    setQuery(name);
    if (m_state)
        m_state->addRecentSearch(name);
}

void SearchModel::useRecentSearch(const QString &term) { setQuery(term); }

void SearchModel::removeRecentSearch(const QString &term)
{
    if (m_state)
        m_state->removeRecentSearch(term);
}

void SearchModel::clearRecentSearches()
{
    if (m_state)
        m_state->setRecentSearches({});
}

} // namespace sorvane
