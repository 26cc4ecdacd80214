/*
 * Drives the home screen. Mixes and jump back in are rebuilt from the state whenever its genres or
 * recent plays change. Chart albums and because-you-liked songs come from two catalogue requests
 * on each load. appear() runs the first load only once, while refresh() and retry() may each run
 * overlapping loads, counted so that isRefreshing and isRetrying stay true until the last load of
 * their kind ends. A load ends only when both requests are back, and when nothing has been played
 * it first searches for fallback songs for jump back in.
 */
#include "HomeModel.h"

#include "BrowseRules.h"

#include "platform/clock/Clock.h"
#include "services/ITunesAPI.h"

#include <QLocale>

#include <memory>
#include <optional>

namespace sorvane {

HomeModel::HomeModel(QObject *parent)
    : BrowseScreenModel(parent),
      m_jumpShown(new RecordList<Song>(this)),
      m_mixes(new RecordList<Mix>(this)),
      m_newReleases(new RecordList<AlbumItem>(this)),
      m_becauseShown(new RecordList<Song>(this))
{
    // The greeting and date line read the clock on every call, so re-emitting clockChanged each
    // minute keeps them current.
    m_clock.setInterval(60 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &HomeModel::tick);
    m_clock.start();
    // This runs before any state is attached, so the mixes start from no genres and no recent
    // plays.
    updateMixes();
}

QString HomeModel::greeting() const { return BrowseRules::greeting(Clock::now().time().hour()); }
QString HomeModel::dateLine() const { return BrowseRules::dateLine(Clock::now().date(), QLocale()); }
QString HomeModel::avatarLetter() const { return BrowseRules::avatarLetter(m_state ? m_state->user().name : QString()); }
QString HomeModel::becauseSeed() const { return BrowseRules::becauseSeed(m_state ? m_state->selectedGenres() : QStringList()); }
QList<Mix> HomeModel::mixList() const { return m_mixes->items(); }
const QList<AlbumItem> &HomeModel::newReleaseList() const { return m_newReleases->items(); }

void HomeModel::stateAttached()
{
    if (m_state) {
        connect(m_state, &AppState::userChanged, this, &HomeModel::userChanged);
        connect(m_state, &AppState::selectedGenresChanged, this, &HomeModel::genresChanged);
        connect(m_state, &AppState::selectedGenresChanged, this, &HomeModel::updateMixes);
        connect(m_state, &AppState::recentlyPlayedChanged, this, &HomeModel::updateMixes);
        connect(m_state, &AppState::recentlyPlayedChanged, this, &HomeModel::updateJumpBackIn);
    }
    // These are emitted whether or not a state is attached, so bindings re-read the name and
    // genres from whatever state is attached now.
    emit userChanged();
    emit genresChanged();
    updateMixes();
    updateJumpBackIn();
}

void HomeModel::updateMixes()
{
    m_mixes->assign(BrowseRules::homeMixes(m_state ? m_state->selectedGenres() : QStringList(),
                                           m_state ? m_state->recentlyPlayed() : QList<Song>()));
}

void HomeModel::updateJumpBackIn()
{
    // With no recent plays the row falls back to the last successful fallback search, which is
    // empty until one succeeds. For example, 12 recent plays keep all 12 as the queue but show
    // only the first 8.
    const bool played = m_state && !m_state->recentlyPlayed().isEmpty();
    m_jumpAll = played ? m_state->recentlyPlayed() : m_fallback;
    m_jumpShown->assign(m_jumpAll.mid(0, kJumpBackInShown));
}

void HomeModel::appear()
{
    if (m_hasLoaded)
        return;
    m_hasLoaded = true;
    emit hasLoadedChanged();
    load(false, LoadKind::First);
}

void HomeModel::refresh()
{
    // This is a counter rather than a flag: two pulls in flight make it 2, and isRefreshingChanged
    // fires only on the step from 0 to 1 here and on the step from 1 to 0 in endLoad.
    ++m_refreshes;
    if (m_refreshes == 1)
        emit isRefreshingChanged();
    load(true, LoadKind::Refresh);
}

void HomeModel::retry()
{
    ++m_retries;
    if (m_retries == 1)
        emit isRetryingChanged();
    load(false, LoadKind::Retry);
}

void HomeModel::endLoad(LoadKind kind, bool failed)
{
    // The last load to finish decides loadFailed, so a late success clears an earlier failure.
    if (failed != m_loadFailed) {
        m_loadFailed = failed;
        emit loadFailedChanged();
    }
    // First loads change no counter, and refresh and retry loads each undo only their own
    // increment.
    if (kind == LoadKind::Refresh && --m_refreshes == 0)
        emit isRefreshingChanged();
    if (kind == LoadKind::Retry && --m_retries == 0)
        emit isRetryingChanged();
}

void HomeModel::load(bool shuffle, LoadKind kind)
{
    // Loads belong to the screen, not to its being on top: opening a mix while the first load
    // runs must not leave the home screen empty, as it never loads again by itself.
    struct Pending {
        std::optional<ITunesAPI::Fetched<QList<AlbumItem>>> albums;
        std::optional<ITunesAPI::Fetched<QList<Song>>> songs;
    };
    // Both completions share this object, and whichever arrives second finds both fields set and
    // goes on.
    auto pending = std::make_shared<Pending>();
    const auto finish = [this, pending, shuffle, kind] {
        if (!pending->albums || !pending->songs)
            return;
        // A list that could not be fetched keeps what an earlier load found: an outage is not
        // an empty chart.
        if (!pending->albums->failed)
            m_newReleases->assign(shuffle ? BrowseRules::shuffled(pending->albums->value) : pending->albums->value);
        if (!pending->songs->failed) {
            const QList<Song> songs = shuffle ? BrowseRules::shuffled(pending->songs->value) : pending->songs->value;
            m_becauseAll = songs;
            m_becauseShown->assign(songs.mid(0, kBecauseShown));
        }
        if (!m_becauseLoaded) {
            m_becauseLoaded = true;
            emit becauseLoadedChanged();
        }
        const bool failed = pending->albums->failed || pending->songs->failed;

        // With recent plays the fallback is not shown, so the load ends without the extra search.
        if (m_state && !m_state->recentlyPlayed().isEmpty()) {
            endLoad(kind, failed);
            return;
        }
        const QString term = BrowseRules::fallbackTerm(m_state ? m_state->selectedGenres() : QStringList());
        // The failure of the first two requests is carried into this callback, so endLoad still
        // reports it even when the fallback search succeeds.
        ITunesAPI::searchSongsFetched(term, kFallbackLimit, this,
                                      [this, kind, failed](ITunesAPI::Fetched<QList<Song>> found) {
                                          if (!found.failed) {
                                              m_fallback = std::move(found.value);
                                              updateJumpBackIn();
                                          }
                                          endLoad(kind, failed || found.failed);
                                      });
    };
    // Both requests start together, and their order of completion does not matter.
    ITunesAPI::topAlbumsFetched(kChartCount, this, [pending, finish](ITunesAPI::Fetched<QList<AlbumItem>> albums) {
        pending->albums = std::move(albums);
        finish();
    });
    ITunesAPI::searchSongsFetched(becauseSeed(), kBecauseLimit, this,
                                  [pending, finish](ITunesAPI::Fetched<QList<Song>> songs) {
                                      pending->songs = std::move(songs);
                                      finish();
                                  });
}

// A tap queues the whole list, not only the rows shown, starting at the tapped row.
void HomeModel::playJumpBackIn(int row) { playFrom(m_jumpAll, row); }
void HomeModel::playBecause(int row) { playFrom(m_becauseAll, row); }

} // namespace sorvane
