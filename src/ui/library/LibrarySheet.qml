import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sorvane.Design

// A sheet rising from the bottom edge over a dimmed window. `detents` lists the heights it
// offers ("medium": half the window, "large": nearly all of it); it opens at the first.
// Dragging the grabber down closes it, dragging up moves to the larger height. Its title is
// what a screen reader calls it; at the large height, still, what it covers is hidden.
Popup {
    id: sheet
    readonly property Item keyboardFocus: PopupFocus {
        popup: sheet
        covering: sheet.opened && sheet.detent === "large" && sheet.offset === 0
    }
    property string title
    property var detents: ["large"]
    property string detent: detents[0]
    property color pageColor: SorvanePalette.card
    default property alias content: body.data
    // Moves the sheet down from its resting place: the way in and out, and a drag.
    property real offset: 0

    readonly property real windowHeight: parent ? parent.height : 0
    readonly property real restingHeight: detent === "medium" ? Math.round(windowHeight * 0.5) : windowHeight - 10

    parent: T.Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Takes the keyboard while open, so Escape reaches it.
    focus: true
    padding: 0
    x: 0
    y: windowHeight - height + offset
    width: parent ? parent.width : 0
    height: restingHeight

    Behavior on height {
        SpringAnimation { spring: Motion.chrome.spring; damping: Motion.chrome.damping; epsilon: 0.5 }
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    enter: Transition {
        NumberAnimation { property: "offset"; from: sheet.restingHeight; to: 0; duration: 320; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "offset"; to: sheet.height; duration: 240; easing.type: Easing.InCubic }
    }

    background: SmoothRect {
        color: sheet.pageColor
        radius: 12
        corners: 3   // top corners
    }

    contentItem: Item {
        Item {
            id: body
            anchors.fill: parent
            clip: true
        }

        // The grabber: a strip along the top edge that takes the drags.
        MouseArea {
            id: grabber
            anchors.left: parent.left
            anchors.right: parent.right
            height: 22
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: sheet.close()
            property real startY: 0
            preventStealing: true
            onPressed: (mouse) => startY = mapToItem(null, 0, mouse.y).y
            onPositionChanged: (mouse) => {
                const dy = mapToItem(null, 0, mouse.y).y - startY
                sheet.offset = Math.max(0, dy)
                if (dy < -40 && sheet.detents.indexOf("large") >= 0)
                    sheet.detent = "large"
            }
            onReleased: {
                if (sheet.offset > 90) {
                    if (sheet.detent === "large" && sheet.detents.indexOf("medium") >= 0 && sheet.offset < sheet.height / 2) {
                        sheet.detent = "medium"
                        sheet.offset = 0
                    } else {
                        sheet.close()
                    }
                } else {
                    sheet.offset = 0
                }
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 36
                height: 5
                radius: 2.5
                color: SorvanePalette.border
            }
        }
    }
}
