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
    // What the symbol does, for screen readers; a screen names state-bearing ones itself.
    Accessible.name: ({
        "chevron.left": "Back", "chevron.down": "Close", "xmark": "Close",
        "play.fill": "Play", "pause.fill": "Pause", "backward.fill": "Previous",
        "forward.fill": "Next", "shuffle": "Shuffle"
    })[systemName] || ""
    implicitWidth: size
    implicitHeight: size

    SmoothRect {
        anchors.fill: parent
        radius: width / 2
        color: root.background
    }

    Symbol {
        anchors.centerIn: parent
        name: root.systemName
        size: root.iconSize
        color: root.tint
    }
}
