import QtQuick
import Sorvane.Design

// A row of dots, the current one in the accent colour; a reader says which page it marks.
Row {
    id: root
    property int count: 0
    property int current: 0

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: count > 0 ? "Page " + (current + 1) + " of " + count : ""

    Repeater {
        model: Math.max(0, root.count)
        SmoothRect {
            required property int index
            width: 8
            height: 8
            radius: 4
            color: index === root.current ? SorvanePalette.accent : SorvanePalette.border
            Behavior on color {
                ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
            }
        }
    }
}
