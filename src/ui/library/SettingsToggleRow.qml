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
        }
    }
}
