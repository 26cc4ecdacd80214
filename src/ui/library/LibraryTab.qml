import QtQuick
import Sorvane.Library

// The library tab: a navigation stack over a fresh library screen; detail routes pushed on it
// open their pages.
LibraryNavigationStack {
    id: tab
    objectName: "libraryTab"

    // Left for another tab: the library comes back on its first list in its first order.
    function returnToRoot() {
        const vm = initialItem ? initialItem.viewModel : null
        if (!vm)
            return
        vm.filter = vm.filters[0]
        vm.sort = vm.sortOrders[0]
    }

    initialItem: LibraryView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
