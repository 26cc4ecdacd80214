import QtQuick
import Sorvane.Library

// The library tab: a navigation stack over a fresh library screen; detail routes pushed on it
// open their pages.
LibraryNavigationStack {
    id: tab
    objectName: "libraryTab"

    initialItem: LibraryView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
