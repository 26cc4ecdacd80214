import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The outlined call-to-action; the whole capsule takes taps.
PressableStyle {
    id: root
    property string title

    pressedScale: 0.96
    Accessible.name: title
    implicitWidth: label.implicitWidth + 48
    implicitHeight: 52
    Layout.fillWidth: true

    SmoothRect {
        anchors.fill: parent
        radius: height / 2
        borderWidth: 1
        borderColor: SorvanePalette.border
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: root.title
        textFormat: Text.PlainText
        font: Typography.bodyMedium
        color: SorvanePalette.textPrimary
    }
}
