#pragma once

#include "model/Records.h"
#include "playback/PlayerController.h"
#include "state/AppState.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The shared actions of the detail screens for QML: the play-all and shuffle buttons of the
// action row, and the like action of track rows (the now-playing menu uses it too). `songs` may
// be a song list model, a list of songs or an array of songs.
class BrowseActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static void playAll(sorvane::PlayerController *player, const QVariant &songs);
    Q_INVOKABLE static void shuffle(sorvane::PlayerController *player, const QVariant &songs);
    Q_INVOKABLE static void toggleLikeAction(sorvane::AppState *state, const sorvane::Song &song);
};

} // namespace sorvane
