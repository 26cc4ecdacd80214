import QtQuick
import QtQuick.Templates as T
import Sorvane.Design

// A short notice in a capsule above everything else, for a few seconds after show(): near the
// bottom, clear of the floating chrome, or near the top. Long texts wrap to the window.
Item {
    id: root
    property string text
    property string symbolName: "checkmark"
    property color symbolColor: SorvanePalette.accent
    // Space kept free at the bottom (the floating chrome).
    property real bottomInset: 0
    // When above 0, the notice sits this far from the top instead (over a full-screen player,
    // whose controls reach down to the bottom edge).
    property real topInset: 0
    property int showMs: 1800
    readonly property bool shown: hideTimer.running
    property alias capsuleName: capsule.objectName

    parent: T.Overlay.overlay
    anchors.fill: parent
    z: 1000

    function show() { hideTimer.restart() }

    Timer { id: hideTimer; interval: root.showMs }

    SmoothRect {
        id: capsule
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.topInset > 0 ? root.topInset + (root.shown ? 0 : -12)
                             : parent.height - root.bottomInset - height - 16 + (root.shown ? 0 : 12)
        width: row.implicitWidth + 36
        height: Math.max(44, row.implicitHeight + 20)
        radius: 22
        color: SorvanePalette.card
        borderColor: SorvanePalette.border
        borderWidth: 1
        opacity: root.shown ? 1 : 0
        visible: opacity > 0.01
        Behavior on opacity { NumberAnimation { duration: Motion.quick } }
        Behavior on y { NumberAnimation { duration: Motion.quick; easing.type: Easing.OutCubic } }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Symbol {
                id: symbol
                anchors.verticalCenter: parent.verticalCenter
                name: root.symbolName
                size: 17
                color: root.symbolColor
            }
            Text {
                objectName: "noticeText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - 32 - 36 - symbol.width - row.spacing)
                text: root.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.bodyMedium
                color: SorvanePalette.textPrimary
            }
        }
    }
}
