import QtQuick
import Sorvane.Browse

// The search tab's root: a navigation stack over a fresh SearchView.
BrowseStack {
    id: tab
    objectName: "searchTab"

    function focusSearch() {
        while (depth > 1)
            pop(true)
        if (currentItem && typeof currentItem.focusField === "function")
            currentItem.focusField()
    }

    initialItem: SearchView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
