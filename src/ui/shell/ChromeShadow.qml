import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvane.Design

// The soft black shadow under a piece of floating chrome, drawn from a rounded shape of the
// same size. Where effects cannot be drawn only the shadow is missing, never the chrome.
Item {
    id: root
    property real radius: 24
    property real shadowOpacity: 0.35
    property real shadowRadius: 12
    property real offsetY: 6

    SmoothRect {
        id: caster
        anchors.fill: parent
        radius: root.radius
        color: "black"
        visible: false
    }

    DropShadow {
        anchors.fill: caster
        source: caster
        transparentBorder: true
        horizontalOffset: 0
        verticalOffset: root.offsetY
        radius: root.shadowRadius
        samples: Math.round(root.shadowRadius) * 2 + 1
        color: Qt.rgba(0, 0, 0, root.shadowOpacity)
    }
}
