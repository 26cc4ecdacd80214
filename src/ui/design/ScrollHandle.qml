import QtQuick

// A flickable's vertical scroll bar without the controls library: a thin rounded handle at
// the right edge, shown while the view moves or the pointer is on it and fading after, that
// can be dragged. Declare it inside the flickable with `flickable` set: it puts itself on the
// flickable, not on its content.
Item {
    id: bar
    required property Flickable flickable

    readonly property real size: flickable.visibleArea.heightRatio
    readonly property real position: flickable.visibleArea.yPosition
    readonly property bool active: area.containsMouse || area.pressed || flickable.moving
    readonly property bool needed: size > 0 && size < 1
    // The length the handle moves along, inside a 2 px margin.
    readonly property real track: Math.max(1, height - 4)

    parent: flickable
    x: flickable.width - width
    y: 0
    z: 1
    width: 10
    height: flickable.height
    visible: needed
    Accessible.role: Accessible.ScrollBar
    Accessible.name: "Scroll bar"

    Rectangle {
        id: handle
        readonly property real minimum: bar.height > 0 ? bar.width / bar.height : 0
        readonly property real shownSize: Math.min(1, Math.max(bar.size, minimum))
        // How far along its travel the view is, 0 to 1; the handle travels what its own
        // length leaves of the track.
        readonly property real travelled: bar.size < 1 ? Math.max(0, Math.min(1, bar.position / (1 - bar.size))) : 0
        x: 2
        y: 2 + travelled * (1 - shownSize) * bar.track
        width: 6
        height: Math.max(width, shownSize * bar.track)
        radius: width / 2
        color: area.pressed ? bar.palette.dark : bar.palette.mid
        opacity: 0

        states: State {
            name: "active"
            when: bar.active && bar.needed
            PropertyChanges { handle.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        property real grab: 0   // where on the handle it was pressed, in track fractions
        function fraction(mouseY) { return (mouseY - 2) / bar.track }
        // Puts the handle's top at `top` (a fraction of the track).
        function scrollTo(top) {
            const f = bar.flickable
            const free = 1 - handle.shownSize
            const travelled = free > 0 ? Math.max(0, Math.min(1, top / free)) : 0
            f.contentY = f.originY + travelled * Math.max(0, f.contentHeight - f.height)
        }
        onPressed: (mouse) => {
            const at = fraction(mouse.y)
            const top = fraction(handle.y)
            const length = handle.height / bar.track
            // A press on the handle drags it; one on the track brings the handle there.
            grab = at >= top && at <= top + length ? at - top : length / 2
            scrollTo(at - grab)
        }
        onPositionChanged: (mouse) => { if (pressed) scrollTo(fraction(mouse.y) - grab) }
    }
}
