import QtQuick

// Gives the keyboard to `target` while `active`, and back to whatever had it before once not,
// so the newest sheet gets Escape first and closing it leaves focus where the listener was.
// Inside the target the keyboard lands on its first control: the target itself is no Tab stop
// and means nothing to a screen reader. `returnTo`, when set, is where the keyboard goes back
// to (the control that opened the sheet through a menu, whose items are gone by then).
// The target's key handler sends Tab and Shift+Tab through step(), so the keyboard walks the
// target's own controls in a loop and never reaches what it covers.
Item {
    id: handoff
    property bool active: false
    property Item target: parent
    property Item before: null
    property Item returnTo: null

    visible: false

    // Whether `inner` lies inside `outer` (Item.isAncestorOf is not callable from QML here).
    function within(outer, inner) {
        for (let p = inner ? inner.parent : null; p; p = p.parent)
            if (p === outer)
                return true
        return false
    }

    function take() {
        before = Window.activeFocusItem
        if (!target)
            return
        target.forceActiveFocus()
        // The content may be made in the same turn (a Loader bound to the same flag).
        Qt.callLater(focusFirstControl)
    }
    function focusFirstControl() {
        if (!active || !target)
            return
        const now = Window.activeFocusItem
        if (now && now !== target && within(target, now))
            return
        const first = target.nextItemInFocusChain(true)
        if (first && first !== target && within(target, first))
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    // The target's Tab stops in order (a bounded walk: the chain is a loop over the window).
    function controls() {
        const out = []
        let item = target
        for (let i = 0; i < 1000; ++i) {
            item = item.nextItemInFocusChain(true)
            if (!item || item === target || !within(target, item) || out.indexOf(item) >= 0)
                break
            out.push(item)
        }
        return out
    }
    function step(forward) {
        if (!target)
            return
        const now = Window.activeFocusItem
        let next = now ? now.nextItemInFocusChain(forward) : null
        if (!next || next === target || !within(target, next)) {
            const all = controls()
            next = all.length ? all[forward ? 0 : all.length - 1] : null
        }
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function giveBack() {
        const to = returnTo && returnTo.visible ? returnTo : before
        before = null
        if (to)
            to.forceActiveFocus(Qt.TabFocusReason)
    }
    onActiveChanged: active ? take() : giveBack()
    Component.onCompleted: if (active) take()
}
