import QtQuick
import Sorvane.Design

// The mark of the playing row: three bars rising and falling at different rates while
// `isAnimating`; at rest they stay at 30 % of their height.
Item {
    id: root
    property bool isAnimating: false
    property bool phase: false
    // The bars' vertical scales, for whoever needs to know where they are.
    readonly property var levels: bars.count === 3
                                  ? [bars.itemAt(0).level, bars.itemAt(1).level, bars.itemAt(2).level]
                                  : [0.3, 0.3, 0.3]

    implicitWidth: 13
    implicitHeight: 14
    Component.onCompleted: phase = true

    Row {
        anchors.bottom: parent.bottom
        spacing: 2

        Repeater {
            id: bars
            model: 3

            SmoothRect {
                id: bar
                required property int index
                // Not while hidden (a kept tab in the background): nothing there to draw.
                readonly property bool running: root.isAnimating && root.phase && root.visible
                readonly property int period: 500 + 150 * index
                property real level: 0.3

                width: 3
                height: 14
                radius: 1.5
                color: SorvanePalette.accent
                transform: Scale { origin.y: bar.height; yScale: bar.level }

                SequentialAnimation {
                    running: bar.running
                    PauseAnimation { duration: 120 * bar.index }
                    SequentialAnimation {
                        loops: Animation.Infinite
                        NumberAnimation {
                            target: bar; property: "level"; to: 1; duration: bar.period
                            easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeInOut
                        }
                        NumberAnimation {
                            target: bar; property: "level"; to: 0.3; duration: bar.period
                            easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeInOut
                        }
                    }
                }

                NumberAnimation {
                    id: settle
                    target: bar; property: "level"; to: 0.3; duration: Motion.defaultDuration
                    easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeInOut
                }
                onRunningChanged: if (!running) settle.restart()
            }
        }
    }
}
