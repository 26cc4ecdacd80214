import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// A card around settings rows: rows stacked with no spacing on the card colour.
Item {
    id: root
    default property alias content: column.data

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    Layout.fillWidth: true

    SmoothRect {
        anchors.fill: parent
        color: SorvanePalette.card
        radius: 12
        borderColor: SorvanePalette.border
        borderWidth: 0.5
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
    }
}
