import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Browse
import Sorvane.Player

// The queue sheet: the song now playing and the queue, always editable (drag a row by its
// handle to move it, use its remove control or swipe it left to delete it). Edits go straight to the player's
// queue. "Add to queue" opens the add-songs sheet, whose picks are appended through the player.
Item {
    id: root
    property QtObject player
    property bool showAddSongs: false
    // The sheet's name for a screen reader, as its heading shows it.
    readonly property string title: "Queue"
    readonly property alias editor: editor
    readonly property alias list: list
    readonly property alias addSongsSheet: addSongs
    readonly property bool hasSong: !!player && player.current.isValid
    readonly property int queueCount: player ? player.queue.count : 0
    readonly property real rowHeight: 64
    // How far a row must be swiped left for letting go to remove it.
    readonly property real swipeThreshold: 120

    signal closeRequested()

    // The sheet opens with the keyboard on a control that changes nothing by itself: "Add to
    // queue" ("Browse music" with nothing queued), not the first row's remove control. Later
    // than the sheet's own hand-off to its first control, which then leaves it be.
    function focusStart() {
        const start = root.queueCount > 0 ? addToQueueButton : browseMusicButton
        if (start.visible)
            start.forceActiveFocus(Qt.TabFocusReason)
    }
    Component.onCompleted: Qt.callLater(root.focusStart)

    // After a Delete from the keyboard, the keyboard goes on to the row that took the deleted
    // one's place (the one before, for the last), or to what follows an emptied list, rather
    // than nowhere.
    function focusAfterRemoval(index) {
        if (list.count === 0) {
            addToQueueButton.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const at = Math.min(index, list.count - 1)
        list.positionViewAtIndex(at, ListView.Contain)
        const next = list.itemAtIndex(at)
        if (next)
            next.removeControl.forceActiveFocus(Qt.TabFocusReason)
    }

    // After a move from the keyboard, the keyboard stays on the moved row's handle at its new
    // place. (Tab walks the rows as they are shown: it puts them in that order first.)
    function afterMove(movedTo) {
        list.forceLayout()
        if (movedTo < 0)
            return
        list.positionViewAtIndex(movedTo, ListView.Contain)
        const moved = list.itemAtIndex(movedTo)
        if (moved && !moved.dragHandle.activeFocus)
            moved.dragHandle.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: 375
    implicitHeight: 760

    QueueEditor {
        id: editor
        player: root.player
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.card
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            implicitWidth: 36
            implicitHeight: 5
            radius: 2.5
            color: SorvanePalette.border
        }

        Text {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: root.title
            textFormat: Text.PlainText
            font: Typography.title
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: SorvanePalette.textPrimary
        }

        ColumnLayout {
            objectName: "nowPlayingSection"
            visible: root.hasSong
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10

            MicroLabel { text: "Now playing" }

            SmoothRect {
                Layout.fillWidth: true
                implicitHeight: 44 + 20
                color: SorvanePalette.accentDeep
                radius: 12

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 12

                    Artwork {
                        url: root.hasSong ? root.player.current.artworkURL : ""
                        key: root.hasSong ? root.player.current.id : ""
                        size: 44
                        cornerRadius: 8
                        glyphSize: 15
                    }

                    ColumnLayout {
                        objectName: "nowPlayingSong"
                        Layout.fillWidth: true
                        spacing: 2
                        Accessible.role: Accessible.StaticText
                        Accessible.name: root.hasSong ? MusicRules.spokenSong(root.player.current.title, root.player.current.artist) : ""

                        Text {
                            Layout.fillWidth: true
                            text: root.hasSong ? root.player.current.title : ""
                            textFormat: Text.PlainText
                            font: Typography.sized(15, Font.Medium)
                            color: SorvanePalette.accent
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            Layout.fillWidth: true
                            text: root.hasSong ? root.player.current.artist : ""
                            textFormat: Text.PlainText
                            font: Typography.sized(12, Font.Normal)
                            color: SorvanePalette.textSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }

                    EqualizerBars {
                        objectName: "equalizer"
                        isAnimating: !!root.player && root.player.isPlaying
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20

            MicroLabel {
                Layout.alignment: Qt.AlignBaseline
                text: "Next up"
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "songCount"
                Layout.alignment: Qt.AlignBaseline
                text: root.queueCount + " songs"
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "emptyNote"
                anchors.centerIn: parent
                visible: root.queueCount === 0
                spacing: 14

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Your queue is empty"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.body
                    color: SorvanePalette.textSecondary
                }
                PressableStyle {
                    id: browseMusicButton
                    objectName: "browseMusic"
                    anchors.horizontalCenter: parent.horizontalCenter
                    implicitWidth: browseText.implicitWidth
                    implicitHeight: 32
                    pressedScale: 1
                    action: function() { root.closeRequested() }

                    Text {
                        id: browseText
                        anchors.centerIn: parent
                        text: "Browse music"
                        textFormat: Text.PlainText
                        font: Typography.sized(14, Font.Medium)
                        color: SorvanePalette.accent
                    }
                }
            }

            ListView {
                id: list
                objectName: "queueList"
                anchors.fill: parent
                visible: root.queueCount > 0
                clip: true
                model: root.player ? root.player.queue : null
                boundsBehavior: Flickable.StopAtBounds
                interactive: dragFrom < 0
                // The rows' controls take the arrows themselves. The view's own moves, and its
                // current row (which it hands the keyboard whenever that row moves), would put
                // the keyboard on a row's bare frame, which nothing reads.
                keyNavigationEnabled: false
                currentIndex: -1

                // The row being dragged, how far, and where it would land.
                property int dragFrom: -1
                property real dragOffset: 0
                readonly property int dragTo: dragFrom < 0 ? -1
                    : editor.dropPosition(dragFrom, dragOffset, root.rowHeight, count)

                delegate: Item {
                    id: row
                    required property int index
                    required property string songId
                    required property string title
                    required property string artist
                    required property url artworkURL

                    property bool confirming: false
                    readonly property alias removeControl: removeControl
                    readonly property alias dragHandle: dragHandle

                    // Plain Up and Down on the handle move the row a place; with Ctrl, Alt or
                    // Shift held the arrow is not the handle's, and nothing moves.
                    function moveBy(event, by) {
                        if (KeyboardUse.modifierHeld(event.modifiers)) {
                            event.accepted = false
                            return
                        }
                        const to = row.index + by
                        if (to < 0 || to >= list.count)
                            return
                        if (editor.move([row.index], by < 0 ? to : to + 1, editor.revision))
                            root.afterMove(to)
                    }

                    // How far the row is swiped left (0 or less).
                    property real swipe: 0
                    Behavior on swipe {
                        enabled: !swipeArea.swiping
                        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
                    }
                    readonly property bool dragged: list.dragFrom === index
                    // Rows between the dragged row and its landing place step aside.
                    readonly property real shift: {
                        if (list.dragFrom < 0 || dragged)
                            return 0
                        if (list.dragFrom < index && index <= list.dragTo)
                            return -root.rowHeight
                        if (list.dragTo <= index && index < list.dragFrom)
                            return root.rowHeight
                        return 0
                    }

                    width: ListView.view.width
                    height: root.rowHeight
                    z: dragged ? 10 : 0

                    Item {
                        id: body
                        width: parent.width
                        height: parent.height
                        y: row.dragged ? list.dragOffset : row.shift
                        Behavior on y {
                            enabled: !row.dragged && list.dragFrom >= 0
                            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
                        }

                        Rectangle {
                            anchors.fill: parent
                            visible: row.dragged
                            color: SorvanePalette.surface
                            opacity: 0.9
                        }

                        Hairline {
                            visible: row.index === 0 && !row.dragged
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                        }
                        Hairline {
                            objectName: "queueSeparator"
                            anchors.left: parent.left
                            anchors.leftMargin: 20
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                        }

                        // Swiping the row left uncovers "Delete"; let go past the threshold and
                        // the row is removed, short of it and the row slides back.
                        Rectangle {
                            anchors.right: parent.right
                            width: -row.swipe
                            height: parent.height
                            visible: row.swipe < 0
                            clip: true
                            color: SorvanePalette.accent
                            Text {
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Delete"
                                textFormat: Text.PlainText
                                font: Typography.bodyMedium
                                color: "white"
                            }
                        }
                        MouseArea {
                            id: swipeArea
                            objectName: "swipeArea"
                            anchors.fill: parent
                            // The swipe is a pointer gesture; the remove control does the same.
                            Accessible.ignored: true
                            enabled: list.dragFrom < 0
                            property real startX: 0
                            property int startRevision: 0
                            property bool swiping: false
                            onPressed: (mouse) => {
                                startX = mouse.x
                                startRevision = editor.revision
                                swiping = false
                            }
                            onPositionChanged: (mouse) => {
                                const dx = mouse.x - startX
                                if (!swiping && dx <= -Qt.styleHints.startDragDistance) {
                                    // Horizontal from here on: the list does not take it over.
                                    swiping = true
                                    preventStealing = true
                                    row.confirming = false
                                }
                                if (swiping)
                                    row.swipe = Math.min(0, dx)
                            }
                            onReleased: {
                                const remove = swiping && -row.swipe >= root.swipeThreshold
                                swiping = false
                                preventStealing = false
                                if (remove)
                                    editor.remove([row.index], startRevision)
                                row.swipe = 0
                            }
                            onCanceled: {
                                swiping = false
                                preventStealing = false
                                row.swipe = 0
                            }
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: row.confirming ? 96 : 16
                            transform: Translate { x: row.swipe }
                            spacing: 12
                            Behavior on anchors.rightMargin { NumberAnimation { duration: 200 } }

                            // The remove control.
                            Item {
                                id: removeControl
                                objectName: "removeControl"
                                implicitWidth: 22
                                implicitHeight: 22
                                activeFocusOnTab: true
                                Keys.onSpacePressed: row.confirming = !row.confirming
                                Keys.onReturnPressed: row.confirming = !row.confirming
                                Accessible.role: Accessible.Button
                                Accessible.name: "Remove " + MusicRules.spokenSong(row.title, row.artist)
                                // It uncovers and hides the row's Delete: a reader hears which.
                                Accessible.checkable: true
                                Accessible.checked: row.confirming
                                Accessible.description: row.confirming ? "Delete button shown" : ""
                                Accessible.focusable: true
                                Accessible.onPressAction: row.confirming = !row.confirming

                                FocusRing {}

                                Rectangle {
                                    anchors.fill: parent
                                    radius: width / 2
                                    antialiasing: true
                                    color: SorvanePalette.accent
                                    rotation: row.confirming ? -90 : 0
                                    Behavior on rotation { NumberAnimation { duration: 200 } }

                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 10
                                        height: 2
                                        radius: 1
                                        color: "white"
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -10
                                    onClicked: row.confirming = !row.confirming
                                }
                            }

                            Artwork {
                                url: row.artworkURL
                                key: row.songId
                                size: 44
                                cornerRadius: 8
                                glyphSize: 15
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Accessible.role: Accessible.StaticText
                                Accessible.name: MusicRules.spokenSong(row.title, row.artist)

                                Text {
                                    Layout.fillWidth: true
                                    text: row.title
                                    textFormat: Text.PlainText
                                    font: Typography.sized(15, Font.Normal)
                                    color: SorvanePalette.textPrimary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.artist
                                    textFormat: Text.PlainText
                                    font: Typography.sized(12, Font.Normal)
                                    color: SorvanePalette.textSecondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }

                            // The drag handle.
                            Item {
                                id: dragHandle
                                objectName: "dragHandle"
                                visible: !row.confirming
                                implicitWidth: 22
                                implicitHeight: 44
                                // From the keyboard the handle moves its row a place up or down.
                                activeFocusOnTab: true
                                Keys.onUpPressed: (event) => row.moveBy(event, -1)
                                Keys.onDownPressed: (event) => row.moveBy(event, 1)
                                Accessible.role: Accessible.Button
                                Accessible.name: "Move " + MusicRules.spokenSong(row.title, row.artist)
                                Accessible.description: "Up and Down arrows move the song"
                                Accessible.focusable: true

                                FocusRing {}

                                Column {
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Repeater {
                                        model: 3
                                        Rectangle { width: 18; height: 2; radius: 1; color: SorvanePalette.textTertiary }
                                    }
                                }

                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -8
                                    preventStealing: true
                                    property real startY: 0
                                    property int startRevision: 0
                                    onPressed: (mouse) => {
                                        startY = mapToItem(list, mouse.x, mouse.y).y
                                        startRevision = editor.revision
                                        list.dragOffset = 0
                                        list.dragFrom = row.index
                                    }
                                    onPositionChanged: (mouse) => {
                                        if (list.dragFrom >= 0)
                                            list.dragOffset = mapToItem(list, mouse.x, mouse.y).y - startY
                                    }
                                    onReleased: {
                                        const from = list.dragFrom
                                        const destination = editor.dropDestination(from, list.dragOffset,
                                                                                        root.rowHeight, list.count)
                                        list.dragFrom = -1
                                        list.dragOffset = 0
                                        if (from >= 0 && editor.move([from], destination, startRevision))
                                            root.afterMove(-1)
                                    }
                                    onCanceled: {
                                        list.dragFrom = -1
                                        list.dragOffset = 0
                                    }
                                }
                            }
                        }

                        // Delete confirmation, uncovered when the remove control is tapped. After the
                        // row's controls in the tree, so Tab reaches it right after that remove
                        // control (the drag handle is hidden meanwhile).
                        PressableStyle {
                            id: deleteButton
                            objectName: "deleteButton"
                            anchors.right: parent.right
                            width: 80
                            height: parent.height
                            visible: row.confirming
                            pressedScale: 1
                            Accessible.name: "Delete " + MusicRules.spokenSong(row.title, row.artist)
                            // It fills the row: the ring goes inside, dark on the accent.
                            focusRing.inside: true
                            focusRing.radius: 6
                            focusRing.border.color: SorvanePalette.accentDeep
                            action: function() {
                                const fromKeyboard = deleteButton.activeFocus
                                const at = row.index
                                row.confirming = false
                                if (editor.remove([at], editor.revision) && fromKeyboard)
                                    root.focusAfterRemoval(at)
                            }

                            Rectangle {
                                anchors.fill: parent
                                color: SorvanePalette.accent
                            }
                            Text {
                                anchors.centerIn: parent
                                text: "Delete"
                                textFormat: Text.PlainText
                                font: Typography.bodyMedium
                                color: "white"
                            }
                        }
                    }
                }
            }
        }

        PressableStyle {
            id: addToQueueButton
            objectName: "addToQueue"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
            implicitHeight: 52
            pressedScale: 1
            action: function() { root.showAddSongs = true }

            SmoothRect {
                anchors.fill: parent
                radius: height / 2
                borderWidth: 1
                borderColor: SorvanePalette.border
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "plus"
                    size: 15
                    color: SorvanePalette.textSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add to queue"
                    textFormat: Text.PlainText
                    font: Typography.sized(15, Font.Medium)
                    color: SorvanePalette.textPrimary
                }
            }
        }
    }

    Sheet {
        id: addSongs
        open: root.showAddSongs
        onClosed: root.showAddSongs = false
        content: Component {
            AddSongsSheet {
                onAdd: (song) => editor.add(song)
            }
        }
    }
}
