import QtQuick
import Sorvane.Design
import Sorvane.Browse

// An artist in the search results: initials on a disc tinted for the artist, the name below.
Column {
    id: root
    property var artist
    readonly property string tintKey: "artist-" + (artist ? artist.id : "")

    width: 76
    spacing: 8

    InitialsDisc {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 72
        fontSize: 22
        name: root.artist ? root.artist.name : ""
        tintKey: root.tintKey
    }

    Text {
        id: name
        objectName: "artistTileName"
        width: parent.width
        text: root.artist ? root.artist.name : ""
        textFormat: Text.PlainText
        font: Typography.sized(12, Font.Normal)
        color: SorvanePalette.textSecondary
        horizontalAlignment: Text.AlignHCenter
        // Lines break between words only: a word too wide for the tile is shortened with an
        // ellipsis on one line rather than split across two.
        readonly property bool wordTooWide: {
            const words = text.split(/\s+/)
            for (let i = 0; i < words.length; ++i)
                if (metrics.advanceWidth(words[i]) > width)
                    return true
            return false
        }
        wrapMode: wordTooWide ? Text.NoWrap : Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        FontMetrics { id: metrics; font: name.font }
    }
}
