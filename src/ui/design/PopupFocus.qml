import QtQuick

// For a menu or popup: the keyboard on its first enabled entry when it opens, and back on the
// control that opened it (`opener`, or the item it was popped up from) when it closes, unless
// what it opened (a sheet) has taken the keyboard meanwhile.
Item {
    id: helper
    property var popup: null
    property Item opener: null
    property Item openedFrom: null

    visible: false

    // Whether `inner` lies inside `outer` (Item.isAncestorOf is not callable from QML here).
    function within(outer, inner) {
        for (let p = inner ? inner.parent : null; p; p = p.parent)
            if (p === outer)
                return true
        return false
    }

    function firstEntry() {
        if (typeof popup.itemAt === "function") {
            for (let i = 0; i < popup.count; ++i) {
                const entry = popup.itemAt(i)
                if (entry && entry.enabled && entry.visible)
                    return entry
            }
            return null
        }
        const content = popup.contentItem
        const first = content ? content.nextItemInFocusChain(true) : null
        return first && within(content, first) ? first : null
    }

    Connections {
        target: helper.popup
        function onOpened() {
            helper.openedFrom = helper.opener ? helper.opener : helper.popup.parent
            // A popup that put the keyboard on a control of its own (a field) keeps it there.
            const content = helper.popup.contentItem
            const now = content ? content.Window.activeFocusItem : null
            if (now && now !== content && within(content, now) && now.activeFocusOnTab)
                return
            const entry = helper.firstEntry()
            if (!entry)
                return
            // A menu highlights the entry too, so its arrow keys go on from there.
            if (typeof helper.popup.itemAt === "function")
                for (let i = 0; i < helper.popup.count; ++i)
                    if (helper.popup.itemAt(i) === entry)
                        helper.popup.currentIndex = i
            entry.forceActiveFocus(Qt.TabFocusReason)
        }
        function onClosed() {
            const from = helper.openedFrom
            helper.openedFrom = null
            if (!from)
                return
            // After the popup's own hand-back to the window and the main view's taking it.
            Qt.callLater(function() {
                const now = from.Window.activeFocusItem
                if (from.visible && from.enabled && (!now || now === from.Window.contentItem || within(now, from)))
                    from.forceActiveFocus(Qt.TabFocusReason)
            })
        }
    }
}
