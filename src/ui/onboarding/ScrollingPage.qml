import QtQuick
import Sorvane.Design

// Holds a page's layout (anchored to fill it) and fills its parent: as tall as the view, or as
// tall as the layout needs when the window is smaller than that, and then it scrolls, so every
// control of the page stays reachable down to the smallest window. At larger sizes it does not
// move.
Flickable {
    id: root
    default property alias content: body.data

    // Sized by bindings, not anchors: anchors apply only once the page is complete, after its
    // layout has first been laid out, and a layout laid out at width 0 keeps its wrapped texts
    // too tall.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    contentWidth: width
    contentHeight: Math.max(height, body.children.length > 0 ? body.children[0].implicitHeight : 0)
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollHandle { flickable: root }

    // A control of the page that takes the keyboard comes into sight whole with its focus ring,
    // which is drawn a few points outside it, and a little room: a control that just fits at
    // the edge would otherwise keep its ring cut off.
    function revealFocus() {
        const item = Window.activeFocusItem
        if (!item || !KeyboardUse.active || !interactive)
            return
        let inside = false
        for (let p = item.parent; p && !inside; p = p.parent)
            inside = p === body
        if (!inside)
            return
        const top = item.mapToItem(body, 0, 0).y - 8
        const bottom = top + item.height + 16
        if (top < contentY)
            contentY = Math.max(0, top)
        else if (bottom > contentY + height)
            contentY = Math.max(0, Math.min(contentHeight - height, bottom - height))
    }
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: revealFocus()
    Connections {
        target: KeyboardUse
        function onActiveChanged() { root.revealFocus() }
    }

    Item {
        id: body
        width: root.width
        height: root.contentHeight
    }
}
