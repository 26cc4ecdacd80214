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

    SecondaryButton {
        objectName: "verifyUseAnother"
        title: "Use another address"
        action: function() { AppState.pendingVerification = undefined }
    }
}
