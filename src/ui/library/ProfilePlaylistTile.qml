import QtQuick
import Sorvane.Design
import Sorvane.Library

// A public playlist on the profile: its number on a square in the playlist's own tint, its
// name and song count.
PressableStyle {
    id: root
    property var playlist: ({})
    property int position: 0
    readonly property var tint: TintPair.forKey("playlist-" + playlist.id)

    pressedScale: 1
    implicitWidth: 140
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: 140
        spacing: 8

        SmoothRect {
            width: 140
            height: 140
            radius: 12
            color: root.tint.bg

            Text {
                anchors.centerIn: parent
                text: LibraryStyle.tileNumber(root.position)
                textFormat: Text.PlainText
                font: LibraryStyle.serif(40)
                color: root.tint.fg
            }
        }
        Text {
            width: parent.width
            text: root.playlist.name !== undefined ? root.playlist.name : ""
            textFormat: Text.PlainText
            font: Typography.sized(15)
            color: SorvanePalette.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: LibraryStyle.songCountText(root.playlist.songs ? root.playlist.songs.length : 0)
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.textSecondary
        }
    }
}
