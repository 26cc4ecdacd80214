import QtQuick
import Sorvane.Design

// The soft black shadow under a piece of floating chrome, cut away inside the chrome's shape:
// the chrome is translucent, and its own shadow must not darken it.
Item {
    id: root
    property real radius: 24
    property real shadowOpacity: 0.35
    property real shadowRadius: 12
    property real offsetY: 6

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -reach
        radius: root.radius
        blur: root.shadowRadius
        offsetY: root.offsetY
        color: Qt.rgba(0, 0, 0, root.shadowOpacity)
        hollow: true
    }
}
