import QtQuick

// Gives the keyboard to `target` while `active`, and back to whatever had it before once not,
// so the newest sheet gets Escape first and closing it leaves focus where the listener was.
Item {
    property bool active: false
    property Item target: parent
    property Item before: null

    visible: false

    function take() {
        before = Window.activeFocusItem
        if (target)
            target.forceActiveFocus()
    }
    onActiveChanged: {
        if (active) {
            take()
        } else if (before) {
            before.forceActiveFocus()
            before = null
        }
    }
    Component.onCompleted: if (active) take()
}
