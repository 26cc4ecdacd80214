import QtQuick
import Sorvane.Design

// A playlist's cover: a 2 × 2 grid when its first four songs all have artwork, else one
// artwork (the first cover there is, or the placeholder tinted by `playlistKey`).
Item {
    id: root
    property var songs: []
    property string playlistKey
    property real cornerRadius: 12
    readonly property var addresses: MusicRules.mosaicAddresses(songs)
    readonly property bool isGrid: addresses.length >= 4
    readonly property real side: Math.min(width, height)

    implicitWidth: 160
    implicitHeight: width

    Item {
        id: square
        anchors.centerIn: parent
        width: root.side
        height: root.side

        Artwork {
            anchors.fill: parent
            visible: !root.isGrid
            url: !root.isGrid && root.addresses.length > 0 ? root.addresses[0] : ""
            key: root.playlistKey
            cornerRadius: 12
            glyphSize: 34
        }

        Grid {
            visible: root.isGrid
            columns: 2
            spacing: 0

            Repeater {
                model: 4

                Item {
                    required property int index
                    width: root.side / 2
                    height: root.side / 2

                    SmoothRect {
                        anchors.fill: parent
                        color: SorvanePalette.surface
                        radius: root.cornerRadius
                        corners: 1 << parent.index
                    }
                    PhaseImage {
                        anchors.fill: parent
                        source: root.isGrid ? root.addresses[parent.index] : ""
                        radius: root.cornerRadius
                        corners: 1 << parent.index
                    }
                }
            }
        }
    }
}
