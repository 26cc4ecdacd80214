import QtQuick
import Sorvane.Design

// The keyboard focus mark: an accent outline round its parent while `target` (the parent
// itself, or the parent's input) holds active focus.
// Pointer taps never move focus, and the ring waits for the keyboard to be in use (a sheet
// opened by a tap still puts focus on its first control), so pointer users never see it. When the target sits in a
// scrolling view, the view scrolls to bring it into sight.
// The ring stands out at least 3:1 from the theme's grounds (SorvanePalette.focus); where it
// is drawn inside a control, it takes a colour that stands out from the control's fill.
Rectangle {
    id: ring
    objectName: "focusRing"
    property Item target: parent
    // Drawn inside the control, for controls that fill their row or their list (a menu's
    // items, a row's Delete): a ring round them would be cut off by the list, or fall on the
    // rows beside.
    property bool inside: false
    // KeyboardUse is read first: the ring made first makes the watcher of keys, so the very
    // first Tab of a run already counts as keyboard use.
    readonly property bool shown: KeyboardUse.active && target !== null && target.activeFocus

    anchors.fill: parent
    // A clear gap between the control's own edge and the ring, so the two never read as one.
    anchors.margins: inside ? 4 : -5
    // Small controls are capsules or circles; big ones (tiles, rows) have soft corners.
    radius: parent && parent.height <= 60 ? height / 2 : 16
    color: "transparent"
    border.width: 2
    border.color: SorvanePalette.focus
    antialiasing: true
    visible: shown
    z: 1000
    Accessible.ignored: true

    // Every scrolling view round the target scrolls it into sight, the nearest first: a chip
    // in a sideways row inside a scrolled page needs both. Where bars float over the bottom of
    // an area (an ancestor with a `floatingChromeHeight`: the tab screens, under the mini
    // player and tab bar), what they cover is out of sight: the control stops clear above.
    function revealTarget() {
        for (let p = target.parent; p; p = p.parent) {
            if (p.contentY === undefined || p.contentHeight === undefined || p.flicking === undefined)
                continue
            const at = target.mapToItem(p.contentItem, 0, 0)
            const top = at.y
            const bottom = top + target.height
            const seen = seenHeight(p)
            const low = p.originY - p.topMargin
            const high = Math.max(low, p.originY + p.contentHeight + p.bottomMargin - p.height)
            if (top < p.contentY)
                p.contentY = Math.max(low, top - 8)
            else if (bottom > p.contentY + seen.height)
                p.contentY = Math.max(low, Math.min(high, bottom - seen.height + seen.margin))
            const left = at.x
            const right = left + target.width
            const start = p.originX - p.leftMargin
            const end = Math.max(start, p.originX + p.contentWidth + p.rightMargin - p.width)
            if (left < p.contentX)
                p.contentX = Math.max(start, left - 8)
            else if (right > p.contentX + p.width)
                p.contentX = Math.min(end, right - p.width + 8)
        }
    }
    // How much of the view's height, from its top, is not covered by floating bars, and the
    // gap a revealed control keeps from the bottom of it (the pages' 12 above the bars).
    function seenHeight(view) {
        for (let a = view; a; a = a.parent) {
            if (a.floatingChromeHeight === undefined || a.floatingChromeHeight <= 0)
                continue
            const coveredTop = a.mapToItem(view, 0, a.height - a.floatingChromeHeight).y
            if (coveredTop < view.height)
                return { height: Math.max(0, coveredTop), margin: 12 }
            break
        }
        return { height: view.height, margin: 8 }
    }
    onShownChanged: if (shown) revealTarget()
}
