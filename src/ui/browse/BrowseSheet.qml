import QtQuick
import QtQuick.Templates as T
import Sorvane.Design

// A sheet over the whole window: it slides up from the bottom over a dimmed app and closes by
// pulling its top strip down (or by its content asking to close). It is drawn in the window's
// overlay, above the mini player and the tab bar, which would otherwise cover its last rows
// and take its taps. The content is made when the sheet opens and dropped when it has closed.
// The sheet is named by its content's `title`, if it has one.
Item {
    id: root
    // The page that opened it: the sheet shows only while that page does.
    property Item host: null
    property bool open: false
    property Component content: null
    readonly property Item contentItem: loader.item
    readonly property real topGap: 40
    readonly property string title: loader.item && loader.item.title !== undefined ? loader.item.title : ""
    // Open and still at the top: the page beneath it is hidden.
    readonly property bool covering: open && !grab.active && Math.abs(panel.y - topGap) < 0.5

    // From opening until the closing slide has ended.
    property bool presented: false

    signal dismissed()

    // Drawn in the window's popup layer; one made before it had a window moves there once it has.
    readonly property Item popupLayer: T.Overlay.overlay
    onPopupLayerChanged: if (popupLayer) parent = popupLayer
    Component.onCompleted: if (popupLayer) parent = popupLayer
    anchors.fill: parent
    // What the sheet hides while covering is not the host going away.
    visible: presented && (host === null || host.visible || handoff.covering)
    z: 100
    onOpenChanged: if (open) presented = true

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: root.open ? 0.4 * (1 - Math.max(0, panel.y - root.topGap) / root.height) : 0
        Behavior on opacity { NumberAnimation { duration: Motion.quick } }
        MouseArea { anchors.fill: parent; enabled: root.open; Accessible.ignored: true }   // the page below takes no taps
    }

    Item {
        id: panel
        property real dragOffset: 0
        width: parent.width
        height: parent.height - root.topGap
        y: root.open ? root.topGap + dragOffset : root.height
        onYChanged: if (!root.open && y >= root.height) root.presented = false
        Accessible.role: Accessible.Dialog
        Keys.onEscapePressed: root.dismissed()
        KeyboardHandoff { id: handoff; active: root.open; covering: root.covering; frame: root; name: root.title }
        Behavior on y {
            enabled: !grab.active
            SpringAnimation { spring: Motion.chrome.spring; damping: Motion.chrome.damping; epsilon: 0.25 }
        }

        SmoothRect {
            anchors.fill: parent
            color: SorvanePalette.card
            radius: 12
            corners: 3   // the top corners
        }

        Loader {
            id: loader
            anchors.fill: parent
            active: root.presented
            sourceComponent: root.content
        }

        // The grab strip: a pull of more than a fifth of the sheet closes it.
        Item {
            id: strip
            width: parent.width
            height: 14
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: root.dismissed()
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 5
                radius: 2.5
                color: SorvanePalette.border
            }
            DragHandler {
                id: grab
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onTranslationChanged: panel.dragOffset = Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
                    if (panel.dragOffset > panel.height / 5) {
                        panel.dragOffset = 0
                        root.dismissed()
                    } else {
                        panel.dragOffset = 0
                    }
                }
            }
        }
    }
}
