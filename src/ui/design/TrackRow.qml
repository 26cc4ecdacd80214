import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The song row of the whole app. A tap anywhere calls `action`; a long press (or a right
// click) opens the menu: like, add to queue, download and share. `appState` answers the
// download questions (isDownloaded, addDownload, removeDownload take the song).
TrackRowBase {
    id: root
    property bool showsArtwork: false
    property var action: null
    property var addToQueueAction: null
    property var toggleLikedAction: null
    property QtObject appState: null
    // Said first where rows of several kinds share a list ("Song"), so a song is told from an
    // album of the same title and artist.
    property string spokenKind
    readonly property QtObject menu: menuLoader.item

    signal clicked()

    function trigger() {
        if (typeof action === "function")
            action()
        clicked()
    }

    function openMenu(x, y) {
        const downloaded = appState ? !!appState.isDownloaded(song) : false
        if (!menuLoader.item)
            menuLoader.setSource(Qt.resolvedUrl("OverflowMenu.qml"), { parent: root })
        menu.entries = menuItems(typeof toggleLikedAction === "function",
                                 typeof addToQueueAction === "function", downloaded)
            .map(entry => {
                const name = entry.action
                entry.action = () => root.runMenuAction(name)
                return entry
            })
        menu.popup(root, x, y)
    }

    function runMenuAction(name) {
        if (name === "toggleLiked" && typeof toggleLikedAction === "function")
            toggleLikedAction()
        else if (name === "addToQueue" && typeof addToQueueAction === "function")
            addToQueueAction()
        else if (name === "addDownload" && appState)
            appState.addDownload(song)
        else if (name === "removeDownload" && appState)
            appState.removeDownload(song)
        else if (name === "share")
            share()
    }

    activeFocusOnTab: true
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
    Keys.onEnterPressed: trigger()
    Keys.onMenuPressed: openMenu(width / 2, height / 2)
    // Shift+F10 opens the menu too, as on keyboards without a Menu key.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
            openMenu(width / 2, height / 2)
            event.accepted = true
        }
    }
    Keys.onUpPressed: (event) => arrow(event, false)
    Keys.onDownPressed: (event) => arrow(event, true)
    Accessible.role: Accessible.Button
    // Title and artist, so that two rows of one title are told apart, and which one plays;
    // the number and the length as the row shows them.
    Accessible.name: (spokenKind ? spokenKind + ", " : "") + MusicRules.spokenSong(title, artist, isActive, isPlaying)
    Accessible.description: [hasNumber ? "Track " + numberText : "", showsDuration ? durationText : "",
                             "Shift+F10 for its menu"]
        .filter(part => part !== "").join(", ")
    Accessible.focusable: true
    Accessible.selected: isActive
    Accessible.onPressAction: trigger()

    // Up and Down go to the control before or after the row, within the screen's content; an
    // arrow with Ctrl, Alt or Shift held is passed on and leaves the keyboard here.
    function arrow(event, forward) {
        if (KeyboardUse.modifierHeld(event.modifiers)) {
            event.accepted = false
            return
        }
        KeyboardUse.stepFocus(root, forward)
    }

    implicitWidth: 343
    implicitHeight: row.implicitHeight + 18
    Layout.fillWidth: true

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 500
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                root.openMenu(mouse.x, mouse.y)
            else
                root.trigger()
        }
        onPressAndHold: (mouse) => root.openMenu(mouse.x, mouse.y)
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Text {
            visible: root.hasNumber
            Layout.preferredWidth: 18
            text: root.numberText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Typography.caption
            color: SorvanePalette.textTertiary
        }

        Artwork {
            visible: root.showsArtwork
            Accessible.ignored: true
            url: root.showsArtwork ? root.artworkURL : ""
            key: root.songId
            size: 52
            cornerRadius: 12
            glyphSize: 18
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Text {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font: Typography.body
                color: root.isActive ? SorvanePalette.accent : SorvanePalette.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            // The artist, truncated as needed, with the badge right after it.
            Item {
                id: artistLine
                Layout.fillWidth: true
                implicitHeight: artistText.implicitHeight

                Text {
                    id: artistText
                    width: Math.min(implicitWidth, artistLine.width - (badge.visible ? badge.width + 4 : 0))
                    text: root.artist
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SorvanePalette.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                VerifiedBadge {
                    id: badge
                    x: artistText.width + 4
                    anchors.verticalCenter: artistText.verticalCenter
                    visible: root.artistVerified
                    size: 9
                }
            }
        }

        Item { Layout.preferredWidth: 8 }

        EqualizerBars {
            visible: root.showsEqualizer
            isAnimating: root.showsEqualizer
        }

        Text {
            visible: root.showsDuration
            text: root.durationText
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.textSecondary
        }
    }

    FocusRing {}

    Hairline {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // Made the first time it opens: rows are many, and most never open theirs.
    Loader { id: menuLoader }
}
