import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// Interim profile tab: who is signed in, the theme, and log-out.
TemporaryScreen {
    objectName: "profileTab"
    title: AppState.user.name.length > 0 ? AppState.user.name : "Profile"
    subtitle: AppState.user.username.length > 0 ? "@" + AppState.user.username : AppState.user.email
    chromePadded: true

    MicroLabel { text: "Theme" }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: ThemeManager.allThemes
            delegate: Chip {
                required property var modelData
                label: ThemeManager.displayText(modelData)
                isSelected: ThemeManager.current === modelData
                action: function() { ThemeManager.current = modelData }
            }
        }
    }

    SecondaryButton {
        objectName: "profileLogOut"
        Layout.topMargin: 12
        title: "Log Out"
        action: function() { InterimAccounts.logOut(AppState) }
    }
}
