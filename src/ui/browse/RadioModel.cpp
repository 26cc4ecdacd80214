#include "RadioModel.h"

#include "BrowseRules.h"

#include "services/ITunesAPI.h"

namespace sorvane {

namespace {
// Station requests across every radio screen (a screen is made anew on each visit): only the
// newest may start playback.
quint64 g_stationRequests = 0;
} // namespace

void RadioModel::stateAttached()
{
    if (m_state)
        connect(m_state, &AppState::selectedGenresChanged, this, &RadioModel::stationsChanged);
    emit stationsChanged();
}

QStringList RadioModel::stationNames() const
{
    return BrowseRules::radioStations(m_state ? m_state->selectedGenres() : QStringList());
}

QVariantList RadioModel::stations() const
{
    const auto &palette = BrowseRules::radioStationPalette();
    const QStringList names = stationNames();
    QVariantList out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto &colors = palette.at(i % palette.size());
        out.append(QVariantMap{{QStringLiteral("name"), names.at(i)},
                               {QStringLiteral("background"), colors.background},
                               {QStringLiteral("accent"), colors.accent}});
    }
    return out;
}

void RadioModel::setLoadingStation(const QString &genre, bool busy)
{
    if (genre == m_loading && busy == m_busy)
        return;
    m_loading = genre;
    m_busy = busy;
    emit loadingStationChanged();
}

void RadioModel::setFailedStation(const QString &genre)
{
    if (genre == m_failed)
        return;
    m_failed = genre;
    emit failedStationChanged();
}

void RadioModel::playStation(const QString &genre)
{
    if (m_busy || !m_player)
        return;
    setFailedStation(QString());
    setLoadingStation(genre, true);
    // The player owns the search: it outlives the screen, and playback is what the tap asked for,
    // unless the listener has asked for something else since (a newer station, a song elsewhere).
    const quint64 request = ++g_stationRequests;
    const quint64 playsBefore = m_player->listenerPlays();
    QPointer<RadioModel> self(this);
    QPointer<PlayerController> player(m_player);
    ITunesAPI::searchSongsFetched(genre, kSearchLimit, m_player,
                                  [self, player, request, genre, playsBefore](ITunesAPI::Fetched<QList<Song>> songs) {
                                      if (self) {
                                          self->setLoadingStation(QString(), false);
                                          // Nothing plays; an empty answer stays silent, an
                                          // outage is said.
                                          if (songs.failed)
                                              self->setFailedStation(genre);
                                      }
                                      if (player && request == g_stationRequests && player->listenerPlays() == playsBefore)
                                          BrowseRules::startStation(*player, songs.value);
                                  });
}

} // namespace sorvane
