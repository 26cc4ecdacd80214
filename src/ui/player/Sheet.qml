import QtQuick
import Sorvane.Design

// A sheet sliding up over its parent: full height (a small gap shows the screen behind) or the
// medium detent (half the height). Its content exists only while the sheet is shown, so closing
// discards the content's state and whatever it still waits for. The content may have a
// closeRequested() signal; a tap on the dimmed screen behind or a drag down on the top strip
// also closes the sheet. Closing only asks: `closed()` tells the owner to clear the flag that
// `open` is bound to. The sheet is named by its content's `title`, if it has one.
Item {
    id: root
    property bool open: false
    property bool medium: false
    property Component content
    readonly property string title: loader.item && loader.item.title !== undefined ? loader.item.title : ""
    // Where the keyboard goes when the sheet closes, if not back to what had it before.
    property Item returnTo: null
    readonly property Item contentItem: loader.item
    readonly property real panelHeight: medium ? Math.round(height * 0.5) : height - topGap
    readonly property real topGap: 10
    // Open at full height and still: what lies beneath is covered.
    readonly property bool covering: open && !medium && Math.abs(panel.y - (height - panelHeight)) < 0.5
    property real dragY: 0

    signal closed()

    function close() {
        if (open)
            closed()
    }

    anchors.fill: parent
    // From opening until the panel has slid out of sight again. A closed panel also moves when
    // the screen's height changes (at start-up too): that neither shows it nor makes content.
    property bool presented: false
    onOpenChanged: {
        if (open)
            presented = true
        else if (panel.y >= height)   // closed before the panel moved: no slide will end it
            presented = false
    }
    visible: presented
    z: 100

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: root.open ? 0.4 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.quick } }
        MouseArea {
            anchors.fill: parent
            enabled: root.open
            onClicked: root.close()
            // Tapping the dimmed screen is a pointer shortcut; Escape and the grabber close too.
            Accessible.ignored: true
        }
    }

    Item {
        id: panel
        width: parent.width
        height: root.panelHeight
        y: (root.open ? root.height - height : root.height) + Math.max(root.dragY, 0)
        onYChanged: if (!root.open && y >= root.height) root.presented = false
        clip: true

        Accessible.role: Accessible.Dialog
        Keys.onEscapePressed: root.close()
        KeyboardHandoff {
            id: handoff
            active: root.open
            returnTo: root.returnTo
            covering: root.covering
            frame: root
            name: root.title
        }

        Behavior on y {
            enabled: root.dragY === 0
            NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }

        // Swallows taps that would otherwise reach the dimmed screen.
        MouseArea { anchors.fill: parent; Accessible.ignored: true }

        SmoothRect {
            anchors.fill: parent
            anchors.bottomMargin: -12
            color: SorvanePalette.card
            radius: 12
        }

        Loader {
            id: loader
            anchors.fill: parent
            active: root.presented
            sourceComponent: root.content
        }

        Connections {
            target: loader.item
            ignoreUnknownSignals: true
            function onCloseRequested() { root.close() }
        }

        // The middle of the top edge, where the grabber sits, takes a downward drag to close, as
        // on a phone; the corners stay free for the content's own buttons.
        MouseArea {
            id: grab
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: 120
            height: 18
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: root.close()
            property real startY: 0
            onPressed: (mouse) => startY = mapToItem(root, mouse.x, mouse.y).y
            onPositionChanged: (mouse) => root.dragY = mapToItem(root, mouse.x, mouse.y).y - startY
            onReleased: {
                const far = root.dragY > panel.height * 0.25
                root.dragY = 0
                if (far)
                    root.close()
            }
            onCanceled: root.dragY = 0
        }
    }
}
