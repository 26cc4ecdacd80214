import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Player

// The full-screen player, shown as a cover over the main view. Every control calls the player
// (or the state, for the like); every value shown is the player's. Dragging the screen down
// further than 140 points, or the chevron, asks the presenter to close it (closeRequested).
Item {
    id: root
    property QtObject player
    property QtObject appState
    property bool showQueue: false
    property bool showLyrics: false
    property bool showSleepTimer: false
    readonly property alias model: np
    readonly property alias menu: menu
    readonly property bool hasSong: !!player && player.current.isValid
    // Where a short notice ("Link copied") may sit without covering a control: under the top
    // bar, over the artwork. The controls fill the rest of a small window.
    readonly property real noticeTop: topBar.y + topBar.height + 20

    signal closeRequested()

    implicitWidth: 390
    implicitHeight: 844

    NowPlayingModel {
        id: np
        player: root.player
        onDismissRequested: root.closeRequested()
    }

    function openMenu() {
        const entries = []
        if (root.hasSong) {
            const liked = !!root.appState && !!root.appState.isLiked(root.player.current)
            entries.push({ text: np.likeLabel(liked), symbol: np.likeSymbol(liked),
                           action: "like" })
            entries.push({ text: np.sleepTimerMenuLabel(root.player.sleepTimerLabel),
                           symbol: "moon.zzz", action: "sleepTimer" })
            entries.push({ text: "Share", symbol: "square.and.arrow.up", action: "share" })
        }
        menu.entries = entries
        menu.popup(menuButton, 0, menuButton.height)
    }

    function runMenuAction(name) {
        if (!root.hasSong)
            return
        const song = root.player.current
        if (name === "like" && root.appState)
            root.appState.toggleLike(song)
        else if (name === "sleepTimer")
            root.showSleepTimer = true
        else if (name === "share")
            ShareSheet.shareSong(song.id, song.title, song.artist)
    }

    Item {
        id: screen
        width: root.width
        height: root.height
        y: Math.max(np.dragOffset, 0)
        Behavior on y {
            enabled: !np.isDragging
            SpringAnimation { spring: Motion.chrome.spring; damping: Motion.chrome.damping; epsilon: 0.25 }
        }

        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -root.height
            color: SorvanePalette.background
        }

        // The dismiss drag: anywhere the controls do not take the touch.
        MouseArea {
            id: dismissArea
            anchors.fill: parent
            // A pointer gesture; the close button and Escape do the same for everyone else.
            Accessible.ignored: true
            property real startX: 0
            property real startY: 0
            property bool active: false
            onPressed: (mouse) => {
                const p = mapToItem(root, mouse.x, mouse.y)
                startX = p.x
                startY = p.y
                active = false
            }
            onPositionChanged: (mouse) => {
                const p = mapToItem(root, mouse.x, mouse.y)
                if (!active && PlayerMath.dragBegins(p.x - startX, p.y - startY))
                    active = true
                if (active)
                    np.dragChanged(p.y - startY)
            }
            onReleased: (mouse) => {
                if (active)
                    np.dragEnded(mapToItem(root, mouse.x, mouse.y).y - startY)
                active = false
            }
            onCanceled: {
                if (active)
                    np.dragEnded(0)
                active = false
            }
        }

        ColumnLayout {
            id: column
            // Under a settled full-height sheet the controls are out of sight: no Tab stop and
            // no screen-reader node until it closes.
            visible: !queueSheet.covering && !lyricsSheet.covering
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.topMargin: 12
            anchors.bottomMargin: 24
            // Closer together in a short window, so the artwork keeps some of the room.
            spacing: Math.max(12, Math.min(26, Math.round((root.height - 420) / 10)))

            RowLayout {
                id: topBar
                Layout.fillWidth: true
                Layout.leftMargin: -12
                Layout.rightMargin: -12

                IconButton {
                    objectName: "closeButton"
                    systemName: "chevron.down"
                    size: 44
                    iconSize: 18
                    tint: SorvanePalette.textSecondary
                    action: function() { root.closeRequested() }
                }
                Item { Layout.fillWidth: true }
                MicroLabel { text: "Now playing" }
                Item { Layout.fillWidth: true }
                PressableStyle {
                    id: menuButton
                    objectName: "menuButton"
                    Accessible.name: "More"
                    implicitWidth: 44
                    implicitHeight: 44
                    pressedScale: 1
                    action: function() { root.openMenu() }

                    Symbol {
                        anchors.centerIn: parent
                        name: "ellipsis"
                        size: 17
                        color: SorvanePalette.textSecondary
                    }
                }
            }

            // Artwork, square and as wide as the column, shrinking only when height runs out;
            // with less room than a small cover needs it is left out rather than squeezed, and
            // its slot with it, so no empty band stands above the title.
            Item {
                id: artSlot
                readonly property real smallest: 64
                // The height the other rows leave it: what they take, and one gap each, read
                // from their own sizes (never from the slot's, which follows from this).
                readonly property real room: {
                    let taken = 0
                    for (let i = 0; i < column.children.length; ++i) {
                        const row = column.children[i]
                        if (row !== artSlot && row.visible)
                            taken += row.implicitHeight + column.spacing
                    }
                    return column.height - taken
                }
                visible: root.hasSong && room >= smallest
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: width
                Layout.maximumHeight: width

                Item {
                    id: artFrame
                    readonly property bool playing: !!root.player && root.player.isPlaying
                    readonly property bool full: playing && !root.player.isBuffering
                    anchors.centerIn: parent
                    visible: width >= artSlot.smallest
                    width: Math.min(artSlot.width, artSlot.height)
                    height: width
                    scale: full ? 1 : 0.86
                    Behavior on scale {
                        SpringAnimation { spring: Motion.artwork.spring; damping: Motion.artwork.damping; epsilon: 0.001 }
                    }

                    // 0 paused, 1 playing: the shadow's offset, blur and darkness follow it
                    // on the same spring as the scale.
                    property real lift: playing ? 1 : 0
                    Behavior on lift {
                        SpringAnimation { spring: Motion.artwork.spring; damping: Motion.artwork.damping; epsilon: 0.001 }
                    }

                    // Drawn at the two resting blurs and crossfaded, so the spring never
                    // has to blur anew on a frame.
                    // A small cover's shadow would reach the title: a short window draws none.
                    Item {
                        objectName: "artworkShadow"
                        visible: art.width >= 200
                        readonly property real verticalOffset: 7 + 9 * artFrame.lift
                        readonly property real radius: Math.max(0, 12 + 14 * artFrame.lift)
                        readonly property real darkness: Math.min(1, Math.max(0, 0.15 + 0.2 * artFrame.lift))
                        readonly property real wide: Math.min(1, Math.max(0, (radius - 12) / 14))
                        width: art.width
                        height: art.height
                        y: verticalOffset

                        SoftShadow {
                            anchors.fill: parent
                            anchors.margins: -reach
                            radius: art.clipRadius
                            blur: 12
                            color: "black"
                            opacity: parent.darkness * (1 - parent.wide)
                            visible: opacity > 0
                        }
                        SoftShadow {
                            anchors.fill: parent
                            anchors.margins: -reach
                            radius: art.clipRadius
                            blur: 26
                            color: "black"
                            opacity: parent.darkness * parent.wide
                            visible: opacity > 0
                        }
                    }

                    Artwork {
                        id: art
                        objectName: "artwork"
                        anchors.fill: parent
                        Accessible.name: root.hasSong ? root.player.current.title : ""
                        url: root.hasSong ? root.player.current.artworkURL : ""
                        key: root.hasSong ? root.player.current.id : ""
                        cornerRadius: 12
                        // The note stays inside a small cover.
                        glyphSize: Math.min(72, Math.round(width * 0.45))
                    }
                }
            }

            ColumnLayout {
                visible: root.hasSong
                Layout.fillWidth: true
                spacing: 6

                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: root.hasSong ? root.player.current.title : ""
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.serif(30)
                    color: SorvanePalette.textPrimary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "artist"
                    Layout.fillWidth: true
                    text: root.hasSong ? root.player.current.artist : ""
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.body
                    color: SorvanePalette.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            ColumnLayout {
                visible: root.hasSong
                Layout.fillWidth: true
                spacing: 8

                Scrubber {
                    id: scrubber
                    objectName: "scrubber"
                    Layout.fillWidth: true
                    fraction: np.displayedFraction
                    duration: root.player ? root.player.duration : 0
                    onDrag: (f) => np.scrubChanged(f)
                    onEnd: (f) => np.scrubEnded(f)
                    onCancel: np.scrubCancelled()
                }

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "elapsed"
                        text: np.elapsedLabel
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: Typography.caption
                        color: SorvanePalette.textTertiary
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "remaining"
                        text: root.player ? root.player.remainingLabel : ""
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: Typography.caption
                        color: SorvanePalette.textTertiary
                    }
                }
            }

            RowLayout {
                visible: root.hasSong
                Layout.fillWidth: true
                spacing: 0

                IconButton {
                    objectName: "shuffleButton"
                    systemName: "shuffle"
                    size: 44
                    iconSize: 19
                    tint: root.player && root.player.shuffleOn ? SorvanePalette.accent : SorvanePalette.textPrimary
                    action: function() { root.player.toggleShuffle() }
                    Accessible.name: root.player && root.player.shuffleOn ? "Shuffle on" : "Shuffle off"
                    Accessible.checkable: true
                    Accessible.checked: !!root.player && root.player.shuffleOn
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    systemName: "backward.fill"
                    size: 44
                    iconSize: 22
                    tint: SorvanePalette.textPrimary
                    action: function() { root.player.previous() }
                }
                Item { Layout.fillWidth: true }
                PressableStyle {
                    id: playButton
                    objectName: "playButton"
                    readonly property bool buffering: !!root.player && root.player.isBuffering
                    readonly property bool playing: !!root.player && root.player.isPlaying
                    implicitWidth: 76
                    implicitHeight: 76
                    pressedScale: 0.9
                    action: function() { root.player.togglePlayPause() }
                    Accessible.name: playing ? "Pause" : "Play"

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        antialiasing: true
                        color: SorvanePalette.accent
                    }
                    Spinner {
                        anchors.centerIn: parent
                        visible: playButton.buffering
                        color: SorvanePalette.background
                    }
                    Symbol {
                        objectName: "playGlyph"
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: playButton.playing ? 0 : 2
                        visible: !playButton.buffering
                        name: playButton.playing ? "pause.fill" : "play.fill"
                        size: 26
                        color: SorvanePalette.background
                    }
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    systemName: "forward.fill"
                    size: 44
                    iconSize: 22
                    tint: SorvanePalette.textPrimary
                    action: function() { root.player.next(false) }
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "repeatButton"
                    systemName: np.repeatSymbol
                    size: 44
                    iconSize: 19
                    tint: np.repeatActive ? SorvanePalette.accent : SorvanePalette.textTertiary
                    action: function() { root.player.cycleRepeat() }
                    Accessible.name: !np.repeatActive ? "Repeat off" : np.repeatSymbol === "repeat.1" ? "Repeat one" : "Repeat all"
                }
            }

            Text {
                objectName: "failureNotice"
                visible: root.hasSong && root.player.resolveFailed
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.hasSong ? root.player.failureText : ""
                textFormat: Text.PlainText
                font: Typography.caption
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: SorvanePalette.accent
                wrapMode: Text.Wrap
            }

            // Pushes the bottom row down; with no song it fills the rest of the screen.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
                Layout.preferredHeight: 0
            }

            RowLayout {
                objectName: "bottomRow"
                visible: root.hasSong
                Layout.fillWidth: true
                spacing: 20

                PressableStyle {
                    objectName: "lyricsButton"
                    implicitWidth: lyricsText.implicitWidth
                    implicitHeight: 32
                    pressedScale: 1
                    action: function() { root.showLyrics = true }
                    Text {
                        id: lyricsText
                        anchors.centerIn: parent
                        text: "Lyrics"
                        textFormat: Text.PlainText
                        font: Typography.sized(13, Font.Medium)
                        color: SorvanePalette.textSecondary
                    }
                }

                VolumeBar {
                    objectName: "volumeBar"
                    Layout.fillWidth: true
                    volume: root.player ? root.player.volume : 100
                    onMoved: (v) => root.player.volume = v
                }

                PressableStyle {
                    objectName: "queueButton"
                    implicitWidth: queueText.implicitWidth
                    implicitHeight: 32
                    pressedScale: 1
                    action: function() { root.showQueue = true }
                    Text {
                        id: queueText
                        anchors.centerIn: parent
                        text: "Queue"
                        textFormat: Text.PlainText
                        font: Typography.sized(13, Font.Medium)
                        color: SorvanePalette.textSecondary
                    }
                }
            }
        }
    }

    Menu {
        id: menu
        readonly property Item keyboardFocus: PopupFocus { popup: menu; opener: menuButton }
        property var entries: []

        implicitWidth: 270
        padding: 0
        background: SmoothRect {
            implicitWidth: 270
            color: SorvanePalette.card
            radius: 12
            borderColor: SorvanePalette.border
            borderWidth: 0.5
        }

        Instantiator {
            model: menu.entries
            delegate: MenuItem {
                id: entry
                required property var modelData
                // The sleep timer's entry follows the timer while the menu is open.
                text: modelData.action === "sleepTimer" && root.player
                      ? np.sleepTimerMenuLabel(root.player.sleepTimerLabel) : modelData.text
                implicitHeight: 44
                leftPadding: 16
                rightPadding: 16
                onTriggered: root.runMenuAction(modelData.action)
                background: Rectangle {
                    color: entry.highlighted ? SorvanePalette.surface : "transparent"
                    radius: 12
                    // The lighter fill alone barely differs from the menu's own.
                    FocusRing { target: entry; inside: true; radius: 8 }
                }
                contentItem: RowLayout {
                    spacing: 12
                    Text {
                        Layout.fillWidth: true
                        text: entry.text
                        textFormat: Text.PlainText
                        font: Typography.body
                        color: SorvanePalette.textPrimary
                        elide: Text.ElideRight
                    }
                    Symbol {
                        name: entry.modelData.symbol
                        size: 17
                        color: SorvanePalette.textPrimary
                    }
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }

    Sheet {
        id: queueSheet
        objectName: "queueSheet"
        open: root.showQueue
        onClosed: root.showQueue = false
        content: Component { QueueView { player: root.player } }
    }

    Sheet {
        id: lyricsSheet
        objectName: "lyricsSheet"
        open: root.showLyrics
        onClosed: root.showLyrics = false
        content: Component { LyricsView { player: root.player } }
    }

    Sheet {
        id: sleepTimerSheet
        objectName: "sleepTimerSheet"
        open: root.showSleepTimer
        medium: true
        // Opened from the "..." menu, whose entries are gone once it closes.
        returnTo: menuButton
        onClosed: root.showSleepTimer = false
        content: Component { SleepTimerSheet { player: root.player } }
    }
}
