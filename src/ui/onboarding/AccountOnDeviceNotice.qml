import QtQuick
import Sorvane.Design
import Sorvane.Onboarding

// Said above whatever screen shows after a sign-up that reached no backend, or a Google sign-in
// whose exchange could not reach it: the listener is on this device alone until "Try again"
// sends the same sign-up or exchange once more. The notice goes when that succeeds, when the
// listener closes it or signs out (AppState.isAccountOnDeviceOnly).
Item {
    id: root
    objectName: "accountOnDeviceNotice"
    property var appState: null
    readonly property alias errorMessage: notice.errorMessage
    readonly property alias isLoading: notice.isLoading

    implicitHeight: card.height + 24

    AccountOnDeviceState { id: notice }

    SmoothRect {
        id: card
        objectName: "accountOnDeviceCard"
        x: 12
        y: 12
        width: root.width - 24
        height: content.implicitHeight + 32
        radius: 18
        color: SorvanePalette.card
        borderColor: SorvanePalette.border
        borderWidth: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: sentence.text

        Column {
            id: content
            x: 16
            y: 16
            width: card.width - 32
            spacing: 14

            Row {
                width: parent.width
                spacing: 12
                Symbol {
                    id: mark
                    name: "cloud.fill"
                    size: 20
                    color: SorvanePalette.accent
                }
                Column {
                    width: parent.width - mark.width - close.width - 24
                    spacing: 6
                    Text {
                        id: sentence
                        objectName: "accountOnDeviceText"
                        width: parent.width
                        // A sign-in's account may exist online already: only the way there failed.
                        text: root.appState && root.appState.isSignInOnDeviceOnly
                              ? "Couldn't reach the server to sign you in online. You're signed in on this device for now."
                              : "Your account couldn't be created online. It lives on this device for now."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typography.body
                        color: SorvanePalette.textPrimary
                    }
                    Text {
                        objectName: "accountOnDeviceError"
                        width: parent.width
                        visible: text !== ""
                        text: notice.errorMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typography.caption
                        color: SorvanePalette.accent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                IconButton {
                    id: close
                    objectName: "accountOnDeviceClose"
                    systemName: "xmark"
                    size: 32
                    iconSize: 14
                    tint: SorvanePalette.textSecondary
                    action: function() { if (root.appState) root.appState.dismissAccountOnDeviceOnly() }
                }
            }

            SecondaryButton {
                objectName: "accountOnDeviceRetry"
                width: parent.width
                visible: !notice.isLoading
                title: "Try again"
                action: function() {
                    if (root.appState)
                        notice.tryAgain(root.appState.retrySignUp(notice))
                }
            }
            Item {
                visible: notice.isLoading
                width: parent.width
                height: 52
                Spinner {
                    anchors.centerIn: parent
                    color: SorvanePalette.textSecondary
                }
            }
        }
    }
}
