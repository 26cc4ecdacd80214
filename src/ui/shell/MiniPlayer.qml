import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// The compact player above the tab bar: artwork, title and artist, play/pause (a spinner
// while buffering), the sleep-timer mark, and a thin progress bar that can be dragged to
// seek. A tap anywhere on the row but the button opens the now-playing screen.
Item {
    id: root
    // Arrows keep to it: they neither leave it for the screen nor come into it from there.
    readonly property bool arrowRegion: true
    property var song: PlayerController.current
    // Why the song is not sounding, in the now-playing screen's words; empty while it can play.
    readonly property string failure: PlayerController.failureText
    // What the material blurs, and the row's top-left corner in its coordinates.
    property Item backdrop: null
    property point backdropOrigin: Qt.point(0, 0)
    signal expand()

    readonly property alias scrub: scrub
    readonly property alias dragArea: gesture
    readonly property alias playButton: playButton

    height: 64

    // For the keyboard and screen readers the row is one button that opens now playing.
    activeFocusOnTab: enabled
    Keys.onReturnPressed: expand()
    Keys.onEnterPressed: expand()
    Accessible.role: Accessible.Button
    Accessible.name: song.title
    Accessible.description: failure || song.artist
    Accessible.focusable: true
    Accessible.onPressAction: expand()

    FocusRing { radius: 29 }

    MiniPlayerScrub {
        id: scrub
        player: PlayerController
        width: root.width
    }

    // Whatever takes the drag away (the cover opening, the chrome going away, the screen
    // being left) ends the scrub, so the progress never stays frozen.
    onEnabledChanged: if (!enabled) scrub.cancel()
    onVisibleChanged: if (!visible) scrub.cancel()

    ChromeShadow {
        anchors.fill: parent
        radius: 24
        shadowOpacity: 0.55
        shadowRadius: 16
        offsetY: 12
    }

    ChromeMaterial {
        objectName: "miniPlayerMaterial"
        anchors.fill: parent
        radius: 24
        backdrop: root.backdrop
        backdropOrigin: root.backdropOrigin
    }
    SmoothRect {
        anchors.fill: parent
        radius: 24
        color: Qt.rgba(SorvanePalette.card.r, SorvanePalette.card.g, SorvanePalette.card.b, 0.92)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 8
        spacing: 12

        Artwork {
            url: root.song.artworkURL
            key: root.song.id
            size: 44
            cornerRadius: 12
            isCircle: false
            glyphSize: 16
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: 0
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: root.song.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.sized(15, Font.Medium)
                color: SorvanePalette.textPrimary
            }
            // The artist, or in its place why the song does not play.
            Text {
                objectName: "miniSubtitle"
                Layout.fillWidth: true
                text: root.failure || root.song.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.sized(12, Font.Normal)
                color: root.failure ? SorvanePalette.accent : SorvanePalette.textSecondary
            }
        }

        // A flexible space of at least 8 points before the controls.
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }

        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44

            Spinner {
                anchors.centerIn: parent
                visible: PlayerController.isBuffering
                color: SorvanePalette.textSecondary
            }
            IconButton {
                id: playButton
                objectName: "miniPlayPause"
                anchors.fill: parent
                visible: !PlayerController.isBuffering
                systemName: PlayerController.isPlaying ? "pause.fill" : "play.fill"
                size: 44
                iconSize: 16
                tint: SorvanePalette.textPrimary
                background: "transparent"
                action: function() { PlayerController.togglePlayPause() }
            }
        }

        Symbol {
            visible: PlayerController.sleepTimerRemaining !== undefined
            name: "moon.zzz.fill"
            size: 11
            color: SorvanePalette.textTertiary
        }
    }

    // The progress bar on the bottom edge, cut off by the row's rounded shape.
    ClippedBar {
        anchors.fill: parent
        clipRadius: 24
        color: SorvanePalette.accent
        bar: Qt.rect(20, root.height - 3, scrub.barWidth, 3)
    }

    SmoothRect {
        anchors.fill: parent
        radius: 24
        color: "transparent"
        borderColor: SorvanePalette.border
        borderWidth: 0.5
    }

    // One gesture for the whole row and 10 points round it. A press that moves past the
    // drag distance inside the seek area (the bar's box widened by 20 on each side over the
    // whole row, plus 10 all round; it grows with the progress) scrubs and seeks where it
    // lifts. A press that lifts without moving is a tap: on the row it opens the now-playing
    // screen, whatever the progress. The play/pause button keeps its own taps.
    MouseArea {
        id: gesture
        objectName: "miniSeekArea"
        readonly property rect seekArea: ShellRules.dragArea(root.width, scrub.displayedProgress)
        property point pressAt
        property bool canSeek: false
        property bool moved: false
        property bool seeking: false
        x: -10
        y: -10
        width: root.width + 20
        height: root.height + 20
        preventStealing: true

        function rowPoint(mouse) { return Qt.point(mouse.x + x, mouse.y + y) }

        onPressed: (mouse) => {
            const p = rowPoint(mouse)
            const onButton = playButton.mapFromItem(root, p.x, p.y)
            if (playButton.visible && playButton.contains(onButton)) {
                mouse.accepted = false
                return
            }
            pressAt = p
            moved = false
            seeking = false
            canSeek = p.x >= seekArea.x && p.x <= seekArea.x + seekArea.width
                      && p.y >= seekArea.y && p.y <= seekArea.y + seekArea.height
        }
        onPositionChanged: (mouse) => {
            const p = rowPoint(mouse)
            if (!moved && Math.hypot(p.x - pressAt.x, p.y - pressAt.y) >= Qt.styleHints.startDragDistance)
                moved = true
            if (!seeking && moved && canSeek)
                seeking = true
            if (seeking)
                scrub.changed(p.x)
        }
        onReleased: (mouse) => {
            const p = rowPoint(mouse)
            if (seeking) {
                seeking = false
                scrub.ended(p.x)
            } else if (!moved && pressAt.x >= 0 && pressAt.x <= root.width && pressAt.y >= 0 && pressAt.y <= root.height) {
                root.expand()
            }
        }
        onCanceled: {
            seeking = false
            scrub.cancel()
        }
    }
}
