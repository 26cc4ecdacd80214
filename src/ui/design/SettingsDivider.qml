import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The hairline between settings rows, indented 16 at the leading edge.
Item {
    implicitHeight: 0.5
    Layout.fillWidth: true

    Rectangle {
        x: 16
        width: parent.width - 16
        height: 0.5
        antialiasing: true
        color: SorvanePalette.border
    }
}
