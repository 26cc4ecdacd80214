import QtQuick
import Sorvane.App
import Sorvane.Design

// The full-screen cover that presents the now-playing screen: it slides up over everything
// while open and is dropped once closed, so each opening starts the screen afresh.
Item {
    id: root
    property bool open: false
    signal dismissed()

    readonly property Item content: loader.item
    readonly property bool shown: loader.active
    // Open, still and drawn: nothing beneath shows.
    readonly property bool covering: root.open && !slide.running && loader.status === Loader.Ready

    visible: loader.active
    z: 10

    KeyboardHandoff { id: handoff; active: root.open; target: loader }

    Loader {
        id: loader
        width: root.width
        height: root.height
        active: root.open || slide.running
        Keys.onEscapePressed: root.dismissed()
        // Tab stays on the cover's controls; what it covers is out of reach until it closes.
        Keys.onTabPressed: handoff.step(true)
        Keys.onBacktabPressed: handoff.step(false)
        // How far up the cover is, 0 to 1. The slide animates this rather than y, so when the
        // window's height changes (at start-up too) a closed cover stays out of sight at once,
        // with no slide that would show it and make the screen for nothing.
        property real raised: root.open ? 1 : 0
        y: (1 - raised) * root.height
        Behavior on raised {
            NumberAnimation {
                id: slide
                duration: Motion.defaultDuration
                easing.type: Easing.Bezier
                easing.bezierCurve: Motion.easeInOut
            }
        }
        // Made from its file when it opens, so start-up does not compile the player's screens.
        onActiveChanged: if (active && !item)
            setSource(Qt.resolvedUrl("../Player/NowPlayingView.qml"), { player: PlayerController, appState: AppState })
    }
    Connections {
        target: loader.item
        function onCloseRequested() { root.dismissed() }
    }
}
