import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// Waits for the pending sign-up's address to be confirmed. Leaves when the state clears the
// pending sign-up: after a successful check, or at "Use a different email".
Rectangle {
    id: root
    objectName: "verifyEmailView"
    property var appState
    readonly property alias verification: verification

    color: SorvanePalette.background

    function checkVerified() {
        verification.check(root.appState.checkVerification(root))
    }
    function useDifferentEmail() {
        root.appState.pendingVerification = null
    }

    VerifyEmailState { id: verification }
    // What a check or a sign-in answers is read out.
    SorvaneForm { messages: [verifyLine] }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 20

        Item { Layout.fillHeight: true }

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "envelope.badge.fill"
            size: 52
            color: SorvanePalette.accent
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Verify your email"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            textFormat: Text.PlainText
            font: Typography.title
            color: SorvanePalette.textPrimary
        }
        Text {
            objectName: "explanation"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 300
            Layout.fillWidth: true
            text: verification.explanationFor(root.appState ? root.appState.pendingVerification : null)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font: Typography.body
            color: SorvanePalette.textSecondary
        }
        FormMessage {
            id: verifyLine
            objectName: "verifyMessage"
            horizontalAlignment: Text.AlignHCenter
            text: verification.message
        }

        Item { Layout.fillHeight: true }

        PrimaryButton {
            objectName: "checkButton"
            title: "I've verified \u2014 continue"
            isLoading: verification.isChecking
            isEnabled: !verification.isChecking
            action: root.checkVerified
        }
        TextLink {
            objectName: "resendButton"
            Layout.alignment: Qt.AlignHCenter
            text: verification.resendTitle
            font: Typography.bodyMedium
            color: SorvanePalette.textSecondary
            interactive: !verification.didResend
            action: function() { verification.resend() }
        }
        TextLink {
            objectName: "differentEmailButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            text: "Use a different email"
            font: Typography.caption
            color: SorvanePalette.textTertiary
            action: root.useDifferentEmail
        }
    }
}
