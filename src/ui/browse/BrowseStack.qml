import QtQuick
import Sorvane.Design
import Sorvane.Browse

// A tab's navigation stack: its root screen at the bottom and one DetailView for every route
// pushed on it, made from its file when pushed (start-up compiles none of them). Screens
// reach it as their `navigator`: openRoute(route) and back().
NavigationStack {
    id: stack
    property QtObject appState: null
    property QtObject player: null

    function openRoute(route) {
        if (route && route.isValid)
            stack.push(Qt.resolvedUrl("DetailView.qml"),
                       { route: route, appState: stack.appState, player: stack.player, navigator: stack })
    }
}
