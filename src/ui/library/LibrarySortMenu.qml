import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design

// The library's sort picker: a menu titled "Sort" listing the choices, the current one ticked.
Menu {
    id: menu
    readonly property Item keyboardFocus: PopupFocus { popup: menu; startAt: menu.currentEntry }
    property var choices: []
    property string current
    signal chosen(string choice)
    readonly property Item currentEntry: {
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.modelData === current)
                return entry
        }
        return null
    }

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

    // The menu's heading: read as one, and no stop of the keyboard.
    Item {
        implicitWidth: 230
        implicitHeight: 30
        MicroLabel {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Sort"
        }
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
            // The current order reads as checked, as its tick shows. A checkable item flips
            // itself when triggered: the binding is put back once the choice is made.
            checkable: true
            checked: modelData === menu.current
            indicator: null
            // Declared, so the entries are in the reader's tree whenever they were made.
            Accessible.role: Accessible.MenuItem
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            onTriggered: {
                menu.chosen(modelData)
                checked = Qt.binding(() => entry.modelData === menu.current)
            }
            background: Rectangle {
                color: entry.highlighted ? SorvanePalette.surface : "transparent"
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
