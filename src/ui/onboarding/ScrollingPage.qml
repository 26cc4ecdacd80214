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

    Item {
        id: body
        width: root.width
        height: root.contentHeight
    }
}
