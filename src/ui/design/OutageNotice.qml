import QtQuick
import Sorvane.Design

// What a screen shows when a service it loads from could not be reached or read (no answer, an
// error page, a body that does not decode): the app's own sentence and "Try again". While a
// retry runs (`busy`) a spinner stands in for the button, so a second tap cannot pile up loads.
// The sentence is an alert. "Try again" pressed from the keyboard keeps the keyboard on the
// notice while the retry runs; then it goes to what came in its place, or, failed again, to
// the sentence, so a reader says it anew.
Column {
    id: root
    property string text: "Couldn't reach the catalogue"
    property string systemName: "wifi.exclamationmark"
    property var retry: null
    property bool busy: false
    // Where the keyboard goes when "Try again" had it, at once (a field the listener types
    // into again); without one it waits for the retry's outcome.
    property Item focusAfterRetry: null
    // The button's name, for tests and screen readers' trees.
    property alias buttonName: button.objectName
    // A retry asked for from the keyboard, whose outcome takes the keyboard.
    property bool answerPending: false

    function settleRetry() {
        if (!answerPending || busy)
            return
        answerPending = false
        if (root.visible) {
            sentence.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        // Gone: the keyboard goes on to the first control after the notice, which the content
        // that loaded put there; failing that, to the first of the screen.
        const next = root.nextItemInFocusChain(true)
        if (next && next !== root && next.visible)
            next.forceActiveFocus(Qt.TabFocusReason)
    }
    onBusyChanged: Qt.callLater(settleRetry)
    onVisibleChanged: Qt.callLater(settleRetry)

    topPadding: 80
    spacing: 14

    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.systemName
        size: 34
        color: SorvanePalette.textTertiary
    }
    Text {
        id: sentence
        objectName: "outageText"
        width: parent.width - 40
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        // It may be given the keyboard, so the reader says it; never a Tab stop.
        Accessible.focusable: true
        color: SorvanePalette.textSecondary

        // From here Tab goes on to "Try again", as from any control before it.
        Keys.onTabPressed: step(true)
        Keys.onBacktabPressed: step(false)
        function step(forward) {
            const next = nextItemInFocusChain(forward)
            if (next && next !== sentence)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }

        FocusRing {
            anchors.leftMargin: -8
            anchors.rightMargin: -8
            anchors.topMargin: -4
            anchors.bottomMargin: -4
            radius: 6
        }
    }
    SecondaryButton {
        id: button
        visible: !root.busy
        anchors.horizontalCenter: parent.horizontalCenter
        title: "Try again"
        action: function() {
            const hadKeyboard = button.activeFocus
            if (hadKeyboard && !root.focusAfterRetry) {
                // The button hides while the retry runs: the keyboard waits on the spinner.
                root.answerPending = true
                waiting.forceActiveFocus(Qt.OtherFocusReason)
            }
            if (typeof root.retry === "function")
                root.retry()
            if (hadKeyboard && root.focusAfterRetry)
                root.focusAfterRetry.forceActiveFocus(Qt.TabFocusReason)
            Qt.callLater(root.settleRetry)
        }
    }
    Item {
        id: waiting
        visible: root.busy
        width: parent.width
        height: button.implicitHeight
        Accessible.role: Accessible.StaticText
        Accessible.name: "Loading"
        Accessible.focusable: true
        Spinner {
            anchors.centerIn: parent
            color: SorvanePalette.textSecondary
        }
    }
}
