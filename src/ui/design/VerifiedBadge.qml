import QtQuick
import Sorvane.Design

// The verified seal: accent-to-violet gradient with a faint accent glow.
Item {
    id: root
    property real size: 9

    implicitWidth: Math.round(size * Symbols.scale)
    implicitHeight: Math.round(size * Symbols.scale)

    GradientGlyph {
        anchors.centerIn: parent
        width: parent.width + 8
        height: parent.height + 8
        glyph: Symbols.glyph("checkmark.seal.fill")
        pixelSize: root.size * Symbols.scale
        startColor: SorvanePalette.accent
        endColor: SorvanePalette.violet
        shadowColor: Qt.rgba(SorvanePalette.accent.r, SorvanePalette.accent.g, SorvanePalette.accent.b, 0.35)
        shadowRadius: 2
    }
}
