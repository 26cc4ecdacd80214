import QtQuick
import QtQuick.Controls.Basic
import Sorvane.Design
import Sorvane.Browse

// A tab's navigation stack: its root screen at the bottom and one DetailView for every route
// pushed on it. Screens reach it as their `navigator`: openRoute(route) and back().
StackView {
    id: stack
    property QtObject appState: null
    property QtObject player: null

    function openRoute(route) {
        if (route && route.isValid)
            stack.push(detailView, { route: route })
    }
    function back() {
        if (stack.depth > 1)
            stack.pop()
    }

    background: Rectangle { color: SorvanePalette.background }

    // Escape or Alt+Left from a pushed screen goes back; the pushed screen takes the keyboard.
    Keys.onPressed: (event) => { event.accepted = stackFocus.handleKey(event) }
    StackFocus { id: stackFocus; stack: stack }

    Component {
        id: detailView
        DetailView {
            appState: stack.appState
            player: stack.player
            navigator: stack
        }
    }
}
