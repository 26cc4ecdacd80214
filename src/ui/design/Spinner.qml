import QtQuick
import Sorvane.Design

// A spinning activity indicator: eight spokes, brightest at the head, stepping round.
Item {
    id: root
    property color color: SorvanePalette.textSecondary
    property bool running: visible
    property int step: 0

    implicitWidth: 20
    implicitHeight: 20

    Timer {
        interval: 1000 / 8
        repeat: true
        running: root.running
        onTriggered: root.step = (root.step + 1) % 8
    }

    Item {
        anchors.fill: parent
        rotation: root.step * 45

        Repeater {
            model: 8
            SmoothRect {
                required property int index
                x: (root.width - width) / 2
                y: 0
                width: root.width * 0.12
                height: root.height * 0.3
                radius: width / 2
                color: root.color
                opacity: 0.25 + 0.75 * index / 7
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: root.height / 2
                    angle: index * 45
                }
            }
        }
    }
}
