import QtQuick
import Sorvane.Design

// A tappable line of text that opens an address through `action`.
Text {
    id: root
    property var action: null

    textFormat: Text.PlainText
    font: Typography.caption
    color: SorvanePalette.textSecondary

    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
}
