import QtQuick
import Sorvane.Design

// A saved album in the library: square cover, title, artist.
PressableStyle {
    id: root
    property var album: ({})

    pressedScale: 1
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 8

        Artwork {
            width: parent.width
            height: width
            url: root.album.artworkURL !== undefined ? root.album.artworkURL : ""
            key: "album-" + root.album.id
            cornerRadius: 12
            isCircle: false
            glyphSize: 34
        }
        Text {
            width: parent.width
            text: root.album.title !== undefined ? root.album.title : ""
            textFormat: Text.PlainText
            font: Typography.sized(15)
            color: SorvanePalette.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: root.album.artist !== undefined ? root.album.artist : ""
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
