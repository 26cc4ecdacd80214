import QtQuick
import Sorvane.Design

// The face of the round play button: an accent disc with the play glyph nudged right so the
// triangle looks centred. Callers wrap it in a button.
Item {
    id: root
    property real size: 60
    property real glyphSize: 20
    property real glyphOffset: 2

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: SorvanePalette.accent
    }

    Symbol {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: root.glyphOffset
        name: "play.fill"
        size: root.glyphSize * 1.35
        color: SorvanePalette.background
    }
}
