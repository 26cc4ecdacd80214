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

    // Opens with the keyboard in the new password, as every form opens in its first field: once
    // the sheet is up, which would otherwise hand it to its first control (Close).
    onOpened: form.focusField(0)
    SorvaneForm {
        id: form
        focusOnOpen: false
        fields: [passwordField, confirmField]
        submitButton: updateButton
        messages: [passwordError, passwordDone]
    }

    Timer {
        id: closeLater
        interval: 1200
        onTriggered: sheet.close()
    }

    // The header stays put; below it the fields, messages and button scroll, clipped under it:
    // at the small heights a half-height sheet has, they do not all fit.
    RowLayout {
        id: header
        x: 20
        y: 20
        width: parent.width - 40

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

    Flickable {
        id: page
        objectName: "changePasswordPage"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        // The focus ring stands 5 out from a control: room for it above the first field.
        contentHeight: body.implicitHeight + 24 + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollHandle { flickable: page }

        ColumnLayout {
            id: body
            x: 20
            y: 24
            width: page.width - 40
            spacing: 24

            ColumnLayout {
                visible: !change.done
                Layout.fillWidth: true
                spacing: 24

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 14

                    SorvaneField {
                        id: passwordField
                        objectName: "passwordField"
                        placeholder: "New password (8+ characters)"
                        isSecure: true
                        text: change.password
                        onTextChanged: change.password = text
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        SorvaneField {
                            id: confirmField
                            objectName: "confirmField"
                            placeholder: "Confirm new password"
                            isSecure: true
                            hasError: change.confirmMismatch
                            description: mismatch.text
                            text: change.confirm
                            onTextChanged: change.confirm = text
                        }
                        // The outline alone reads like the focus ring: the words say it, and as an
                        // alert a reader announces them when they appear. It never takes the
                        // keyboard, which stays in the field being typed in.
                        FormMessage {
                            id: mismatch
                            objectName: "mismatchMessage"
                            text: change.confirmMismatch ? "Passwords don't match" : ""
                        }
                    }
                    FormMessage {
                        id: passwordError
                        objectName: "passwordError"
                        text: change.errorMessage
                    }
                }
                PrimaryButton {
                    id: updateButton
                    objectName: "updateButton"
                    title: change.isWorking ? "Updating" : "Update password"
                    isLoading: change.isWorking
                    isEnabled: change.isValid
                    action: function() { change.update() }
                }
            }

            FormMessage {
                id: passwordDone
                objectName: "passwordDone"
                fades: true
                text: change.done ? "Password updated." : ""
                font: Typography.body
                color: SorvanePalette.textSecondary
            }
        }
    }
}
