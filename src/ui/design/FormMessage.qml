import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// A form's message line (caption, accent). A screen reader finds it as an alert while it
// holds text, named by that text; `isAlert: false` makes it plain text (a hint, or a line
// that follows typing). Empty, it is nothing to a reader. `fades` fades it in.
Text {
    id: root
    property bool isAlert: true
    property bool fades: false
    readonly property bool shown: text.length > 0

    Layout.fillWidth: true
    visible: shown || fades && opacity > 0
    opacity: shown || !fades ? 1 : 0
    Behavior on opacity {
        enabled: root.fades
        NumberAnimation { duration: Motion.quick; easing.type: Easing.InOutQuad }
    }
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font: Typography.caption
    color: SorvanePalette.accent

    Accessible.role: isAlert ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !shown
    // It may be given the keyboard (SorvaneForm), so the reader says it; never a Tab stop.
    // From here Tab goes on to the control after it, as from the field it answers.
    Accessible.focusable: shown
    // Given the keyboard, it shows where the keyboard is, as a control does: soft corners
    // rather than a capsule's ends over the first and last words, and close above and below,
    // clear of the field it answers.
    FocusRing {
        anchors.leftMargin: -8
        anchors.rightMargin: -8
        anchors.topMargin: -4
        anchors.bottomMargin: -4
        radius: 6
    }
    Keys.onTabPressed: step(true)
    Keys.onBacktabPressed: step(false)
    function step(forward) {
        const next = nextItemInFocusChain(forward)
        if (next && next !== root)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
}
