import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The empty look of a library list: a symbol on a disc, a title and a short message.
Item {
    id: root
    property string systemName
    property string title
    property string message

    implicitHeight: column.implicitHeight + 180
    Layout.fillWidth: true

    Column {
        id: column
        y: 90
        width: parent.width
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            antialiasing: true
            color: SorvanePalette.surface

            Symbol {
                anchors.centerIn: parent
                name: root.systemName
                size: 22
                color: SorvanePalette.textTertiary
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            textFormat: Text.PlainText
            font: Typography.body
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: SorvanePalette.textSecondary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(240, implicitWidth, parent.width)
            text: root.message
            textFormat: Text.PlainText
            font: Typography.caption
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: SorvanePalette.textTertiary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
