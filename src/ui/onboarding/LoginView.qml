import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// E-mail log-in with a password reset by mail. A failure shows its text under the e-mail
// field; a success changes the state and the root view moves on.
Rectangle {
    id: root
    objectName: "loginView"
    property var appState
    property var dismiss: null
    readonly property alias form: form

    color: SorvanePalette.background

    function logIn() {
        form.logIn(root.appState.logIn(form.email, form.password, root))
    }
    function forgotPassword() {
        const address = form.prepareReset()
        if (address.length > 0)
            form.resetRequested(address, root.appState.requestPasswordReset(address, root))
    }

    LoginForm {
        id: form
        email: emailField.text
        password: passwordField.text
    }

    SorvaneForm {
        fields: [emailField, passwordField]
        submitButton: logInButton
        messages: [errorLine, infoLine]
    }

    BackBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        action: function() { if (root.dismiss) root.dismiss() }
    }

    ColumnLayout {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 32

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "Log in"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                textFormat: Text.PlainText
                font: OnboardingUi.sans(34, Font.Medium)
                color: SorvanePalette.textPrimary
            }
            Text {
                text: "Welcome back."
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SorvaneField {
                    id: emailField
                    objectName: "emailField"
                    placeholder: "Email"
                    hasError: form.errorMessage.length > 0
                    keyboard: Qt.ImhEmailCharactersOnly
                }
                FormMessage {
                    id: errorLine
                    objectName: "errorMessage"
                    // Fades, so the reset hint comes in animated.
                    fades: true
                    text: form.errorMessage
                }
            }

            SorvaneField {
                id: passwordField
                objectName: "passwordField"
                placeholder: "Password"
                isSecure: true
            }

            TextLink {
                objectName: "forgotPassword"
                text: "Forgot password?"
                font: Typography.caption
                color: SorvanePalette.textSecondary
                action: root.forgotPassword
            }

            FormMessage {
                id: infoLine
                objectName: "infoMessage"
                fades: true
                text: form.infoMessage
            }
        }

        Item { Layout.fillHeight: true }

        PrimaryButton {
            id: logInButton
            objectName: "logInButton"
            Layout.bottomMargin: 16
            title: form.buttonTitle
            isLoading: form.isLoading
            isEnabled: form.canSubmit
            action: root.logIn
        }
    }
}
