import QtQuick
import Sorvane.Design
import Sorvane.Browse

// The destination of every pushed route: the album, artist, playlist or mix screen in its
// initial state, on the page colour. The screen loads whenever it becomes the top of its stack
// and stops loading when something covers it. Outside a stack, set `standalone`.
Rectangle {
    id: root
    property var route
    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    property bool standalone: false
    readonly property Item screen: loader.item

    function appear() { if (screen) screen.appear() }
    function disappear() { if (screen) screen.disappear() }

    color: SorvanePalette.background

    Component.onCompleted: {
        completed = true
        load()
        if (standalone)
            appear()
    }
    onRouteChanged: if (completed) load()

    // The screen is made from its file when first needed, so a tab's stack compiles only the
    // kinds of page it opens.
    property bool completed: false
    function load() {
        const files = { album: "AlbumDetail.qml", artist: "ArtistDetail.qml",
                        playlist: "PlaylistDetail.qml", mix: "MixDetail.qml" }
        const kind = root.route ? root.route.kindName : ""
        if (!files[kind]) {
            loader.source = ""
            return
        }
        const properties = { appState: root.appState, player: root.player, navigator: root.navigator }
        switch (kind) {
        case "album": properties.album = root.route.album; break
        case "artist": properties.artist = root.route.artist; break
        case "playlist": properties.playlistId = root.route.playlistId; break
        case "mix": properties.mix = root.route.mix; break
        }
        loader.setSource(Qt.resolvedUrl(files[kind]), properties)
    }

    Loader {
        id: loader
        anchors.fill: parent
    }
}
