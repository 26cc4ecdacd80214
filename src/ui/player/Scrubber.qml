import QtQuick
import Sorvane.Design
import Sorvane.Player

// The seek bar. Draws `fraction`; a touch starts a drag at once, and every change of it is
// reported through drag(fraction), its release through end(fraction), both already clamped to
// 0...1. The owner seeks. A drag taken away without a release ends with cancel().
Item {
    id: root
    property real fraction: 0
    // The song's length in seconds: a screen reader hears the position in seconds.
    property real duration: 0

    // What Qt Quick's accessible slider reads (its value interface looks these names up).
    readonly property real value: Math.round(fraction * duration)
    readonly property real minimumValue: 0
    readonly property real maximumValue: Math.max(0, Math.round(duration))
    readonly property real stepSize: duration * 0.02

    signal drag(real fraction)
    signal end(real fraction)
    signal cancel()

    // Arrow keys seek by a small step, as a tap at that point would.
    function step(delta) {
        const f = Math.max(0, Math.min(1, fraction + delta))
        drag(f)
        end(f)
    }

    activeFocusOnTab: true
    Keys.onLeftPressed: step(-0.02)
    Keys.onRightPressed: step(0.02)
    Accessible.role: Accessible.Slider
    Accessible.name: "Playback position"
    // The position as the time under the bar shows it, 0:00 too; a length not known yet reads
    // as a dash.
    Accessible.description: PlayerMath.playbackTime(value) + " of " + MusicRules.durationText(maximumValue)
    Accessible.focusable: true
    Accessible.onIncreaseAction: step(0.02)
    Accessible.onDecreaseAction: step(-0.02)

    implicitWidth: 327
    implicitHeight: 24

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        height: 4
        radius: 2
        color: SorvanePalette.surface
    }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: PlayerMath.fillWidth(root.fraction, root.width)
        height: 4
        radius: 2
        color: SorvanePalette.accent
    }

    Rectangle {
        objectName: "knob"
        anchors.verticalCenter: parent.verticalCenter
        x: PlayerMath.knobOffset(root.fraction, root.width, 12)
        width: 12
        height: 12
        radius: 6
        antialiasing: true
        color: SorvanePalette.accent
    }

    FocusRing {}

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => root.drag(PlayerMath.fractionAt(mouse.x, root.width))
        onPositionChanged: (mouse) => root.drag(PlayerMath.fractionAt(mouse.x, root.width))
        onReleased: (mouse) => root.end(PlayerMath.fractionAt(mouse.x, root.width))
        onCanceled: root.cancel()
    }
}
