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
        x: 20
        width: list.width - 40
        height: Math.max(termText.implicitHeight, 32) + 16

        PressableStyle {
            objectName: "recent-" + row.modelData
            anchors.left: parent.left
            anchors.right: removeButton.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            pressedScale: 1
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
            action: function() { list.search.removeRecentSearch(row.modelData) }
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
