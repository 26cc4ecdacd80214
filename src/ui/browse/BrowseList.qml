import QtQuick
import Sorvane.Design

// A vertical list with its header kept in view while the header's height changes (a spinner
// giving way to sections, results arriving) until the listener has scrolled it.
ListView {
    id: list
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
