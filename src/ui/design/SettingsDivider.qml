import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The hairline between settings rows, indented 16 at the leading edge.
Item {
    implicitHeight: line.implicitHeight
    Layout.fillWidth: true

    Hairline {
        id: line
        x: 16
        width: parent.width - 16
    }
}
