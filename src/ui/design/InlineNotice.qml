import QtQuick
import Sorvane.Design

// A notice that takes its own place near the top of a screen (it covers nothing): the app's
// sentence, read as an alert, and a button ("Try again" unless told), which calls `retry`;
// without a `retry` there is nothing to do about it, and no button.
// It shows while `shown`. When it goes while its button has the keyboard, the keyboard moves
// on to the next control in reading order instead of being lost with the button.
Item {
    id: root
    property string text
    property bool shown: false
    property var retry: null
    // The button's words: what it brings about.
    property string actionText: "Try again"
    // The button's name, for tests and screen readers' trees.
    property alias buttonName: button.objectName

    implicitWidth: 320
    implicitHeight: card.height
    visible: false

    // Visibility follows `shown` here rather than in a binding, so the keyboard is moved on
    // while the button can still find what comes after it.
    onShownChanged: follow()
    Component.onCompleted: follow()
    function follow() {
        if (!shown && button.activeFocus) {
            const next = button.nextItemInFocusChain(true)
            if (next && !within(next))
                next.forceActiveFocus(Qt.TabFocusReason)
        }
        visible = shown
    }
    function within(item) {
        for (let up = item; up; up = up.parent)
            if (up === root)
                return true
        return false
    }

    SmoothRect {
        id: card
        width: root.width
        height: content.implicitHeight + 28
        radius: 14
        color: SorvanePalette.card
        borderColor: SorvanePalette.border
        borderWidth: 1
    }

    Symbol {
        id: mark
        x: 14
        y: 14
        name: "cloud.fill"
        size: 17
        color: SorvanePalette.accent
    }

    Column {
        id: content
        x: mark.x + mark.width + 10
        y: 14
        width: root.width - x - 14
        spacing: 10

        Text {
            objectName: "inlineNoticeText"
            width: parent.width
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.sized(14)
            lineHeight: 1.1
            color: SorvanePalette.textPrimary
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        PressableStyle {
            id: button
            visible: typeof root.retry === "function"
            implicitWidth: label.implicitWidth + 28
            implicitHeight: 34
            pressedScale: 0.96
            action: function() {
                if (typeof root.retry === "function")
                    root.retry()
            }

            SmoothRect {
                anchors.fill: parent
                radius: height / 2
                borderWidth: 1
                borderColor: SorvanePalette.border
            }
            Text {
                id: label
                anchors.centerIn: parent
                text: root.actionText
                textFormat: Text.PlainText
                font: Typography.sized(14, Font.Medium)
                color: SorvanePalette.textPrimary
            }
        }
    }
}
