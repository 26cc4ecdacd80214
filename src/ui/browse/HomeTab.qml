import QtQuick
import Sorvane.Browse

// The home tab's root: a navigation stack over a fresh HomeView.
BrowseStack {
    id: tab
    objectName: "homeTab"

    initialItem: HomeView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
