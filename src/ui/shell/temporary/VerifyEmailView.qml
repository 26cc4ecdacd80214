import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

// Interim e-mail verification.
TemporaryScreen {
    id: root
    objectName: "verifyEmailView"
    property bool isChecking: false
    property bool didResend: false
    property var message: undefined

    title: "Check your inbox"
    subtitle: AppState.pendingVerification ? "We sent a link to " + AppState.pendingVerification.email : ""

    Text {
        Layout.fillWidth: true
        visible: root.message !== undefined
        text: root.message !== undefined ? root.message : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: SorvanePalette.textSecondary
    }
    PrimaryButton {
        objectName: "verifyCheck"
        title: "I've confirmed"
        isLoading: root.isChecking
        action: function() {
            root.isChecking = true
            const task = AppState.checkVerification(root)
            task.finished.connect(function() {
                root.isChecking = false
                root.message = task.result ? undefined : "Not confirmed yet."
            })
        }
    }
    SecondaryButton {
        objectName: "verifyUseAnother"
        title: "Use another address"
        action: function() { AppState.pendingVerification = undefined }
    }
}
