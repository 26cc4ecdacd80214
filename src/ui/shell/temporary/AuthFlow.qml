import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

// Interim sign-in: sign up, or log in, with e-mail and password.
TemporaryScreen {
    id: root
    objectName: "authFlow"
    property bool isLoading: false
    property string errorMessage

    function run(task) {
        isLoading = true
        errorMessage = ""
        task.finished.connect(function() {
            root.isLoading = false
            root.errorMessage = task.error
        })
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
        onAccepted: signUp.trigger()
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
        id: signUp
        objectName: "authSignUp"
        title: "Sign Up"
        isLoading: root.isLoading
        action: function() { root.run(AppState.signUp(name.text, email.text, password.text, root)) }
    }
    SecondaryButton {
        objectName: "authLogIn"
        title: "Log In"
        action: function() {
            if (!root.isLoading)
                root.run(AppState.logIn(email.text, password.text, root))
        }
    }
}
