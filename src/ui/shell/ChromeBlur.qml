import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvane.Design

// The live blur under the chrome's tint: what lies behind (`backdrop`, from `backdropOrigin`
// on), blurred and clipped to the rounded shape. A file of its own, made only where it is
// drawn, so the graphical effects are not loaded where the tint stands alone.
Item {
    id: root
    property real radius: 24
    property Item backdrop: null
    property point backdropOrigin: Qt.point(0, 0)
    property real blurRadius: 40
    // The blurred content is held to this colour's side: no darker than it when `lighten`
    // (the light theme), no lighter otherwise.
    property color clampColor: "black"
    property bool lighten: false
    // The captured area reaches this far past the edges so the blur there is made of real
    // content, not of emptiness.
    readonly property real pad: blurRadius

    // The rounded shape as a mask; wrapped in a plain item so the effect takes it as a
    // layer rather than as the painted item's own texture.
    Item {
        id: shape
        anchors.fill: parent
        visible: false
        SmoothRect {
            anchors.fill: parent
            radius: root.radius
            color: "black"
        }
    }

    Item {
        id: frosted
        anchors.fill: parent
        visible: false

        // The page colour first: the captured area may reach past the page's edges.
        Rectangle {
            anchors.fill: parent
            color: SorvanePalette.background
        }
        ShaderEffectSource {
            id: behind
            x: -root.pad
            y: -root.pad
            width: parent.width + 2 * root.pad
            height: parent.height + 2 * root.pad
            sourceItem: root.backdrop
            sourceRect: Qt.rect(root.backdropOrigin.x - root.pad, root.backdropOrigin.y - root.pad,
                                width, height)
            live: true
            visible: false
        }
        FastBlur {
            x: -root.pad
            y: -root.pad
            width: behind.width
            height: behind.height
            source: behind
            radius: root.blurRadius
        }
    }

    Rectangle {
        id: limit
        anchors.fill: parent
        visible: false
        color: root.clampColor
    }
    Blend {
        id: clamped
        anchors.fill: parent
        visible: false
        source: frosted
        foregroundSource: limit
        mode: root.lighten ? "lighten" : "darken"
    }

    OpacityMask {
        anchors.fill: parent
        source: clamped
        maskSource: shape
    }
}
