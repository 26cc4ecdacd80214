import QtQuick
import Sorvane.Design
import Sorvane.Browse

// The radio tab's screen: a station per genre; a tap plays a shuffled pick of that genre.
Rectangle {
    id: root
    objectName: "radioView"
    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    readonly property alias model: radio
    readonly property alias grid: grid

    color: SorvanePalette.background

    RadioModel {
        id: radio
        appState: root.appState
        player: root.player
    }

    GridView {
        id: grid
        objectName: "stationGrid"
        // Its controls walk the arrows themselves; the view's own moves would take the
        // keyboard off a control onto the row behind it when one passes a key on (Ctrl, Alt or
        // Shift held).
        keyNavigationEnabled: false
        readonly property real columnWidth: (width - 40 - 12) / 2
        anchors.fill: parent
        cellWidth: width / 2
        cellHeight: 112 + 12
        model: radio.stations
        boundsBehavior: Flickable.DragOverBounds
        ScrollHandle { flickable: grid }

        header: Column {
            width: grid.width
            topPadding: 8
            bottomPadding: 24
            spacing: 24

            Column {
                x: 20
                width: parent.width - 40
                spacing: 6
                Text {
                    text: "Radio"
                    textFormat: Text.PlainText
                    font: Typography.sized(34, Font.Medium)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    color: SorvanePalette.textPrimary
                }
                Text {
                    width: parent.width
                    text: "Stations tuned to your genres — press play and lean back."
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: Typography.caption
                    color: SorvanePalette.textSecondary
                }
            }

            // A tap whose search could not reach the catalogue: nothing plays, and it is said, as
            // an alert that takes the keyboard from a station chosen by keyboard (the form's way).
            FormMessage {
                id: stationFailed
                objectName: "stationFailed"
                x: 20
                width: parent.width - 40
                text: radio.failedStation.length > 0 ? radio.failedText : ""
            }
            SorvaneForm {
                scope: root
                focusOnOpen: false
                messages: [stationFailed]
            }

            MicroLabel { x: 20; text: "Your stations" }
        }

        footer: Item {
            width: grid.width
            height: 20 - 12 + chrome.padding
            SorvaneChromePaddingModifier { id: chrome; player: root.player }
        }

        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight

            StationCard {
                objectName: "station-" + cell.modelData.name
                x: cell.index % 2 === 0 ? 20 : 20 + grid.columnWidth + 12 - grid.cellWidth
                width: grid.columnWidth
                height: 112
                name: cell.modelData.name
                background: cell.modelData.background
                accent: cell.modelData.accent
                isLoading: radio.isLoading && radio.loadingStation === cell.modelData.name
                action: function() { radio.playStation(cell.modelData.name) }
            }
        }
    }
}
