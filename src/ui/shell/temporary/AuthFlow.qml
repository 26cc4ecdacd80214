import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// Interim sign-in: sign up (or in) with name, e-mail and password.
TemporaryScreen {
    id: root
    objectName: "authFlow"
    property string errorMessage

    function submit() {
        root.errorMessage = InterimAccounts.signIn(AppState, name.text, email.text, password.text)
    }

    title: "Sorvane"
    subtitle: "Create an account to keep your music."

    SorvaneField {
        id: name
        objectName: "authName"
        placeholder: "Name"
    }
    SorvaneField {
        id: email
        objectName: "authEmail"
        placeholder: "Email"
        keyboard: Qt.ImhEmailCharactersOnly
    }
    SorvaneField {
        id: password
        objectName: "authPassword"
        placeholder: "Password"
        isSecure: true
        onAccepted: root.submit()
    }
    Text {
        Layout.fillWidth: true
        visible: root.errorMessage.length > 0
        text: root.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: SorvanePalette.accent
    }
    PrimaryButton {
        objectName: "authSignUp"
        title: "Sign Up"
        action: function() { root.submit() }
    }
}
