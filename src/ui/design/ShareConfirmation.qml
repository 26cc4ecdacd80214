import QtQuick
import QtQuick.Templates as T
import Sorvane.Design

// The desktop has no share sheet: sharing copies the message and link to the clipboard, and
// this short notice says so where the sheet would have risen, above everything else.
Item {
    id: root
    objectName: "shareConfirmation"
    // Space kept free at the bottom (the floating chrome).
    property real bottomInset: 0
    // When above 0, the notice sits this far from the top instead (over a full-screen player,
    // whose controls reach down to the bottom edge).
    property real topInset: 0
    property int showMs: 1800
    readonly property bool shown: hideTimer.running

    parent: T.Overlay.overlay
    anchors.fill: parent
    z: 1000

    function show() { hideTimer.restart() }

    Connections {
        target: ShareSheet
        function onDidShare() { root.show() }
    }

    Timer { id: hideTimer; interval: root.showMs }

    SmoothRect {
        id: capsule
        objectName: "shareConfirmationCapsule"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.topInset > 0 ? root.topInset + (root.shown ? 0 : -12)
                             : parent.height - root.bottomInset - height - 16 + (root.shown ? 0 : 12)
        width: row.implicitWidth + 36
        height: 44
        radius: height / 2
        color: SorvanePalette.card
        borderColor: SorvanePalette.border
        borderWidth: 1
        opacity: root.shown ? 1 : 0
        visible: opacity > 0.01
        Behavior on opacity { NumberAnimation { duration: Motion.quick } }
        Behavior on y { NumberAnimation { duration: Motion.quick; easing.type: Easing.OutCubic } }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                size: 17
                color: SorvanePalette.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Link copied"
                textFormat: Text.PlainText
                font: Typography.bodyMedium
                color: SorvanePalette.textPrimary
            }
        }
    }
}
