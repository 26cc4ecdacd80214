import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// The sign-in landing: the brand block over the four ways in. One message line under the
// buttons tells why the last Apple or Google attempt failed.
Rectangle {
    id: root
    objectName: "authLanding"
    property var appState
    property var signUpAction: null
    property var logInAction: null
    readonly property alias landing: landing

    color: SorvanePalette.background

    // A tap while the browser is out starts afresh: the earlier attempt is cancelled (a tab
    // closed by mistake is not a dead end).
    function googleSignIn() {
        landing.googleSignIn(root.appState.signInWithGoogle(root))
    }
    function cancelGoogleSignIn() {
        root.appState.cancelGoogleSignIn()
    }
    function appleSignIn() {
        landing.appleSignIn(root.appState.signInWithApple(root))
    }

    AuthLandingState { id: landing }
    // What a check or a sign-in answers is read out.
    SorvaneForm { messages: [landingLine] }

    // At the smallest window the brand block and the buttons do not fit together.
    ScrollingPage {
        objectName: "landingScroll"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "hero"
            Layout.fillWidth: true
            Layout.preferredHeight: root.height * 0.42
            color: SorvanePalette.accent

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.bottomMargin: 28
                spacing: 10

                Text {
                    text: "Sorvane"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font: OnboardingUi.serif(64)
                    color: SorvanePalette.background
                }
                Text {
                    Layout.fillWidth: true
                    text: "Every play makes it more yours."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: Typography.body
                    color: SorvanePalette.accentDeep
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 24
            Layout.bottomMargin: 16
            spacing: 14

            Item { Layout.fillHeight: true }

            CapsuleLink {
                objectName: "signUpLink"
                title: "Sign up"
                fill: SorvanePalette.accent
                textColor: SorvanePalette.background
                action: function() { if (root.signUpAction) root.signUpAction() }
            }
            CapsuleLink {
                objectName: "logInLink"
                title: "Log in"
                textColor: SorvanePalette.textPrimary
                outline: SorvanePalette.border
                action: function() { if (root.logInAction) root.logInAction() }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 14
                Hairline { Layout.fillWidth: true }
                MicroLabel { heading: false; text: "or" }
                Hairline { Layout.fillWidth: true }
            }

            AppleSignInButton {
                objectName: "appleButton"
                action: root.appleSignIn
            }

            PressableStyle {
                objectName: "googleButton"
                Layout.fillWidth: true
                implicitHeight: 52
                pressedScale: 1
                action: root.googleSignIn

                SmoothRect {
                    anchors.fill: parent
                    radius: height / 2
                    color: SorvanePalette.surface
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 10

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        Spinner {
                            objectName: "googleSpinner"
                            anchors.centerIn: parent
                            visible: landing.isGoogleWorking
                            color: SorvanePalette.textPrimary
                        }
                        GoogleLogoView {
                            objectName: "googleLogo"
                            anchors.fill: parent
                            visible: !landing.isGoogleWorking
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Continue with Google"
                        textFormat: Text.PlainText
                        font: Typography.bodyMedium
                        color: SorvanePalette.textPrimary
                    }
                }
            }

            TextLink {
                objectName: "googleCancel"
                Layout.alignment: Qt.AlignHCenter
                visible: landing.isGoogleWorking
                text: "Cancel"
                action: root.cancelGoogleSignIn
            }

            FormMessage {
                id: landingLine
                objectName: "landingMessage"
                horizontalAlignment: Text.AlignHCenter
                text: landing.errorMessage
            }
        }
    }
    }
}
