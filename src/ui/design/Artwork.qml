import QtQuick
import Sorvane.Design

// A cover over its tinted music-note placeholder. Without `size` it takes the space it is
// given; the image (http(s) only) covers the placeholder once loaded, never before.
ArtworkBase {
    id: root
    readonly property alias imageStatus: image.status

    // Named by its screen with the song's or album's title; unnamed artwork is decoration.
    Accessible.role: Accessible.Graphic
    Accessible.ignored: Accessible.name === ""

    SmoothRect {
        anchors.fill: parent
        color: root.tint.bg
        radius: root.clipRadius
    }

    Symbol {
        anchors.centerIn: parent
        name: "music.note"
        size: root.glyphSize
        color: root.tint.fg
    }

    PhaseImage {
        id: image
        anchors.fill: parent
        source: root.url
        radius: root.clipRadius
    }
}
