import QtQuick
import Sorvane.Design

// For a menu or popup: the keyboard on its first enabled entry when it opens, Tab kept on its
// entries while open, and back on the control that opened it (`opener`, or what had the keyboard
// when it opened) once it has closed, unless what it opened (a sheet) has taken the keyboard
// meanwhile. Its accessible name is its title, or the name of the control that opened it.
ModalFocus {
    id: helper
    property var popup: null
    property Item opener: null
    // The entry to start on when not the first: a menu of choices opens on the current one.
    property Item startAt: null

    returnTo: opener
    target: popup && popup.contentItem ? popup.contentItem.parent : null
    name: {
        if (popup && popup.title)
            return popup.title
        const from = opener ? opener : openedFrom
        return from ? from.Accessible.name : ""
    }

    function firstEntry() {
        if (startAt && startAt.enabled && startAt.visible)
            return startAt
        if (typeof popup.itemAt === "function") {
            for (let i = 0; i < popup.count; ++i) {
                const entry = popup.itemAt(i)
                if (entry && entry.enabled && entry.visible)
                    return entry
            }
            return null
        }
        const all = controls()
        return all.length ? all[0] : null
    }

    Connections {
        target: helper.popup
        // Before the popup takes the keyboard, so what had it is known.
        function onAboutToShow() { helper.active = true }
        function onOpened() {
            // A popup that put the keyboard on a control of its own (a field) keeps it there.
            const content = helper.popup.contentItem
            const now = content ? content.Window.activeFocusItem : null
            if (now && helper.controls().indexOf(now) >= 0)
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
        function onClosed() { helper.active = false }
    }
}
