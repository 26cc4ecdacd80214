import QtQuick
import Sorvane.Design
import Sorvane.Shell

// The floating tab bar: one item per tab on a frosted rounded bar, the selected one
// behind a capsule "bubble" that springs from item to item.
Item {
    id: root
    // Arrows keep to it: they neither leave it for the screen nor come into it from there.
    readonly property bool arrowRegion: true

    function stepTab(event, tab, forward) {
        if (KeyboardUse.modifierHeld(event.modifiers)) {
            event.accepted = false
            return
        }
        KeyboardUse.stepFocus(tab, forward)
    }
    property int selection: AppTab.Home
    // What the bar's material blurs, and the bar's top-left corner in its coordinates.
    property Item backdrop: null
    property point backdropOrigin: Qt.point(0, 0)
    // A tap on an item, also on the selected one; the owner makes it the selection. `byKeys`:
    // chosen from the keyboard or a screen reader, whose focus then moves into the screen.
    signal tabTapped(int tab, bool byKeys)

    readonly property var tabs: [AppTab.Home, AppTab.Search, AppTab.Library, AppTab.Radio, AppTab.Profile]
    readonly property real itemWidth: (bar.width - 16) / tabs.length
    // The selected tab's symbol and label. On the light theme's white bubble the accent is
    // barely 3:1 as a colour, and a 10-point label's thin strokes are drawn lighter still, so
    // there the accent is deepened a little towards the deep accent.
    readonly property color selectedInk: ThemeManager.isLight
        ? Qt.tint(SorvanePalette.accent, Qt.rgba(SorvanePalette.accentDeep.r, SorvanePalette.accentDeep.g,
                                                 SorvanePalette.accentDeep.b, 0.1))
        : SorvanePalette.accent

    function tap(tab, byKeys) {
        Haptics.selection()
        root.tabTapped(tab, byKeys === true)
    }

    implicitHeight: bar.height + 12
    height: implicitHeight

    ChromeShadow {
        anchors.fill: bar
        radius: 28
        shadowOpacity: 0.35
        shadowRadius: 12
        offsetY: 6
    }

    Item {
        id: bar
        x: 16
        width: parent.width - 32
        height: row.height + 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12

        ChromeMaterial {
            objectName: "tabBarMaterial"
            anchors.fill: parent
            radius: 28
            backdrop: root.backdrop
            backdropOrigin: Qt.point(root.backdropOrigin.x + bar.x, root.backdropOrigin.y + bar.y)
        }

        // The one bubble: it follows the selection with the tab-switch spring.
        SmoothRect {
            id: bubble
            objectName: "activeTabBubble"
            x: 8 + root.selection * root.itemWidth
            y: 6
            width: root.itemWidth
            height: row.height
            radius: height / 2
            // Opaque, so what scrolls beneath never weakens the selected label: in the dark
            // themes the deep accent as it looks at 0.38 over the surface; in the light theme the
            // accent reaches 3:1 only on near-white, so the bubble is the card white, outlined
            // in a faint accent to keep its shape.
            color: ThemeManager.isLight
                   ? SorvanePalette.card
                   : Qt.tint(SorvanePalette.surface, Qt.rgba(SorvanePalette.accentDeep.r, SorvanePalette.accentDeep.g,
                                                            SorvanePalette.accentDeep.b, 0.38))
            borderColor: ThemeManager.isLight ? Qt.rgba(SorvanePalette.accent.r, SorvanePalette.accent.g,
                                                        SorvanePalette.accent.b, 0.35) : "transparent"
            borderWidth: ThemeManager.isLight ? 1 : 0
            Behavior on x {
                SpringAnimation { spring: Motion.tabSwitch.spring; damping: Motion.tabSwitch.damping; epsilon: 0.25 }
            }
        }

        Row {
            id: row
            x: 8
            y: 6
            Repeater {
                model: root.tabs
                delegate: Item {
                    id: item
                    required property int modelData
                    readonly property bool selected: root.selection === modelData
                    readonly property color ink: selected ? root.selectedInk : SorvanePalette.textTertiary
                    objectName: "tab" + ShellRules.tabTitle(modelData)
                    width: root.itemWidth
                    height: label.implicitHeight + 16
                    activeFocusOnTab: true
                    Keys.onSpacePressed: root.tap(modelData, true)
                    Keys.onReturnPressed: root.tap(modelData, true)
                    // Left and Right walk the tabs and stop at the bar's ends; Up and Down lead
                    // nowhere from it. With Ctrl, Alt or Shift held an arrow is passed on.
                    Keys.onLeftPressed: (event) => root.stepTab(event, item, false)
                    Keys.onRightPressed: (event) => root.stepTab(event, item, true)
                    Keys.onUpPressed: (event) => { event.accepted = true }
                    Keys.onDownPressed: (event) => { event.accepted = true }
                    Accessible.role: Accessible.PageTab
                    Accessible.name: ShellRules.tabTitle(modelData)
                    Accessible.focusable: true
                    Accessible.selectable: true
                    Accessible.selected: selected
                    Accessible.onPressAction: root.tap(modelData, true)

                    FocusRing {}

                    Column {
                        id: label
                        anchors.centerIn: parent
                        spacing: 5
                        // The selected tab's symbol is 8% larger. It is drawn at the size it
                        // rests at, with no scale of its own once settled, so every resting
                        // symbol is drawn as plain text; only the spring between the two sizes
                        // scales it. The layout keeps the plain size either way.
                        Item {
                            id: icon
                            readonly property real grown: item.selected ? 1.08 : 1
                            property real zoom: grown
                            Behavior on zoom {
                                SpringAnimation { spring: Motion.tabSwitch.spring; damping: Motion.tabSwitch.damping; epsilon: Motion.tabSwitch.epsilon }
                            }
                            anchors.horizontalCenter: parent.horizontalCenter
                            implicitWidth: plainSymbol.implicitWidth
                            implicitHeight: plainSymbol.implicitHeight
                            Symbol {
                                id: plainSymbol
                                visible: false
                                name: ShellRules.tabSymbol(item.modelData)
                                size: 19
                            }
                            Symbol {
                                anchors.centerIn: parent
                                name: plainSymbol.name
                                size: 19 * icon.grown
                                scale: icon.zoom / icon.grown
                                color: item.ink
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: ShellRules.tabTitle(item.modelData)
                            textFormat: Text.PlainText
                            font: Typography.sized(10, item.selected ? Font.DemiBold : Font.Medium)
                            color: item.ink
                        }
                    }

                    // The whole item, empty parts included, takes the tap.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.tap(item.modelData)
                    }
                }
            }
        }

        SmoothRect {
            anchors.fill: parent
            radius: 28
            color: "transparent"
            borderColor: SorvanePalette.border
            borderWidth: 0.5
        }
    }
}
