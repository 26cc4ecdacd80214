import QtQuick
import Sorvane.Design

// An on/off switch tinted with the accent colour. A tap asks for the other value through
// toggled(on); the owner stores it and `checked` follows, so the switch never drifts from it.
Item {
    id: root
    property bool checked: false
    signal toggled(bool checked)

    implicitWidth: 51
    implicitHeight: 31
    activeFocusOnTab: true

    function flip() {
        toggled(!checked)
    }
    Keys.onSpacePressed: flip()
    Keys.onReturnPressed: flip()
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.focusable: true
    Accessible.onToggleAction: flip()
    Accessible.onPressAction: flip()

    FocusRing {}

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: root.checked ? SorvanePalette.accent : SorvanePalette.border
        Behavior on color { ColorAnimation { duration: Motion.quick } }
    }

    Rectangle {
        width: parent.height - 4
        height: width
        radius: width / 2
        y: 2
        x: root.checked ? root.width - width - 2 : 2
        antialiasing: true
        color: "white"
        Behavior on x {
            SpringAnimation { spring: Motion.press.spring; damping: Motion.press.damping; epsilon: 0.25 }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.flip()
    }
}
