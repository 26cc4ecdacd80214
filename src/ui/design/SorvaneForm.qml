import QtQuick
import Sorvane.Design

// How every form takes the keyboard, declared once inside the form's screen:
// - it opens with the keyboard in its first field (unless something in it already has it);
// - Return or Enter in a field moves to the next one, and in the last one presses
//   `submitButton` (which, like a tap, does nothing while it is disabled or busy);
// - a message that appears in answer to an action (an `isAlert` FormMessage in `messages`)
//   takes the keyboard while the listener is at the form by keyboard, so a screen reader
//   reads it out; Tab goes on from there to the next field.
Item {
    id: form
    // SorvaneFields, or any item that takes the keyboard (a multi-line editor keeps Return).
    property list<Item> fields
    property Item submitButton: null
    property list<Item> messages
    // What counts as being at the form: the screen it is declared in.
    property Item scope: parent
    property bool focusOnOpen: true

    visible: false

    // Whether `inner` is `outer` or lies inside it.
    function within(outer, inner) {
        for (let p = inner; p; p = p.parent)
            if (p === outer)
                return true
        return false
    }
    function keyTarget(field) {
        return field && field.input ? field.input : field
    }
    function focusField(index) {
        const target = keyTarget(fields[index])
        if (target && target.visible && target.enabled)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
    function focusFirst() {
        // The screen itself holding the keyboard (as it is handed over) is not a choice made.
        const now = Window.activeFocusItem
        if (fields.length > 0 && (now === scope || !within(scope, now)))
            focusField(0)
    }
    function submit() {
        if (submitButton && typeof submitButton.trigger === "function")
            submitButton.trigger()
    }
    function fieldAccepted(index) {
        if (index + 1 < fields.length)
            focusField(index + 1)
        else
            submit()
    }
    function announce(message) {
        if (!message.shown || !message.isAlert || !KeyboardUse.active)
            return
        if (within(scope, Window.activeFocusItem) && message.visible)
            message.forceActiveFocus(Qt.OtherFocusReason)
    }

    Component.onCompleted: {
        for (let i = 0; i < fields.length; ++i) {
            const index = i
            if (fields[i].accepted !== undefined)
                fields[i].accepted.connect(function() { form.fieldAccepted(index) })
        }
        for (let j = 0; j < messages.length; ++j) {
            const message = messages[j]
            // After the text's own bindings (visibility) have followed it.
            message.textChanged.connect(function() {
                Qt.callLater(function() { if (form && message) form.announce(message) })
            })
        }
        if (focusOnOpen)
            Qt.callLater(focusFirst)
    }
}
