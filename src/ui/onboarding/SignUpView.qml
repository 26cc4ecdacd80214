import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// The e-mail sign-up form. A failure shows its text under the e-mail field; a success signs
// in or leaves a sign-up waiting for the address to be confirmed, and the root view moves on.
Rectangle {
    id: root
    objectName: "signUpView"
    property var appState
    property var dismiss: null
    readonly property alias form: form

    color: SorvanePalette.background

    function createAccount() {
        form.createAccount(root.appState.signUp(form.name, form.email, form.password, root))
    }

    SignUpForm {
        id: form
        name: nameField.text
        email: emailField.text
        password: passwordField.text
        confirm: confirmField.text
    }

    SorvaneForm {
        fields: [nameField, emailField, passwordField, confirmField]
        submitButton: createButton
        messages: [errorLine]
    }

    BackBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 1
        action: function() { if (root.dismiss) root.dismiss() }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentWidth: width
        contentHeight: content.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            Accessible.role: Accessible.ScrollBar
            Accessible.name: "Scroll bar"
        }

        ColumnLayout {
            id: content
            x: 20
            y: 12
            width: scroller.width - 40
            spacing: 28

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    text: "Create account"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font: OnboardingUi.sans(34, Font.Medium)
                    color: SorvanePalette.textPrimary
                }
                Text {
                    text: "A few details and you're in."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SorvanePalette.textSecondary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 14

                SorvaneField {
                    id: nameField
                    objectName: "nameField"
                    placeholder: "Name"
                    autocapitalization: Qt.ImhNone
                }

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
                        text: form.errorMessage
                    }
                }

                SorvaneField {
                    id: passwordField
                    objectName: "passwordField"
                    placeholder: "Password (8+ characters)"
                    isSecure: true
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SorvaneField {
                        id: confirmField
                        objectName: "confirmField"
                        placeholder: "Confirm password"
                        isSecure: true
                        hasError: form.passwordsMismatch
                        // Said on the field as it changes, while the listener types in it.
                        description: mismatchLine.text
                    }
                    // An alert, but it follows typing: it never takes the keyboard from the
                    // field it describes.
                    FormMessage {
                        id: mismatchLine
                        objectName: "mismatchMessage"
                        text: form.passwordsMismatch ? "Passwords don't match" : ""
                    }
                }
            }

            // The whole row, sentence included, toggles the box.
            Item {
                objectName: "termsRow"
                Layout.fillWidth: true
                implicitHeight: Math.max(box.height, sentence.implicitHeight)
                activeFocusOnTab: true
                Keys.onSpacePressed: form.toggleTerms()
                Accessible.role: Accessible.CheckBox
                Accessible.name: "I agree to Sorvane's Terms and Privacy policy"
                Accessible.checkable: true
                Accessible.checked: form.agreedToTerms
                Accessible.focusable: true
                Accessible.onToggleAction: form.toggleTerms()
                Accessible.onPressAction: form.toggleTerms()

                FocusRing {}

                SmoothRect {
                    id: box
                    objectName: "termsBox"
                    width: 22
                    height: 22
                    radius: 6
                    color: form.agreedToTerms ? SorvanePalette.accent : "transparent"
                    borderWidth: 1
                    borderColor: form.agreedToTerms ? SorvanePalette.accent : SorvanePalette.border
                    Behavior on color {
                        ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
                    }
                    Behavior on borderColor {
                        ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
                    }

                    Symbol {
                        anchors.centerIn: parent
                        name: "checkmark"
                        size: 12
                        font.weight: Font.Medium
                        color: SorvanePalette.background
                        opacity: form.agreedToTerms ? 1 : 0
                        Behavior on opacity {
                            NumberAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
                        }
                    }
                }

                Text {
                    id: sentence
                    anchors.left: box.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.top: parent.top
                    wrapMode: Text.WordWrap
                    font: Typography.caption
                    textFormat: Text.StyledText
                    color: SorvanePalette.textSecondary
                    // The row's name says it.
                    Accessible.ignored: true
                    text: "I agree to Sorvane's <u><font color=\"" + SorvanePalette.textPrimary + "\">Terms</font></u>"
                          + " and <u><font color=\"" + SorvanePalette.textPrimary + "\">Privacy policy</font></u>"
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: form.toggleTerms()
                }
            }

            Row {
                spacing: 20
                TextLink {
                    objectName: "readTerms"
                    text: "Read Terms"
                    action: function() { OnboardingUi.openExternally(OnboardingUi.termsURL()) }
                }
                TextLink {
                    objectName: "readPrivacy"
                    text: "Read Privacy policy"
                    action: function() { OnboardingUi.openExternally(OnboardingUi.privacyURL()) }
                }
            }

            PrimaryButton {
                id: createButton
                objectName: "createAccountButton"
                Layout.bottomMargin: 16
                title: "Create account"
                isLoading: form.isLoading
                isEnabled: form.canSubmit
                action: root.createAccount
            }
        }
    }
}
