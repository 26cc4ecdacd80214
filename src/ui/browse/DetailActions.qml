import QtQuick
import Sorvane.Design
import Sorvane.Browse

// The action row under a detail screen's hero: play all, shuffle, the overflow menu (only when
// it has entries) and a short summary at the trailing end. Play and shuffle are disabled while
// there are no songs; the menu is not.
Item {
    id: root
    property QtObject player: null
    // A song list model (count, and what BrowseActions takes).
    property QtObject songs: null
    property string trailingText
    // [{text, symbol, action}], read when the menu opens.
    property var overflowContent: null
    readonly property bool hasSongs: songs !== null && songs.count > 0
    readonly property alias playButton: playButton
    readonly property alias shuffleButton: shuffleButton
    readonly property alias menuButton: menuButton
    // Made when first opened: a page loads the controls library only for its menu.
    readonly property QtObject menu: menuLoader.item

    implicitWidth: 390
    implicitHeight: 60 + 36

    Row {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        PressableStyle {
            id: playButton
            objectName: "playAllButton"
            Accessible.name: "Play"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 60
            implicitHeight: 60
            interactive: root.hasSongs
            opacity: interactive ? 1 : 0.45
            action: function() { BrowseActions.playAll(root.player, root.songs) }
            PlayCircle { size: 60; glyphSize: 20; glyphOffset: 2 }
        }

        IconButton {
            id: shuffleButton
            objectName: "shuffleButton"
            anchors.verticalCenter: parent.verticalCenter
            systemName: "shuffle"
            size: 44
            iconSize: 17
            tint: root.player && root.player.shuffleOn ? SorvanePalette.accent : SorvanePalette.textPrimary
            background: SorvanePalette.surface
            interactive: root.hasSongs
            opacity: interactive ? 1 : 0.45
            // Read as the tint shows it: whether the player shuffles.
            checkable: true
            checked: !!root.player && root.player.shuffleOn
            action: function() { BrowseActions.shuffle(root.player, root.songs) }
        }

        PressableStyle {
            id: menuButton
            objectName: "overflowButton"
            Accessible.name: "More"
            visible: typeof root.overflowContent === "function"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 44
            implicitHeight: 44
            pressedScale: 0.9
            action: function() {
                if (!menuLoader.item)
                    menuLoader.setSource(Qt.resolvedUrl("../Design/OverflowMenu.qml"), { parent: root })
                const menu = menuLoader.item
                menu.entries = root.overflowContent()
                menu.popup(menuButton, 0, menuButton.height + 4)
            }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                antialiasing: true
                color: SorvanePalette.surface
            }
            Symbol {
                anchors.centerIn: parent
                name: "ellipsis"
                size: 17
                color: SorvanePalette.textPrimary
            }
        }
    }

    Text {
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0
        text: root.trailingText
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font: Typography.caption
        color: SorvanePalette.textTertiary
    }

    Loader { id: menuLoader }
}
