import QtQuick
import Sorvane.Design

// A tappable line of text that opens an address through `action`.
Text {
    id: root
    property var action: null

    textFormat: Text.PlainText
    font: Typography.caption
    color: SorvanePalette.textSecondary
    activeFocusOnTab: true
    Keys.onSpacePressed: if (typeof action === "function") action()
    Keys.onReturnPressed: if (typeof action === "function") action()
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: if (typeof action === "function") action()

    // Round ends clear of the first and last letters.
    FocusRing {
        anchors.leftMargin: -12
        anchors.rightMargin: -12
    }

    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
}
