import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvane.Design

// The soft black shadow under a piece of floating chrome, drawn from a rounded shape of the
// same size and cut away inside that shape: the chrome is translucent, and its own shadow
// must not darken it. Where effects cannot be drawn only the shadow is missing.
Item {
    id: root
    property real radius: 24
    property real shadowOpacity: 0.35
    property real shadowRadius: 12
    property real offsetY: 6

    readonly property real margin: shadowRadius + Math.abs(offsetY) + 2

    Item {
        id: padded
        x: -root.margin
        y: -root.margin
        width: root.width + 2 * root.margin
        height: root.height + 2 * root.margin
        visible: false

        SmoothRect {
            x: root.margin
            y: root.margin
            width: root.width
            height: root.height
            radius: root.radius
            color: "black"
        }
    }

    DropShadow {
        id: shadow
        anchors.fill: padded
        source: padded
        visible: false
        horizontalOffset: 0
        verticalOffset: root.offsetY
        radius: root.shadowRadius
        samples: Math.round(root.shadowRadius) * 2 + 1
        color: Qt.rgba(0, 0, 0, root.shadowOpacity)
    }

    OpacityMask {
        anchors.fill: padded
        source: shadow
        maskSource: padded
        invert: true
    }
}
