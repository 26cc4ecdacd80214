import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Browse

// The recent searches, newest first: a tap searches the term again, the cross removes it,
// "Clear all" removes them all.
ListView {
    id: list
    // Its controls walk the arrows themselves; the view's own moves would take the
    // keyboard off a control onto the row behind it when one passes a key on (Ctrl, Alt or
    // Shift held).
    keyNavigationEnabled: false
    property QtObject search: null
    property QtObject appState: null
    property QtObject player: null
    // Tab pressed on the last control of the list.
    signal leftForward()

    // The keyboard to the term now at `index` (the rows are made anew when the list changes).
    function focusTerm(index) {
        forceLayout()
        const row = itemAtIndex(Math.min(index, count - 1))
        if (row)
            row.term.forceActiveFocus(Qt.TabFocusReason)
    }

    model: appState ? appState.recentSearches : []
    boundsBehavior: Flickable.DragOverBounds
    ScrollHandle { flickable: list }

    header: Item {
        width: list.width
        height: clearAll.height + 8

        MicroLabel {
            x: 20
            anchors.baseline: clearAll.baseline
            text: "Recent"
        }
        PressableStyle {
            id: clearAll
            objectName: "clearRecents"
            anchors.right: parent.right
            anchors.rightMargin: 20
            implicitWidth: clearText.implicitWidth
            implicitHeight: clearText.implicitHeight
            baselineOffset: clearText.baselineOffset
            pressedScale: 1
            // Round ends clear of the first and last letters.
            focusRing.anchors.leftMargin: -12
            focusRing.anchors.rightMargin: -12
            action: function() { list.search.clearRecentSearches() }
            Text {
                id: clearText
                text: "Clear all"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.accent
            }
        }
    }

    footer: SorvaneChromePaddingModifier { player: list.player }

    delegate: Item {
        id: row
        required property var modelData
        required property int index
        readonly property alias term: termButton
        x: 20
        width: list.width - 40
        height: Math.max(termText.implicitHeight, 32) + 16

        PressableStyle {
            id: termButton
            objectName: "recent-" + row.modelData
            anchors.left: parent.left
            anchors.right: removeButton.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            pressedScale: 1
            // The round end clear of the term's first letters, inside the list's margin.
            focusRing.anchors.leftMargin: -12
            action: function() { list.search.useRecentSearch(row.modelData) }
            Text {
                id: termText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textPrimary
                elide: Text.ElideRight
            }
        }

        PressableStyle {
            id: removeButton
            objectName: "removeRecent-" + row.modelData
            Accessible.name: "Remove " + row.modelData
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            implicitHeight: 32
            // Removed from the keyboard while others remain, the keyboard goes to the next term
            // (the previous one at the end); the last one gone, the field takes it.
            // The row is gone once the term is: what it needs after is read before.
            action: function() {
                const view = list
                const hadKeyboard = removeButton.activeFocus
                const index = row.index
                view.search.removeRecentSearch(row.modelData)
                if (hadKeyboard && view.count > 0)
                    Qt.callLater(view.focusTerm, index)
            }
            Keys.onTabPressed: (event) => {
                if (row.index === list.count - 1)
                    list.leftForward()
                else
                    event.accepted = false
            }
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 12
                color: SorvanePalette.textTertiary
            }
        }

        Hairline {
            objectName: "recentSeparator"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
