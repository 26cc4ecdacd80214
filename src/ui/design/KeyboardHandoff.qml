import QtQuick
import Sorvane.Design

// Gives the keyboard to `target` while `active` (a sheet, a cover) and back once not: the newest
// sheet gets Escape first, Tab and Shift+Tab stay on its own controls, and closing leaves focus
// where the listener was (`returnTo`, when set: the control that opened the sheet through a
// menu, whose entries are gone by then). Inside the target the keyboard lands on its first
// control: the target itself is no Tab stop. `covering` hides what lies beneath while set.
ModalFocus {
    id: handoff
    target: parent

    function take() {
        if (!target)
            return
        target.forceActiveFocus()
        // The content may be made in the same turn (a Loader bound to the same flag).
        Qt.callLater(focusFirstControl)
    }
    onActiveChanged: if (active) take()
    Component.onCompleted: if (active) take()
}
