import QtQuick

// Keyboard for a navigation stack: a pushed screen takes the keyboard on its first control once
// its slide has ended, and going back returns it to the control that opened the screen. The
// stack's own key handler calls back() for Escape and Alt+Left.
Item {
    id: helper
    property Item stack: null
    // What had the keyboard when each screen was pushed, by the depth below it.
    property var openers: []
    property int lastDepth: 1

    visible: false

    // Whether `inner` lies inside `outer` (Item.isAncestorOf is not callable from QML here).
    function within(outer, inner) {
        for (let p = inner ? inner.parent : null; p; p = p.parent)
            if (p === outer)
                return true
        return false
    }

    function firstControl(page) {
        const first = page ? page.nextItemInFocusChain(true) : null
        return first && within(page, first) ? first : null
    }
    function settle() {
        if (!stack || stack.busy)
            return
        const depth = stack.depth
        const page = stack.currentItem
        if (depth > lastDepth) {
            // A screen that put the keyboard in itself (a form, on its first field) keeps it.
            const now = helper.Window.activeFocusItem
            const target = now && now !== page && within(page, now) ? null : firstControl(page)
            if (target)
                target.forceActiveFocus(Qt.TabFocusReason)
        } else if (depth < lastDepth) {
            const opener = openers[depth - 1]
            if (opener && page && within(page, opener) && opener.visible)
                opener.forceActiveFocus(Qt.BacktabFocusReason)
        }
        openers.length = Math.max(0, depth - 1)
        lastDepth = depth
    }

    Connections {
        target: helper.stack
        function onDepthChanged() {
            if (helper.stack.depth > helper.lastDepth)
                helper.openers[helper.lastDepth - 1] = helper.Window.activeFocusItem
            Qt.callLater(helper.settle)
        }
        function onBusyChanged() { Qt.callLater(helper.settle) }
    }

    // Only what the listener sees: a stack on a hidden tab leaves the keyboard alone.
    function handleKey(event) {
        const back = event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier
                     || event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier
        if (!back || !stack || stack.depth < 2 || !stack.visible)
            return false
        stack.pop(false)
        return true
    }
}
