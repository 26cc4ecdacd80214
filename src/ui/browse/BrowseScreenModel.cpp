/*
 * Keeps the guarded state and player a browse screen was handed and routes its track-row actions
 * to them; each action does nothing while its target is unset.
 */
#include "BrowseScreenModel.h"

#include "BrowseRules.h"

namespace sorvane {

BrowseScreenModel::BrowseScreenModel(QObject *parent) : QObject(parent) {}

void BrowseScreenModel::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    // Cuts all the old state's links to this model before subclasses reconnect in stateAttached.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    stateAttached();
    emit appStateChanged();
}

void BrowseScreenModel::setPlayer(PlayerController *player)
{
    if (m_player == player)
        return;
    m_player = player;
    emit playerChanged();
}

void BrowseScreenModel::toggleLike(const Song &song)
{
    if (m_state)
        BrowseRules::toggleLikeAction(*m_state, song);
}

void BrowseScreenModel::addToQueue(const Song &song)
{
    if (m_player)
        m_player->addToQueue(song);
}

bool BrowseScreenModel::isLiked(const Song &song) const { return m_state && m_state->isLiked(song); }

void BrowseScreenModel::playFrom(const QList<Song> &songs, int row)
{
    // Negative or too-large rows return early.
    if (!m_player || row < 0 || row >= songs.size())
        return;
    m_player->play(songs.at(row), songs, true);
}

} // namespace sorvane
