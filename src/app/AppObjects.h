#pragma once

#include "playback/PlayerController.h"
#include "state/AppState.h"

#include <QObject>
#include <QtQml/qqml.h>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

// The objects that live for the whole run, as every screen reaches them: the QML singletons
// `AppState` and `PlayerController` (module Sorvane.App) stand for the instances installed
// here by the entry (or by a test) before any QML is loaded. The installer keeps ownership.
namespace AppObjects {
void install(AppState *state, PlayerController *player);
AppState *appState();
PlayerController *player();
} // namespace AppObjects

struct AppStateSingleton {
    Q_GADGET
    QML_FOREIGN(sorvane::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON
public:
    static AppState *create(QQmlEngine *, QJSEngine *);
};

struct PlayerControllerSingleton {
    Q_GADGET
    QML_FOREIGN(sorvane::PlayerController)
    QML_NAMED_ELEMENT(PlayerController)
    QML_SINGLETON
public:
    static PlayerController *create(QQmlEngine *, QJSEngine *);
};

} // namespace sorvane
