import QtQuick
import Sorvane.Design

// One of the app's symbols by name ("play.fill", "heart", "ellipsis"), from the icon font.
Text {
    property string name
    property real size: 17

    text: Symbols.glyph(name)
    textFormat: Text.PlainText
    font.family: Symbols.family
    font.pixelSize: Math.max(1, Math.round(size * Symbols.scale))
    color: SorvanePalette.textPrimary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // A glyph, not words: the control around it carries the name.
    Accessible.ignored: true
}
