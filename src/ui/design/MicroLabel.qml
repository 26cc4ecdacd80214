import QtQuick
import Sorvane.Design

// The small upper-case section label. A screen reader hears it as a section heading, unless
// `heading` is off (a field's label, a date line), then as plain text.
Text {
    property bool heading: true
    textFormat: Text.PlainText
    font.family: Typography.micro.family
    font.pixelSize: Typography.micro.pixelSize
    font.weight: Typography.micro.weight
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.5
    color: SorvanePalette.textTertiary
    Accessible.role: heading ? Accessible.Heading : Accessible.StaticText
    Accessible.name: text
}
