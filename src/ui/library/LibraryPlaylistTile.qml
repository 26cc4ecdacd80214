import QtQuick
import Sorvane.Design
import Sorvane.Library

// A playlist in the library: its cover (a heart for liked songs), name and song count.
PressableStyle {
    id: root
    property var playlist: ({})
    readonly property var songs: playlist && playlist.songs ? playlist.songs : []

    pressedScale: 1
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 8

        Item {
            width: parent.width
            height: width

            SmoothRect {
                anchors.fill: parent
                visible: root.playlist.isLikedSongs === true
                color: SorvanePalette.accent
                radius: 12

                Symbol {
                    anchors.centerIn: parent
                    name: "heart.fill"
                    size: 34
                    color: SorvanePalette.background
                }
            }
            PlaylistMosaic {
                anchors.fill: parent
                visible: root.playlist.isLikedSongs !== true
                songs: visible ? root.songs : []
                playlistKey: "playlist-" + root.playlist.id
                cornerRadius: 12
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
            text: LibraryStyle.songCountText(root.songs.length)
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.textSecondary
            elide: Text.ElideRight
        }
    }
}
