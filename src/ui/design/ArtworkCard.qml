import QtQuick
import Sorvane.Design

// An artwork with an optional badge, its title and subtitle below, exactly `size` wide.
Column {
    id: root
    property string title
    property string subtitle
    property url artworkURL
    property string key
    property real size: 160
    property string badge

    width: size
    spacing: 8

    Artwork {
        url: root.artworkURL
        key: root.key
        size: root.size
        cornerRadius: 12
        glyphSize: 30

        Item {
            visible: root.badge.length > 0
            x: 10
            y: 10
            width: badgeText.implicitWidth + 20
            height: badgeText.implicitHeight + 8

            SmoothRect {
                anchors.fill: parent
                radius: height / 2
                color: SorvanePalette.violet
            }
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: root.badge
                textFormat: Text.PlainText
                font.family: Typography.family
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 0.5
                font.capitalization: Font.AllUppercase
                color: SorvanePalette.background
            }
        }
    }

    Text {
        width: root.size
        text: root.title
        textFormat: Text.PlainText
        font.family: Typography.family
        font.pixelSize: 15
        color: SorvanePalette.textPrimary
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Text {
        width: root.size
        text: root.subtitle
        textFormat: Text.PlainText
        font: Typography.caption
        color: SorvanePalette.textSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
