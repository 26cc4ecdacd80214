import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// The password change sheet: the new password twice, then "Password updated." and the sheet
// closes itself a moment later.
LibrarySheet {
    id: sheet
    objectName: "changePasswordSheet"
    property QtObject appState: null
    readonly property alias change: change

    title: "Change password"
    detents: ["medium"]
    pageColor: SorvanePalette.background

    ChangePasswordModel {
        id: change
        appState: sheet.appState
        onSucceeded: closeLater.start()
    }

    Timer {
        id: closeLater
        interval: 1200
        onTriggered: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 16
        spacing: 24

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20

            Text {
                text: sheet.title
                textFormat: Text.PlainText
                font: Typography.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: SorvanePalette.textPrimary
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "closeButton"
                systemName: "xmark"
                size: 44
                iconSize: 14
                tint: SorvanePalette.textSecondary
                background: SorvanePalette.surface
                action: function() { sheet.close() }
            }
        }

        ColumnLayout {
            visible: !change.done
            Layout.fillWidth: true
            spacing: 24

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 14

                SorvaneField {
                    objectName: "passwordField"
                    placeholder: "New password (8+ characters)"
                    isSecure: true
                    text: change.password
                    onTextChanged: change.password = text
                }
                SorvaneField {
                    objectName: "confirmField"
                    placeholder: "Confirm new password"
                    isSecure: true
                    hasError: change.confirmMismatch
                    text: change.confirm
                    onTextChanged: change.confirm = text
                    onAccepted: change.update()
                }
                Text {
                    objectName: "passwordError"
                    visible: change.hasError
                    Layout.fillWidth: true
                    text: change.errorMessage
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SorvanePalette.accent
                    wrapMode: Text.Wrap
                }
            }
            PrimaryButton {
                objectName: "updateButton"
                title: change.isWorking ? "Updating" : "Update password"
                isLoading: change.isWorking
                isEnabled: change.isValid
                action: function() { change.update() }
            }
        }

        Text {
            objectName: "passwordDone"
            visible: change.done
            opacity: visible ? 1 : 0
            text: "Password updated."
            textFormat: Text.PlainText
            font: Typography.body
            color: SorvanePalette.textSecondary
            Behavior on opacity { NumberAnimation { duration: Motion.quick } }
        }

        Item { Layout.fillHeight: true }
    }
}
