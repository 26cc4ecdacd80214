import QtQuick
import Sorvane.Design
import Sorvane.Browse

// "Browse all": eight fixed genre tiles in two columns; a tap searches for the genre.
GridView {
    id: grid
    // Its controls walk the arrows themselves; the view's own moves would take the
    // keyboard off a control onto the row behind it when one passes a key on (Ctrl, Alt or
    // Shift held).
    keyNavigationEnabled: false
    property QtObject search: null
    property QtObject player: null
    readonly property real columnWidth: (width - 40 - 12) / 2

    cellWidth: width / 2
    cellHeight: 92 + 12
    model: search ? search.browseGenres : []
    boundsBehavior: Flickable.DragOverBounds
    ScrollHandle { flickable: grid }

    header: Item {
        width: grid.width
        height: label.height + 24
        MicroLabel { id: label; x: 20; text: "Browse all" }
    }
    footer: Item {
        width: grid.width
        height: 20 - 12 + chrome.padding
        SorvaneChromePaddingModifier { id: chrome; player: grid.player }
    }

    function focusFirst() {
        forceLayout()
        const cell = itemAtIndex(0)
        if (cell)
            cell.tile.forceActiveFocus(Qt.TabFocusReason)
    }

    delegate: Item {
        id: cell
        required property var modelData
        required property int index
        readonly property alias tile: tile
        width: grid.cellWidth
        height: grid.cellHeight

        PressableStyle {
            id: tile
            objectName: "genreTile-" + cell.modelData.name
            x: cell.index % 2 === 0 ? 20 : 20 + grid.columnWidth + 12 - grid.cellWidth
            width: grid.columnWidth
            height: 92
            pressedScale: 1
            action: function() { grid.search.selectGenre(cell.modelData.name) }

            SmoothRect {
                anchors.fill: parent
                radius: 12
                color: cell.modelData.tile
            }
            Symbol {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.top: parent.top
                anchors.topMargin: 4
                name: "music.note"
                size: 38
                rotation: 12
                color: Qt.rgba(cell.modelData.glyph.r, cell.modelData.glyph.g, cell.modelData.glyph.b, 0.55)
            }
            Text {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 14
                objectName: "genreName"
                text: cell.modelData.name
                textFormat: Text.PlainText
                font: Typography.sized(16, Font.Medium)
                // The tiles are dark in every theme.
                color: SorvanePalette.textOnDark
            }
        }
    }
}
