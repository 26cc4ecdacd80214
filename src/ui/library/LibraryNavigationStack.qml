import QtQuick
import QtQuick.Controls.Basic
import Sorvane.Design
import Sorvane.Library

// A tab's navigation stack: its root screen, the pages pushed over it, and the page that
// shows each detail route.
StackView {
    id: stack
    property QtObject appState: null
    property QtObject player: null

    // The one place that turns a detail route into its page. Routes are
    // { kind: "playlist", playlistId }, { kind: "artist", artist } and { kind: "album", album }.
    function detailPage(route) {
        return { component: detailPlaceholder,
                 properties: { route: route, appState: stack.appState, player: stack.player } }
    }

    function pushRoute(route) {
        const page = detailPage(route)
        push(page.component, Object.assign({ navigator: stack }, page.properties))
    }

    function pushPage(component, properties) {
        push(component, Object.assign({ navigator: stack }, properties || {}))
    }

    function back() {
        if (depth > 1)
            pop()
    }

    background: Rectangle { color: SorvanePalette.background }

    Component {
        id: detailPlaceholder
        DetailPlaceholder {}
    }
}
