import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// A followed artist: initials on a tinted disc, the name, "Artist" and a chevron.
PressableStyle {
    id: root
    property var artist: ({})

    pressedScale: 1
    implicitHeight: 78

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 11
        anchors.bottomMargin: 11
        spacing: 14

        InitialsDisc {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            name: root.artist.name !== undefined ? root.artist.name : ""
            tintKey: "artist-" + root.artist.id
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Text {
                Layout.fillWidth: true
                text: root.artist.name !== undefined ? root.artist.name : ""
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                text: "Artist"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }
        Symbol {
            name: "chevron.right"
            size: 13
            font.weight: Font.Medium
            color: SorvanePalette.textTertiary
        }
    }

    Hairline {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
