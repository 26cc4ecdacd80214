/*
 * Keeps the two run-long objects in guarded pointers filled by install and hands them to the QML
 * singleton factories. Each factory stops the process with a fatal message if QML asks before
 * install, and marks the object as C++-owned.
 */
#include "AppObjects.h"

#include <QJSEngine>
#include <QPointer>

namespace sorvane {
namespace {
// A QPointer reads as null once its object is destroyed, so a late create sees a missing object
// rather than a dangling one.
QPointer<AppState> g_state;
QPointer<PlayerController> g_player;

template <typename T>
T *handOut(T *object, const char *name)
{
    if (!object)
        qFatal("%s is used from QML before the app made it", name);
    // The engine must never delete what the entry owns.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace

void AppObjects::install(AppState *state, PlayerController *player)
{
    g_state = state;
    g_player = player;
}

AppState *AppObjects::appState()
{
    return g_state;
}

PlayerController *AppObjects::player()
{
    return g_player;
}

AppState *AppStateSingleton::create(QQmlEngine *, QJSEngine *)
{
    return handOut(AppObjects::appState(), "AppState");
}

PlayerController *PlayerControllerSingleton::create(QQmlEngine *, QJSEngine *)
{
    return handOut(AppObjects::player(), "PlayerController");
}

} // namespace sorvane
