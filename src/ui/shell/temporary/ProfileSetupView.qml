import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// Interim profile set-up: choose a username.
TemporaryScreen {
    id: root
    objectName: "profileSetupView"
    property string errorMessage

    title: "Set up your profile"
    subtitle: "Choose a username."

    SorvaneField {
        id: username
        objectName: "setupUsername"
        placeholder: "Username"
    }
    SorvaneField {
        id: bio
        placeholder: "Bio"
    }
    Text {
        Layout.fillWidth: true
        visible: root.errorMessage.length > 0
        text: root.errorMessage
        textFormat: Text.PlainText
        font: Typography.caption
        color: SorvanePalette.accent
    }
    PrimaryButton {
        objectName: "setupContinue"
        title: "Continue"
        action: function() {
            root.errorMessage = InterimAccounts.completeProfile(AppState, username.text, bio.text)
                ? "" : "Choose another username."
        }
    }
}
