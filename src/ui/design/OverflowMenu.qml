import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design

// A menu of [{text, symbol, action, enabled}] entries (enabled when not given), each running its
// action function: a song row's and a detail page's "more" menu, named for the button that
// opens it.
Menu {
    id: menu
    readonly property Item keyboardFocus: PopupFocus { popup: menu }
    property var entries: []

    title: "More"

    implicitWidth: 250
    padding: 0
    background: SmoothRect {
        implicitWidth: 250
        color: SorvanePalette.card
        radius: 12
        borderColor: SorvanePalette.border
        borderWidth: 0.5
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            id: entry
            required property var modelData
            text: modelData.text
            enabled: modelData.enabled !== false
            opacity: enabled ? 1 : 0.45
            implicitHeight: 44
            leftPadding: 16
            rightPadding: 16
            onTriggered: if (typeof modelData.action === "function") modelData.action()
            background: Rectangle {
                color: entry.highlighted ? SorvanePalette.surface : "transparent"
                radius: 12
                // The lighter fill alone barely differs from the menu's own.
                FocusRing { target: entry; inside: true; radius: 8 }
            }
            contentItem: RowLayout {
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: entry.text
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: SorvanePalette.textPrimary
                    elide: Text.ElideRight
                }
                Symbol {
                    name: entry.modelData.symbol
                    size: 17
                    color: SorvanePalette.textPrimary
                }
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
