import QtQuick
import Sorvane.Browse

// The search tab's root: a navigation stack over a fresh SearchView.
BrowseStack {
    id: tab
    objectName: "searchTab"

    initialItem: SearchView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
