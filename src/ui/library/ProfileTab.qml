import QtQuick
import Sorvane.Library

// The profile tab: a navigation stack over the profile screen; the settings screen and detail
// routes are pushed on it.
LibraryNavigationStack {
    id: tab
    objectName: "profileTab"

    initialItem: ProfileView {
        appState: tab.appState
        player: tab.player
        navigator: tab
    }
}
