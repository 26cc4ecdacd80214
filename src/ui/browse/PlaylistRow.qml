import QtQuick
import Sorvane.Design

// One of the listener's playlists in the search results: first song's artwork, name, count.
Item {
    id: root
    property var playlist

    implicitWidth: 343
    implicitHeight: 52 + 18

    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 12

        Artwork {
            url: root.playlist && root.playlist.songs.length > 0 ? root.playlist.songs[0].artworkURL : ""
            key: "playlist-" + (root.playlist ? root.playlist.id : "")
            size: 52
            cornerRadius: 12
            glyphSize: 18
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 52 - 12
            spacing: 3
            Text {
                width: parent.width
                text: root.playlist ? root.playlist.name : ""
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textPrimary
                elide: Text.ElideRight
            }
            Text {
                text: (root.playlist ? root.playlist.songs.length : 0) + " songs"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }
    }
}
