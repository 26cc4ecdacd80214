import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// Scaffold of the interim screens: a titled, scrolling column on the page colour.
Rectangle {
    id: root
    property string title
    property string subtitle
    default property alias content: column.data

    color: SorvanePalette.background

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: body
            x: 20
            y: 32
            width: parent.width - 40
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.sized(30, Font.Bold)
                color: SorvanePalette.textPrimary
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.body
                color: SorvanePalette.textSecondary
            }
            ColumnLayout {
                id: column
                Layout.fillWidth: true
                spacing: 12
            }
        }
    }
}
