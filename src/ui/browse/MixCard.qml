import QtQuick
import Sorvane.Design

// A generated mix on the home screen: its numeral on a tile tinted for the mix, the "FOR YOU"
// badge, the title and the subtitle.
Column {
    id: root
    property var mix
    readonly property string tintKey: "mix-" + (mix ? mix.title : "")

    width: 160
    spacing: 8

    Item {
        width: 160
        height: 160

        SmoothRect {
            anchors.fill: parent
            radius: 12
            color: TintPair.forKey(root.tintKey).bg
        }

        Text {
            anchors.centerIn: parent
            text: root.mix ? root.mix.numeral : ""
            textFormat: Text.PlainText
            font: Typography.serif(44)
            color: TintPair.forKey(root.tintKey).fg
        }

        Item {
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
                text: "FOR YOU"
                textFormat: Text.PlainText
                font.family: Typography.family
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 0.5
                color: SorvanePalette.background
            }
        }
    }

    Text {
        width: 160
        text: root.mix ? root.mix.title : ""
        textFormat: Text.PlainText
        font: Typography.sized(15, Font.Normal)
        color: SorvanePalette.textPrimary
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Text {
        width: 160
        text: root.mix ? root.mix.subtitle : ""
        textFormat: Text.PlainText
        font: Typography.caption
        color: SorvanePalette.textSecondary
        elide: Text.ElideRight
    }
}
