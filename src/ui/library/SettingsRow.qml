import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// A settings row: title, flexible space, an optional value and an optional chevron. With an
// action the whole row is its tap target.
PressableStyle {
    id: root
    property string title
    property string value
    property bool chevron: false

    interactive: typeof action === "function"
    pressedScale: 1
    // A row that does nothing (the account's e-mail and username) is read as text, not as a
    // button that cannot be reached.
    Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
    Accessible.name: value.length > 0 ? title + ", " + value : title
    Layout.fillWidth: true
    implicitHeight: 52

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Text {
            text: root.title
            textFormat: Text.PlainText
            font: Typography.sized(15)
            color: SorvanePalette.textPrimary
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "rowValue"
            visible: root.value.length > 0
            Layout.maximumWidth: root.width * 0.6
            text: root.value
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.textTertiary
            elide: Text.ElideMiddle
        }
        Symbol {
            visible: root.chevron
            name: "chevron.right"
            size: 13
            font.weight: Font.Medium
            color: SorvanePalette.textTertiary
        }
    }
}
