import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Player

// The lyrics sheet: one look-up when shown, then the synced lines following the player (the
// line being sung lit and scrolled to the middle, a tap seeks to it), the plain text, or a note
// that there are none. The header follows the current song even after the lyrics loaded.
Item {
    id: root
    property QtObject player
    readonly property alias model: lyrics
    readonly property alias syncedList: list
    readonly property bool hasSong: !!player && player.current.isValid
    // The sheet's name for a screen reader: what the button that opens it says.
    readonly property string title: "Lyrics"

    signal closeRequested()

    implicitWidth: 375
    implicitHeight: 760

    LyricsModel {
        id: lyrics
        player: root.player
        onScrollRequested: (row) => list.scrollToCentre(row)
    }

    // A new song drops the lines shown. The keyboard on one of them waits on Close while the
    // new song's lyrics load, rather than going with its line, and goes back to the lines (the
    // one being sung, or the first) when they come; with none to show it stays on Close.
    property bool keyboardWaiting: false
    Connections {
        target: lyrics
        function onModelAboutToBeReset() {
            if (!list.activeFocus)
                return
            closeButton.forceActiveFocus(Qt.TabFocusReason)
            root.keyboardWaiting = true
        }
        function onPhaseChanged() {
            if (root.keyboardWaiting && lyrics.phase === LyricsModel.Synced)
                Qt.callLater(root.keyboardBackToTheLines)
        }
    }
    function keyboardBackToTheLines() {
        if (!root.keyboardWaiting || !closeButton.activeFocus || lyrics.phase !== LyricsModel.Synced)
            return
        root.keyboardWaiting = false
        list.focusLine(Math.max(0, lyrics.currentIndex))
    }

    Component.onCompleted: lyrics.load()
    // Shown again after a failed look-up: the service may be back.
    onVisibleChanged: if (visible && lyrics.phase === LyricsModel.Failed) lyrics.retry()

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.card
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 20
            Layout.bottomMargin: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "songTitle"
                    Layout.fillWidth: true
                    text: root.hasSong ? root.player.current.title : ""
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.rounded(15, Font.DemiBold)
                    color: SorvanePalette.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "songArtist"
                    Layout.fillWidth: true
                    text: root.hasSong ? root.player.current.artist : ""
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.rounded(12, Font.Normal)
                    color: SorvanePalette.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            IconButton {
                id: closeButton
                objectName: "closeButton"
                // Left by the listener while the lyrics load: the keyboard stays where it is.
                onActiveFocusChanged: if (!activeFocus) root.keyboardWaiting = false
                systemName: "xmark"
                size: 44
                iconSize: 14
                tint: SorvanePalette.textSecondary
                background: SorvanePalette.surface
                action: function() { root.closeRequested() }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                anchors.centerIn: parent
                visible: lyrics.phase === LyricsModel.Loading
                color: SorvanePalette.textSecondary
            }

            ListView {
                id: list
                objectName: "syncedList"
                anchors.fill: parent
                visible: lyrics.phase === LyricsModel.Synced
                clip: true
                model: lyrics
                spacing: 22
                boundsBehavior: Flickable.StopAtBounds
                header: Item { width: 1; height: 120 }
                footer: Item { width: 1; height: 120 }
                // The lines walk the arrows themselves. The view's own moves, and its current
                // row (which it hands the keyboard whenever it makes it again), would put the
                // keyboard on a row's bare frame, which nothing reads.
                keyNavigationEnabled: false
                currentIndex: -1

                // Puts the keyboard on a line, making it first if it is out of sight.
                function focusLine(row) {
                    if (row < 0 || row >= count)
                        return
                    forceLayout()
                    if (!itemAtIndex(row))
                        positionViewAtIndex(row, ListView.Contain)
                    const item = itemAtIndex(row)
                    if (item)
                        item.button.forceActiveFocus(Qt.TabFocusReason)
                }

                // Centres a row inside the spring of the lyrics scroll; the row may not exist yet.
                function scrollToCentre(row) {
                    const from = contentY
                    positionViewAtIndex(row, ListView.Center)
                    const to = contentY
                    contentY = from
                    scroll.to = to
                    scroll.restart()
                }

                SpringAnimation {
                    id: scroll
                    target: list
                    property: "contentY"
                    spring: Motion.lyricsScroll.spring
                    damping: Motion.lyricsScroll.damping
                    epsilon: 0.25
                }

                delegate: Item {
                    id: line
                    required property int index
                    required property string text
                    required property string spoken
                    readonly property alias button: button
                    readonly property bool sung: index === lyrics.currentIndex
                    width: ListView.view.width
                    implicitHeight: label.implicitHeight

                    MouseArea {
                        id: button
                        objectName: "lyricLine"
                        anchors.fill: parent
                        onClicked: lyrics.seek(line.index)
                        // Each line is a button that plays from it; plain Up and Down walk the
                        // lines and stop at the first and the last. With Ctrl, Alt or Shift
                        // held an arrow is not theirs, and the keyboard stays.
                        activeFocusOnTab: true
                        Keys.onSpacePressed: lyrics.seek(line.index)
                        Keys.onReturnPressed: lyrics.seek(line.index)
                        Keys.onUpPressed: (event) => step(event, -1)
                        Keys.onDownPressed: (event) => step(event, 1)
                        function step(event, by) {
                            if (KeyboardUse.modifierHeld(event.modifiers)) {
                                event.accepted = false
                                return
                            }
                            list.focusLine(line.index + by)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: line.spoken
                        Accessible.focusable: true
                        // The line being sung is the one chosen of the list, as its colour shows.
                        Accessible.selectable: true
                        Accessible.selected: line.sung
                        Accessible.onPressAction: lyrics.seek(line.index)

                        // The line spans the list: the ring's sides go inside it, clear of the
                        // text (which starts 20 in), or the list's edge would cut them off.
                        FocusRing {
                            radius: 10
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                        }

                        // Inside its button, which says it (an instrumental gap by name).
                        Text {
                            id: label
                            x: 20
                            width: parent.width - 40
                            text: line.text
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                            wrapMode: Text.Wrap
                            font: Typography.rounded(24, Font.DemiBold)
                            color: line.sung ? SorvanePalette.textPrimary : SorvanePalette.textTertiary
                        }
                    }
                }
            }

            Flickable {
                anchors.fill: parent
                visible: lyrics.phase === LyricsModel.Plain
                clip: true
                contentWidth: width
                contentHeight: plainText.implicitHeight + 60
                boundsBehavior: Flickable.StopAtBounds

                Text {
                    id: plainText
                    objectName: "plainText"
                    x: 20
                    y: 30
                    width: parent.width - 40
                    text: lyrics.plain
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    font: Typography.rounded(20, Font.Medium)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.round(font.pixelSize * 1.2) + 10
                    color: SorvanePalette.textSecondary
                }
            }

            OutageNotice {
                objectName: "lyricsFailed"
                anchors.centerIn: parent
                width: parent.width
                topPadding: 0
                visible: lyrics.phase === LyricsModel.Failed
                text: lyrics.failedText
                systemName: "text.quote"
                buttonName: "lyricsRetry"
                retry: function() { lyrics.retry() }
            }

            Column {
                objectName: "unavailable"
                anchors.centerIn: parent
                visible: lyrics.phase === LyricsModel.Unavailable
                spacing: 14

                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "text.quote"
                    size: 34
                    color: SorvanePalette.textTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Lyrics aren't available for this song"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.rounded(16, Font.Normal)
                    color: SorvanePalette.textSecondary
                }
            }
        }
    }
}
