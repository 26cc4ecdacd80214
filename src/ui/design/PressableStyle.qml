import QtQuick
import Sorvane.Design

// The design system's button: while pressed its content shrinks to `pressedScale` and
// fades to 0.85, springing back on release. A tap calls `action` and emits clicked();
// nothing happens while `interactive` is false or the button is not shown.
Item {
    id: root
    property real pressedScale: 0.96
    property var action: null
    property bool interactive: true
    // A choice among several (a filter, a theme, a quality): a screen reader hears whether it
    // is the chosen one, as the eye sees its outline.
    property bool checkable: false
    property bool checked: false
    readonly property bool pressed: area.pressed && area.containsMouse
    // Its keyboard focus ring, for a control that needs it drawn inside or in another colour.
    readonly property alias focusRing: ring
    default property alias content: body.data

    signal clicked()

    function trigger() {
        // A control that is not shown does nothing, whatever key reaches it.
        if (!interactive || !visible)
            return
        if (typeof action === "function")
            action()
        clicked()
    }

    // The words shown on the control, in tree order, for a screen reader's name; icon glyphs,
    // drawing hidden from assistive technology and hidden parts are left out. Reading them in a binding keeps the name current.
    function shownText(item) {
        let words = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible || Symbols.isDrawing(child))
                continue
            if (child.text !== undefined && child.font !== undefined) {
                if (String(child.text).trim() !== "")
                    words.push(String(child.text).replace(/<[^>]*>/g, "").trim())
            } else {
                const inner = shownText(child)
                if (inner !== "")
                    words.push(inner)
            }
        }
        return words.join(", ")
    }

    // The arrows go to a neighbour as the eye sees it: Left and Right to the control beside it
    // on its line (a chip, a tile), Up and Down to the line above or below, the control
    // straight over or under it first (a grid's next row). With no such neighbour the focus
    // stays; it never drops into the view round it, nor leaves the screen's content for the
    // tab bar or the mini player (or they for it).
    function stepFocus(forward, sideways) {
        const box = (item) => item.mapToItem(null, 0, 0, item.width, item.height)
        const here = box(root)
        let fallback = null
        let next = root
        for (let i = 0; i < 200; ++i) {
            next = next.nextItemInFocusChain(forward)
            if (!next || next === root)
                break
            if (!KeyboardUse.sameArrowRegion(root, next)) {
                if (sideways)
                    break
                continue
            }
            const there = box(next)
            if (sideways) {
                const sameLine = there.y < here.y + here.height && here.y < there.y + there.height
                if (sameLine && (forward ? there.x >= here.x + here.width - 1 : there.x + there.width <= here.x + 1))
                    fallback = next
                break
            }
            const beyond = forward ? there.y >= here.y + here.height - 1 : there.y + there.height <= here.y + 1
            if (!beyond)
                continue
            if (there.x < here.x + here.width && here.x < there.x + there.width) {
                fallback = next
                break
            }
            if (!fallback)
                fallback = next
        }
        if (fallback)
            fallback.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function arrow(event, forward, sideways) {
        if (KeyboardUse.modifierHeld(event.modifiers)) {
            event.accepted = false
            return
        }
        stepFocus(forward, sideways)
    }

    // A control that stops taking input while focused (a button that starts loading) keeps the
    // focus it has; Qt refuses to take it away.
    activeFocusOnTab: interactive || activeFocus
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
    Keys.onEnterPressed: trigger()
    // Rows and tiles of a list or grid are walked without Tab.
    Keys.onUpPressed: (event) => arrow(event, false, false)
    Keys.onDownPressed: (event) => arrow(event, true, false)
    Keys.onLeftPressed: (event) => arrow(event, false, true)
    Keys.onRightPressed: (event) => arrow(event, true, true)
    Accessible.role: Accessible.Button
    Accessible.name: shownText(body)
    Accessible.focusable: interactive
    Accessible.pressed: pressed
    Accessible.checkable: checkable
    Accessible.checked: checkable && checked
    Accessible.onPressAction: trigger()

    Item {
        id: body
        anchors.fill: parent
        scale: root.pressed ? root.pressedScale : 1
        opacity: root.pressed ? 0.85 : 1

        Behavior on scale {
            SpringAnimation {
                spring: Motion.press.spring
                damping: Motion.press.damping
                epsilon: Motion.press.epsilon
            }
        }
        Behavior on opacity {
            SpringAnimation {
                spring: Motion.press.spring
                damping: Motion.press.damping
                epsilon: Motion.press.epsilon
            }
        }
    }

    FocusRing { id: ring }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.interactive
        onClicked: root.trigger()
    }
}
