import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Player

// The volume control, 0 to 100. Draws `volume`; every change of a drag along the bar reports
// the new value through moved(volume), which the owner writes back (a two-way binding).
Item {
    id: root
    property real volume: 100

    // What Qt Quick's accessible slider reads (its value interface looks these names up).
    readonly property real value: Math.round(volume)
    readonly property real minimumValue: 0
    readonly property real maximumValue: 100
    readonly property real stepSize: 5

    signal moved(real volume)

    function step(delta) {
        moved(Math.max(0, Math.min(100, volume + delta)))
    }

    activeFocusOnTab: true
    Keys.onLeftPressed: step(-stepSize)
    Keys.onRightPressed: step(stepSize)
    Keys.onDownPressed: step(-stepSize)
    Keys.onUpPressed: step(stepSize)
    Accessible.role: Accessible.Slider
    Accessible.name: "Volume"
    Accessible.focusable: true
    Accessible.onIncreaseAction: step(stepSize)
    Accessible.onDecreaseAction: step(-stepSize)

    FocusRing {}

    implicitWidth: 200
    implicitHeight: 20
    Layout.fillWidth: true

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Symbol {
            name: "speaker.fill"
            size: 10
            color: SorvanePalette.textTertiary
        }

        Item {
            id: bar
            Layout.fillWidth: true
            Layout.preferredHeight: 20

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: bar.width
                height: 4
                radius: 2
                color: SorvanePalette.surface
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: PlayerMath.fillWidth(root.volume / 100, bar.width)
                height: 4
                radius: 2
                color: SorvanePalette.textTertiary
            }

            Rectangle {
                objectName: "knob"
                anchors.verticalCenter: parent.verticalCenter
                x: PlayerMath.knobOffset(root.volume / 100, bar.width, 10)
                width: 10
                height: 10
                radius: 5
                antialiasing: true
                color: SorvanePalette.textPrimary
            }

            MouseArea {
                anchors.fill: parent
                preventStealing: true
                onPressed: (mouse) => root.moved(PlayerMath.volumeAt(mouse.x, bar.width))
                onPositionChanged: (mouse) => root.moved(PlayerMath.volumeAt(mouse.x, bar.width))
            }
        }

        Symbol {
            name: "speaker.wave.2.fill"
            size: 10
            color: SorvanePalette.textTertiary
        }
    }
}
