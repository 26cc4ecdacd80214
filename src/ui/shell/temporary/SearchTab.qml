import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// Interim search tab: songs from the catalogue; a tapped song plays with the results as
// its queue.
Rectangle {
    id: root
    objectName: "searchTab"
    color: SorvanePalette.background

    readonly property alias results: results
    readonly property alias field: field

    function play(row) {
        PlayerController.play(results.at(row), results.all())
    }

    SongSearchModel { id: results }

    Timer {
        id: debounce
        interval: 300
        onTriggered: results.search(field.text)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 32
        spacing: 16

        Text {
            Layout.leftMargin: 20
            text: "Search"
            textFormat: Text.PlainText
            font: Typography.sized(30, Font.Bold)
            color: SorvanePalette.textPrimary
        }

        SorvaneField {
            id: field
            objectName: "searchField"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholder: "Songs, artists, albums"
            onTextChanged: debounce.restart()
            onAccepted: {
                debounce.stop()
                results.search(text)
            }
        }

        ListView {
            id: list
            objectName: "searchResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: results
            footer: SorvaneChromePaddingModifier { player: PlayerController }
            delegate: TrackRow {
                required property int index
                required property var model
                x: 20
                width: ListView.view.width - 40
                song: model.song
                showsArtwork: true
                appState: AppState
                isActive: PlayerController.current.id === model.songId
                isPlaying: PlayerController.current.id === model.songId && PlayerController.isPlaying
                action: function() { root.play(index) }
            }
        }
    }
}
