import QtQuick
import Sorvane.Design

// A round button showing one symbol.
PressableStyle {
    id: root
    property string systemName
    property real size: 44
    property real iconSize: 17
    property color tint: SorvanePalette.textPrimary
    property color background: "transparent"

    pressedScale: 0.88
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.background
        antialiasing: true
    }

    Symbol {
        anchors.centerIn: parent
        name: root.systemName
        size: root.iconSize
        color: root.tint
    }
}
