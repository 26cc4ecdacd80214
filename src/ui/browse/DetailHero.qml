import QtQuick
import Sorvane.Design

// The header of the album, playlist and mix screens: the artwork as a full-width square, faded
// into the page at the bottom, with the title and subtitle over it. With editableTitleTap the
// title is underlined with dashes, followed by "tap to rename", and a tap on it renames.
Item {
    id: root
    property url artworkURL
    property string key
    property string title
    property string subtitle
    property var editableTitleTap: null
    readonly property bool editable: typeof editableTitleTap === "function"
    readonly property alias titleItem: titleText

    implicitWidth: 390
    implicitHeight: width

    Artwork {
        anchors.fill: parent
        url: root.artworkURL
        key: root.key
        Accessible.name: root.title
        cornerRadius: 0
        glyphSize: 84
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 190
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(SorvanePalette.background.r, SorvanePalette.background.g, SorvanePalette.background.b, 0) }
            GradientStop { position: 1; color: Qt.rgba(SorvanePalette.background.r, SorvanePalette.background.g, SorvanePalette.background.b, 0.94) }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 18
        spacing: 8

        Item {
            id: titleRow
            width: parent.width
            height: titleText.height

            Text {
                id: titleText
                objectName: "heroTitle"
                width: Math.min(implicitWidth, titleRow.width - (root.editable ? hint.implicitWidth + 12 : 0))
                text: root.title
                textFormat: Text.PlainText
                font: Typography.serif(38)
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: SorvanePalette.textPrimary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight

                // Only a title that renames is a control: elsewhere it is left out altogether,
                // so a reader finds no button that does nothing.
                MouseArea {
                    width: titleText.contentWidth
                    height: parent.height
                    visible: root.editable
                    enabled: root.editable
                    onClicked: root.editableTitleTap()
                    activeFocusOnTab: enabled
                    Keys.onSpacePressed: root.editableTitleTap()
                    Keys.onReturnPressed: root.editableTitleTap()
                    Accessible.role: Accessible.Button
                    Accessible.name: root.title
                    Accessible.description: "Rename"
                    Accessible.focusable: true
                    Accessible.onPressAction: root.editableTitleTap()

                    FocusRing { radius: 10 }
                }
            }

            // The dashed underline: a line as wide as the title, 3 points below it, shown
            // through 40 dashes centred on it.
            Item {
                visible: root.editable
                x: titleText.x
                y: titleText.height + 3 - 1
                width: titleText.contentWidth
                height: 1
                clip: true

                Row {
                    x: (parent.width - width) / 2
                    spacing: 4
                    Repeater {
                        model: 40
                        Rectangle { width: 4; height: 1; color: SorvanePalette.textTertiary }
                    }
                }
            }

            Text {
                id: hint
                visible: root.editable
                x: titleText.contentWidth + 12
                y: titleText.baselineOffset - baselineOffset
                text: "tap to rename"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }

        Text {
            objectName: "heroSubtitle"
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            // The page's own line ("Playlist · 18 songs"), read after its title.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Typography.caption
            color: SorvanePalette.textSecondary
            elide: Text.ElideRight
        }
    }
}
