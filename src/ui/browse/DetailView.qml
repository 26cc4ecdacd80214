import QtQuick
import QtQuick.Controls.Basic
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

    StackView.onActivating: appear()
    StackView.onDeactivating: disappear()
    Component.onCompleted: if (standalone) appear()

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: {
            switch (root.route ? root.route.kindName : "") {
            case "album": return albumScreen
            case "artist": return artistScreen
            case "playlist": return playlistScreen
            case "mix": return mixScreen
            }
            return null
        }
    }

    Component {
        id: albumScreen
        AlbumDetail {
            album: root.route.album
            appState: root.appState
            player: root.player
            navigator: root.navigator
        }
    }
    Component {
        id: artistScreen
        ArtistDetail {
            artist: root.route.artist
            appState: root.appState
            player: root.player
            navigator: root.navigator
        }
    }
    Component {
        id: playlistScreen
        PlaylistDetail {
            playlistId: root.route.playlistId
            appState: root.appState
            player: root.player
            navigator: root.navigator
        }
    }
    Component {
        id: mixScreen
        MixDetail {
            mix: root.route.mix
            appState: root.appState
            player: root.player
            navigator: root.navigator
        }
    }
}
