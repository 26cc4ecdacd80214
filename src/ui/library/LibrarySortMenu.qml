import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design

// The library's sort picker: a menu titled "Sort" listing the choices, the current one ticked.
Menu {
    id: menu
    readonly property Item keyboardFocus: PopupFocus { popup: menu }
    property var choices: []
    property string current
    signal chosen(string choice)

    title: "Sort"

    implicitWidth: 230
    padding: 0
    topPadding: 6
    bottomPadding: 6

    background: SmoothRect {
        implicitWidth: 230
        color: SorvanePalette.card
        radius: 12
        borderColor: SorvanePalette.border
        borderWidth: 0.5
    }

    MenuItem {
        enabled: false
        implicitHeight: 30
        leftPadding: 16
        background: null
        contentItem: MicroLabel { text: "Sort" }
    }

    Instantiator {
        model: menu.choices
        delegate: MenuItem {
            id: entry
            required property string modelData
            objectName: "sort-" + modelData
            text: modelData
            implicitHeight: 44
            leftPadding: 16
            rightPadding: 16
            onTriggered: menu.chosen(modelData)
            background: Rectangle {
                color: entry.highlighted ? SorvanePalette.surface : "transparent"
            }
            contentItem: RowLayout {
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: entry.text
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: SorvanePalette.textPrimary
                }
                Symbol {
                    name: "checkmark"
                    size: 15
                    color: SorvanePalette.accent
                    opacity: entry.modelData === menu.current ? 1 : 0
                }
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
