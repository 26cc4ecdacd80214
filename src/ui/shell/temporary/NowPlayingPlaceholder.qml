import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

// Stands in for the now-playing screen until that screen exists: the cover, title, artist,
// the transport and a way back down.
Rectangle {
    id: root
    signal dismiss()
    readonly property var song: PlayerController.current

    color: SorvanePalette.background

    // Swallows taps meant for the screens beneath.
    MouseArea { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        anchors.topMargin: 16
        spacing: 18

        IconButton {
            objectName: "closeButton"
            systemName: "chevron.down"
            action: function() { root.dismiss() }
        }

        Artwork {
            Layout.alignment: Qt.AlignHCenter
            url: root.song.artworkURL
            key: root.song.id
            size: Math.min(root.width - 48, 342)
            cornerRadius: 24
            glyphSize: 64
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: root.song.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Typography.title
                color: SorvanePalette.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: root.song.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Typography.body
                color: SorvanePalette.textSecondary
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 28
            IconButton {
                systemName: "backward.fill"
                iconSize: 24
                action: function() { PlayerController.previous() }
            }
            IconButton {
                systemName: PlayerController.isPlaying ? "pause.fill" : "play.fill"
                size: 64
                iconSize: 26
                background: SorvanePalette.textPrimary
                tint: SorvanePalette.background
                action: function() { PlayerController.togglePlayPause() }
            }
            IconButton {
                systemName: "forward.fill"
                iconSize: 24
                action: function() { PlayerController.next() }
            }
        }

        MicroLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "Interim now-playing screen"
        }

        Item { Layout.fillHeight: true }
    }
}
