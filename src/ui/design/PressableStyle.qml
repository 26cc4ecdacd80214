import QtQuick
import Sorvane.Design

// The design system's button: while pressed its content shrinks to `pressedScale` and
// fades to 0.85, springing back on release. A tap calls `action` and emits clicked();
// nothing happens while `interactive` is false.
Item {
    id: root
    property real pressedScale: 0.96
    property var action: null
    property bool interactive: true
    readonly property bool pressed: area.pressed && area.containsMouse
    default property alias content: body.data

    signal clicked()

    function trigger() {
        if (!interactive)
            return
        if (typeof action === "function")
            action()
        clicked()
    }

    activeFocusOnTab: interactive
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()

    Item {
        id: body
        anchors.fill: parent
        scale: root.pressed ? root.pressedScale : 1
        opacity: root.pressed ? 0.85 : 1

        Behavior on scale {
            SpringAnimation {
                spring: Motion.press.spring
                damping: Motion.press.damping
                epsilon: Motion.press.epsilon
            }
        }
        Behavior on opacity {
            SpringAnimation {
                spring: Motion.press.spring
                damping: Motion.press.damping
                epsilon: Motion.press.epsilon
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.interactive
        onClicked: root.trigger()
    }
}
