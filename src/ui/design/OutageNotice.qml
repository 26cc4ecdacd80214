import QtQuick
import Sorvane.Design

// What a screen shows when a service it loads from could not be reached or read (no answer, an
// error page, a body that does not decode): the app's own sentence and "Try again". While a
// retry runs (`busy`) a spinner stands in for the button, so a second tap cannot pile up loads.
Column {
    id: root
    property string text: "Couldn't reach the catalogue"
    property string systemName: "wifi.exclamationmark"
    property var retry: null
    property bool busy: false
    // Where the keyboard goes when "Try again" had it: the button leaves with the failure.
    property Item focusAfterRetry: null
    // The button's name, for tests and screen readers' trees.
    property alias buttonName: button.objectName

    topPadding: 80
    spacing: 14

    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.systemName
        size: 34
        color: SorvanePalette.textTertiary
    }
    Text {
        objectName: "outageText"
        width: parent.width - 40
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: SorvanePalette.textSecondary
    }
    SecondaryButton {
        id: button
        visible: !root.busy
        anchors.horizontalCenter: parent.horizontalCenter
        title: "Try again"
        action: function() {
            const hadKeyboard = button.activeFocus
            if (typeof root.retry === "function")
                root.retry()
            if (hadKeyboard && root.focusAfterRetry)
                root.focusAfterRetry.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    Item {
        visible: root.busy
        width: parent.width
        height: button.implicitHeight
        Spinner {
            anchors.centerIn: parent
            color: SorvanePalette.textSecondary
        }
    }
}
