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

    // Left for another tab: the screen comes back as first shown, with no query, no results
    // and the genres to browse.
    function returnToRoot() {
        const search = initialItem ? initialItem.model : null
        if (!search)
            return
        search.query = ""
        search.selectFilter(search.filters[0])
    }

    initialItem: SearchView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
