import QtQuick
import Sorvane.Design
import Sorvane.Library
import Sorvane.Browse

// A tab's navigation stack: its root screen, the pages pushed over it, and the page that
// shows each detail route.
NavigationStack {
    id: stack
    property QtObject appState: null
    property QtObject player: null

    // The one place that turns a detail route into its page. Routes are DetailRoute values or
    // { kind: "playlist", playlistId }, { kind: "artist", artist } and { kind: "album", album }.
    function detailRoute(route) {
        if (route && route.isValid !== undefined)
            return route
        switch (route ? route.kind : "") {
        case "playlist": return DetailRoutes.playlist(route.playlistId)
        case "artist": return DetailRoutes.artist(route.artist)
        case "album": return DetailRoutes.album(route.album)
        case "mix": return DetailRoutes.mix(route.mix)
        }
        return null
    }

    function detailPage(route) {
        return { component: detailView,
                 properties: { route: detailRoute(route), appState: stack.appState, player: stack.player } }
    }

    // Detail screens open further routes (an album's artist) through their navigator.
    function openRoute(route) {
        const r = detailRoute(route)
        if (r && r.isValid)
            pushRoute(r)
    }

    function pushRoute(route) {
        const page = detailPage(route)
        push(page.component, Object.assign({ navigator: stack }, page.properties))
    }

    function pushPage(component, properties) {
        push(component, Object.assign({ navigator: stack }, properties || {}))
    }

    Component {
        id: detailView
        DetailView {}
    }
}
