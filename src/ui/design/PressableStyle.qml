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

    function stepFocus(forward) {
        const next = nextItemInFocusChain(forward)
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    // A control that stops taking input while focused (a button that starts loading) keeps the
    // focus it has; Qt refuses to take it away.
    activeFocusOnTab: interactive || activeFocus
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
    Keys.onEnterPressed: trigger()
    // Arrows step through the controls in reading order, so rows and tiles of a list or grid
    // are walked without Tab.
    Keys.onUpPressed: stepFocus(false)
    Keys.onDownPressed: stepFocus(true)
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
