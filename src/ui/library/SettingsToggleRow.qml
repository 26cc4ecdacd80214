import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// A settings row with a switch; `toggled(on)` reports a flip, `checked` shows the value.
Item {
    id: root
    property string title
    property bool checked: false
    readonly property alias toggle: toggle
    signal toggled(bool on)

    Layout.fillWidth: true
    implicitHeight: 52

    // The next or previous control in reading order; an arrow with a modifier is passed on.
    function step(event, forward) {
        if (KeyboardUse.modifierHeld(event.modifiers)) {
            event.accepted = false
            return
        }
        KeyboardUse.stepFocus(toggle, forward)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            // The switch is named by it; read once, with the switch.
            Accessible.ignored: true
            font: Typography.sized(15)
            color: SorvanePalette.textPrimary
            elide: Text.ElideRight
        }
        AccentSwitch {
            id: toggle
            objectName: "switch-" + root.title
            checked: root.checked
            onToggled: (on) => root.toggled(on)
            Accessible.name: root.title
            // Up and Down go on to the row above or below, as from the other rows.
            Keys.onUpPressed: (event) => root.step(event, false)
            Keys.onDownPressed: (event) => root.step(event, true)
        }
    }
}
