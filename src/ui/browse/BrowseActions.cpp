/*
 * Each QML entry point hands its work to BrowseRules, first turning the QML songs value into a
 * song list, and does nothing when the player or state it receives is null.
 */
#include "BrowseActions.h"

#include "BrowseRules.h"

#include "playback/PlayerController.h"
#include "state/AppState.h"

namespace sorvane {

void BrowseActions::playAll(PlayerController *player, const QVariant &songs)
{
    if (player)
        BrowseRules::playAll(*player, BrowseRules::songsFrom(songs));
}

void BrowseActions::shuffle(PlayerController *player, const QVariant &songs)
{
    if (player)
        BrowseRules::shuffle(*player, BrowseRules::songsFrom(songs));
}

void BrowseActions::toggleLikeAction(AppState *state, const Song &song)
{
    if (state)
        BrowseRules::toggleLikeAction(*state, song);
}

} // namespace sorvane
