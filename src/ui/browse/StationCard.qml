import QtQuick
import Sorvane.Design

// A radio station: the genre on its deep colour with the radio-waves glyph in its accent, and
// a small spinner beside the name while it loads.
PressableStyle {
    id: root
    property string name
    property color background
    property color accent
    property bool isLoading: false

    implicitWidth: 165
    implicitHeight: 112

    SmoothRect {
        anchors.fill: parent
        radius: 12
        color: root.background
    }

    Symbol {
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        name: "dot.radiowaves.left.and.right"
        size: 30
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.55)
    }

    Row {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 14
        spacing: 8

        Text {
            width: Math.min(implicitWidth, root.width - 28 - (spinner.visible ? spinner.width + 8 : 0))
            objectName: "stationName"
            text: root.name
            textFormat: Text.PlainText
            font: Typography.sized(16, Font.Medium)
            // The station colours are dark in every theme.
            color: SorvanePalette.textOnDark
            elide: Text.ElideRight
        }
        Spinner {
            id: spinner
            objectName: "stationSpinner"
            visible: root.isLoading
            anchors.verticalCenter: parent.verticalCenter
            scale: 0.7
            color: SorvanePalette.textOnDark
        }
    }
}
