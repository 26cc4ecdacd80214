import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// The first profile of a new account: a username (suggested from the name) and an optional
// bio. Left only by saving; the root view then shows the main view.
Rectangle {
    id: root
    objectName: "profileSetupView"
    property var appState
    readonly property alias form: form

    color: SorvanePalette.background

    function continueSetup() {
        form.completed(root.appState.completeProfile(form.username, form.bio))
    }

    ProfileSetupForm {
        id: form
        userName: root.appState ? root.appState.user.name : ""
        bio: bioBox.text
    }

    // The bio is the last field: Return there is a new line.
    SorvaneForm {
        fields: [usernameField, bioBox.editor]
        submitButton: continueButton
        messages: [usernameLine]
    }

    // Each time the screen is shown.
    Component.onCompleted: form.suggestUsername()
    onVisibleChanged: if (visible) form.suggestUsername()

    // Scrolls at the smallest window, where "Continue" would fall below the view.
    ScrollingPage {
        objectName: "pageScroll"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 28

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: "Set up your profile"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: OnboardingUi.serif(34)
                color: SorvanePalette.textPrimary
            }
            Text {
                text: "How you'll appear on Sorvane."
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            SmoothRect {
                objectName: "initialDisc"
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                radius: 36
                color: SorvanePalette.accentDeep
                Text {
                    objectName: "initial"
                    // A placeholder drawing: the name beside it is what is read.
                    Accessible.ignored: true
                    anchors.centerIn: parent
                    text: form.initial
                    textFormat: Text.PlainText
                    font: OnboardingUi.serif(30)
                    color: SorvanePalette.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: root.appState ? root.appState.user.name : ""
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Typography.bodyMedium
                    color: SorvanePalette.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: root.appState ? root.appState.user.email : ""
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Typography.caption
                    color: SorvanePalette.textTertiary
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SorvaneField {
                    id: usernameField
                    objectName: "usernameField"
                    placeholder: "Username"
                    hasError: form.errorMessage.length > 0
                    text: form.username
                    onTextChanged: form.username = text
                    // The rule under it, or the answer that takes its place, said with the field.
                    description: usernameLine.text
                }
                // The hint, or in its place the answer to "Continue".
                FormMessage {
                    id: usernameLine
                    objectName: "usernameMessage"
                    isAlert: form.errorMessage.length > 0
                    text: form.errorMessage.length > 0 ? form.errorMessage : OnboardingUi.usernameHint
                    color: form.errorMessage.length > 0 ? SorvanePalette.accent : SorvanePalette.textTertiary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                MicroLabel { heading: false; text: "Bio \u00b7 optional" }
                BioBox {
                    id: bioBox
                    Layout.fillWidth: true
                    Layout.preferredHeight: 100
                }
            }
        }

        Item { Layout.fillHeight: true }

        PrimaryButton {
            id: continueButton
            objectName: "continueButton"
            Layout.bottomMargin: 16
            title: "Continue"
            isEnabled: form.canContinue
            action: root.continueSetup
        }
    }
    }
}
