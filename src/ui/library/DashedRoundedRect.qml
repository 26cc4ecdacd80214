import QtQuick
import QtQuick.Shapes

// A rounded rectangle outlined by a 1-point dashed line (4 on, 4 off), drawn inside its bounds.
Shape {
    id: root
    property real radius: 12
    property color color: "gray"
    readonly property real inset: 0.5
    readonly property real r: Math.min(radius, width / 2, height / 2) - inset

    antialiasing: true

    ShapePath {
        strokeColor: root.color
        strokeWidth: 1
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        dashPattern: [4, 4]
        capStyle: ShapePath.FlatCap
        startX: root.inset + root.r
        startY: root.inset

        PathLine { x: root.width - root.inset - root.r; y: root.inset }
        PathArc { x: root.width - root.inset; y: root.inset + root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.width - root.inset; y: root.height - root.inset - root.r }
        PathArc { x: root.width - root.inset - root.r; y: root.height - root.inset; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.inset + root.r; y: root.height - root.inset }
        PathArc { x: root.inset; y: root.height - root.inset - root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.inset; y: root.inset + root.r }
        PathArc { x: root.inset + root.r; y: root.inset; radiusX: root.r; radiusY: root.r }
    }
}
