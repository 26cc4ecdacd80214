import QtQuick
import Sorvane.Browse

// The radio tab's root: a navigation stack over a fresh RadioView.
BrowseStack {
    id: tab
    objectName: "radioTab"

    initialItem: RadioView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
