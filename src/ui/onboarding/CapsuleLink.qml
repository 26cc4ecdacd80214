import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// A full-width capsule with a centred title: the landing's "Sign up" and "Log in".
PressableStyle {
    id: root
    property string title
    property color fill: "transparent"
    property color textColor: SorvanePalette.textPrimary
    property color outline: "transparent"

    pressedScale: 1
    Accessible.name: title
    implicitHeight: 52
    implicitWidth: label.implicitWidth + 48
    Layout.fillWidth: true

    SmoothRect {
        anchors.fill: parent
        radius: height / 2
        color: root.fill
        borderWidth: root.outline.a > 0 ? 1 : 0
        borderColor: root.outline
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: root.title
        textFormat: Text.PlainText
        font: Typography.bodyMedium
        color: root.textColor
    }
}
