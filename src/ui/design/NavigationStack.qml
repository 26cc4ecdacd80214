import QtQuick
import Sorvane.Design

// A tab's navigation stack, on the page colour, without the weight of the controls library
// (the first screen draws one): a root screen at the bottom and screens pushed over it, each
// sliding in from the trailing edge and out again when popped. Screens below the top are hidden
// once a slide ends; a pushed screen is destroyed when popped. A screen with appear() and
// disappear() functions is told when it starts to come on top and when something starts to
// cover it or it goes. Escape or Alt+Left from a pushed screen goes back; the pushed screen
// takes the keyboard.
FocusScope {
    id: stack
    property Item initialItem: null
    readonly property int depth: screens.length
    readonly property Item currentItem: screens.length > 0 ? screens[screens.length - 1] : null
    readonly property bool busy: slide.running

    property var screens: []

    // `source`: a screen's file or Component; `properties`: its initial values.
    function push(source, properties) {
        const component = source && typeof source.createObject === "function" ? source : Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn("NavigationStack: cannot make", source, component.errorString())
            return null
        }
        slide.complete()
        const initial = Object.assign({ x: stack.width * direction, width: stack.width, height: stack.height },
                                      properties || {})
        const screen = component.createObject(stack, initial)
        if (!screen)
            return null
        fit(screen)
        const below = currentItem
        screens = screens.concat([screen])
        run(screen, below, direction)
        return screen
    }

    // Pops the top screen; `immediate` skips the slide.
    function pop(immediate) {
        if (screens.length < 2)
            return null
        slide.complete()
        const top = currentItem
        screens = screens.slice(0, -1)
        run(currentItem, top, -direction, immediate)
        return top
    }
    function back() {
        if (depth > 1)
            pop(false)
    }
    // Gives the keyboard to the screen on top: its first control, or the stack itself while
    // the screen has none yet, so the next Tab starts inside the screen.
    function focusCurrent() {
        const first = stackFocus.firstControl(currentItem)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
        else
            stack.forceActiveFocus(Qt.TabFocusReason)
    }

    readonly property int direction: LayoutMirroring.enabled ? -1 : 1

    function fit(screen) {
        screen.width = Qt.binding(() => stack.width)
        screen.height = Qt.binding(() => stack.height)
    }
    function call(screen, name) {
        if (screen && typeof screen[name] === "function")
            screen[name]()
    }
    // `entering` comes from the side `from` points to (1: the trailing edge), `out` goes to
    // the other.
    function run(entering, out, from, immediate) {
        call(out, "disappear")
        call(entering, "appear")
        entering.visible = true
        enter.target = entering
        enter.from = stack.width * from
        exit.target = out
        exit.to = -stack.width * from
        if (!immediate) {
            slide.start()
            return
        }
        entering.x = 0
        settle()
    }
    // Ends a slide: the screen that went out is hidden, or destroyed when it was popped.
    function settle() {
        const out = exit.target
        enter.target = null
        exit.target = null
        if (!out)
            return
        out.visible = false
        if (screens.indexOf(out) < 0)
            out.destroy()
    }

    Component.onCompleted: {
        if (!initialItem)
            return
        initialItem.parent = stack
        initialItem.x = 0
        fit(initialItem)
        screens = [initialItem]
        call(initialItem, "appear")
    }

    Rectangle { anchors.fill: parent; z: -1; color: SorvanePalette.background }

    Keys.onPressed: (event) => { event.accepted = stackFocus.handleKey(event) }
    StackFocus { id: stackFocus; stack: stack }

    ParallelAnimation {
        id: slide
        NumberAnimation { id: enter; property: "x"; to: 0; duration: 400; easing.type: Easing.OutCubic }
        NumberAnimation { id: exit; property: "x"; from: 0; duration: 400; easing.type: Easing.OutCubic }
        onFinished: stack.settle()
    }
}
