/*
 * Lets QML hand a PlayerController to the hidden player host, which is then given that player's
 * bridge. Replacing or clearing the player replaces or clears the bridge.
 */
#include "PlayerHostItem.h"

#include "playback/PlayerController.h"

namespace sorvane {

PlayerHostItem::PlayerHostItem(QQuickItem *parent) : HiddenPlayerHost(parent) {}

QObject *PlayerHostItem::playerObject() const
{
    return m_player.data();
}

void PlayerHostItem::setPlayer(QObject *player)
{
    auto *p = qobject_cast<PlayerController *>(player);
    if (p == m_player)
        return;
    m_player = p;
    setBridge(p ? p->bridge() : nullptr);
    emit playerChanged();
}

} // namespace sorvane
