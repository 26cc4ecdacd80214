#pragma once

#include "playback/PlayerController.h"

#include <QObject>
#include <QPointer>

namespace sorvane {

// The `player` property of the player screens' models: takes the player QML gives (anything
// else counts as none), lets go of the one held before (its connections to `model` go) and
// wires the new one with `wire`. False when it is the player already held: nothing changed.
template <typename Wire>
bool bindPlayer(QObject *model, QPointer<PlayerController> &held, QObject *given, Wire wire)
{
    auto *player = qobject_cast<PlayerController *>(given);
    if (player == held)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, model, nullptr);
    held = player;
    if (player)
        wire(player);
    return true;
}

} // namespace sorvane
