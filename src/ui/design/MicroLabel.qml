import QtQuick
import Sorvane.Design

// The small upper-case section label.
Text {
    textFormat: Text.PlainText
    font.family: Typography.micro.family
    font.pixelSize: Typography.micro.pixelSize
    font.weight: Typography.micro.weight
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.5
    color: SorvanePalette.textTertiary
}
