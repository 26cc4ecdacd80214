import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Browse

// Search the catalogue and pick songs one by one. Every tap on a row's pick button hands the
// song over through add(song) (handled as onAdd by whoever opened the sheet) and marks it;
// "Done" asks the presenter to close the sheet (closeRequested). Closing discards everything,
// including a search still waiting or running.
Item {
    id: root
    readonly property alias model: songs
    readonly property alias searchField: field
    readonly property alias list: list
    // The sheet's name for a screen reader, and the bar's heading.
    readonly property string title: "Add songs"

    signal add(var song)
    signal closeRequested()

    implicitWidth: 375
    implicitHeight: 700

    AddSongsModel {
        id: songs
        onPicked: (song) => root.add(song)
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.card
    }

    // Inline navigation bar.
    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44

        Text {
            anchors.centerIn: parent
            text: root.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Typography.sized(17, Font.DemiBold)
            color: SorvanePalette.textPrimary
        }

        PressableStyle {
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            pressedScale: 1
            implicitWidth: doneText.implicitWidth
            implicitHeight: 44
            // The ring hugs the word inside the bar's height (the sheet's top edge would cut one
            // round the whole bar), its round ends clear of the letters.
            focusRing.anchors.topMargin: 6
            focusRing.anchors.bottomMargin: 6
            focusRing.anchors.leftMargin: -12
            focusRing.anchors.rightMargin: -12
            action: function() { root.closeRequested() }

            Text {
                id: doneText
                anchors.verticalCenter: parent.verticalCenter
                text: "Done"
                textFormat: Text.PlainText
                font: Typography.sized(17, Font.DemiBold)
                color: SorvanePalette.accent
            }
        }
    }

    ColumnLayout {
        anchors.top: bar.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 16

        SearchField {
            id: field
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholder: "Artists, songs, albums"
            onTextChanged: songs.query = text
        }

        // The catalogue could not be reached: not the same as a search that found nothing.
        OutageNotice {
            objectName: "addSongsFailed"
            visible: songs.searchFailed && songs.count === 0
            Layout.fillWidth: true
            topPadding: 40
            buttonName: "addSongsRetry"
            retry: function() { songs.retry() }
        }

        ListView {
            id: list
            // Its controls walk the arrows themselves; the view's own moves would take the
            // keyboard off a control onto the row behind it when one passes a key on (Ctrl, Alt or
            // Shift held).
            keyNavigationEnabled: false
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: songs
            boundsBehavior: Flickable.StopAtBounds

            delegate: Item {
                id: row
                required property int index
                required property string songId
                required property string title
                required property string artist
                required property url artworkURL
                required property bool isAdded

                width: ListView.view.width
                implicitHeight: 44 + 16

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.topMargin: 8
                    anchors.bottomMargin: 8
                    spacing: 12

                    Artwork {
                        url: row.artworkURL
                        key: row.songId
                        size: 44
                        cornerRadius: 12
                        glyphSize: 15
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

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

                    PressableStyle {
                        objectName: "pickButton"
                        Accessible.name: (row.isAdded ? "Added " : "Add ") + MusicRules.spokenSong(row.title, row.artist)
                        Accessible.checkable: true
                        Accessible.checked: row.isAdded
                        implicitWidth: 30
                        implicitHeight: 44
                        pressedScale: 0.88
                        action: function() { songs.pick(row.index) }

                        Symbol {
                            anchors.centerIn: parent
                            name: row.isAdded ? "checkmark.circle.fill" : "plus.circle"
                            size: 22
                            color: row.isAdded ? SorvanePalette.success : SorvanePalette.accent
                        }
                    }
                }
            }
        }
    }
}
