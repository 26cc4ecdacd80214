import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

// Interim home tab.
TemporaryScreen {
    objectName: "homeTab"
    title: "Home"
    subtitle: AppState.user.name.length > 0 ? "Welcome, " + AppState.user.name : ""
    chromePadded: true

    MicroLabel { text: "Recently played" }
    Text {
        Layout.fillWidth: true
        text: AppState.recentlyPlayed.count > 0 ? AppState.recentlyPlayed.count + (AppState.recentlyPlayed.count === 1 ? " song" : " songs") + " played lately"
                                                 : "Search for a song to start listening."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body
        color: SorvanePalette.textSecondary
    }
}
