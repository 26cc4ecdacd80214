import QtQuick
import Sorvane.Design

// A vertical list with its header kept in view while the header's height changes (a spinner
// giving way to sections, results arriving) until the listener has scrolled it.
ListView {
    id: list
    // Its controls walk the arrows themselves; the view's own moves would take the
    // keyboard off a control onto the row behind it when one passes a key on (Ctrl, Alt or
    // Shift held).
    keyNavigationEnabled: false
    property bool pinnedToTop: true

    function pinToTop() {
        pinnedToTop = true
        positionViewAtBeginning()
    }

    boundsBehavior: Flickable.DragOverBounds
    ScrollHandle { flickable: list }

    onMovementStarted: pinnedToTop = false

    Connections {
        target: list.headerItem
        function onHeightChanged() {
            if (list.pinnedToTop)
                list.positionViewAtBeginning()
        }
    }
}
