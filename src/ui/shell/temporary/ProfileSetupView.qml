import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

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
            const result = AppState.completeProfile(username.text, bio.text)
            root.errorMessage = result.ok ? "" : result.error
        }
    }
}
