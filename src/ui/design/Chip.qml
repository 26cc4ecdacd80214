import QtQuick
import Sorvane.Design

// A selectable capsule. Its outline is always there (transparent when unselected), so
// selecting it never changes its size.
PressableStyle {
    id: root
    property string label
    property bool isSelected: false

    pressedScale: 0.96
    checkable: true
    checked: isSelected
    Accessible.name: label
    implicitWidth: text.implicitWidth + 32
    implicitHeight: text.implicitHeight + 18

    SmoothRect {
        anchors.fill: parent
        radius: height / 2
        color: root.isSelected ? SorvanePalette.accentDeep : SorvanePalette.surface
        borderWidth: 1
        borderColor: root.isSelected ? SorvanePalette.accent : "transparent"
        Behavior on color {
            ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }
        Behavior on borderColor {
            ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }
    }

    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.family: Typography.family
        font.pixelSize: 13
        font.weight: root.isSelected ? Font.Medium : Font.Normal
        color: root.isSelected ? SorvanePalette.accent : SorvanePalette.textPrimary
        Behavior on color {
            ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }
    }
}
