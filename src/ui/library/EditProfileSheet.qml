import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// The profile editing sheet: name, username and bio saved together by "Save"; a picked photo
// becomes the new avatar at once, whatever happens to the sheet afterwards.
LibrarySheet {
    id: sheet
    objectName: "editProfileSheet"
    property QtObject appState: null
    readonly property alias editor: editor

    title: "Edit profile"
    detents: ["large"]
    pageColor: SorvanePalette.card

    function save() {
        if (editor.save())
            close()
    }

    EditProfileModel {
        id: editor
        appState: sheet.appState
    }

    // The bio keeps Return for its lines, so Return in the username saves. Opens with the
    // keyboard in the name, as every form opens in its first field: once the sheet is up, which
    // would otherwise hand it to its first control (Cancel).
    onOpened: profileForm.focusField(0)
    SorvaneForm {
        id: profileForm
        focusOnOpen: false
        fields: [nameField, usernameField]
        submitButton: saveButton
        messages: [editError]
    }

    // The fields take the profile's values each time the content comes on screen.
    onAboutToShow: editor.prefill()

    // The desktop's own chooser comes first; our own chooser, a sheet over this one, stands in
    // where there is none, made the first time it is needed (inside this sheet's content, where
    // it finds the window to open in).
    property QtObject fallbackPicker: null
    Connections {
        target: editor
        function onFallbackChooserNeeded() {
            if (!sheet.fallbackPicker) {
                const made = Qt.createComponent("FallbackPhotoPicker.qml")
                sheet.fallbackPicker = made.status === Component.Ready ? made.createObject(sheet.contentItem) : null
                if (!sheet.fallbackPicker) {
                    console.warn("[EditProfile] no photo chooser:", made.errorString())
                    return
                }
                sheet.fallbackPicker.currentFolder = Qt.binding(function() { return editor.picturesFolder })
                sheet.fallbackPicker.accepted.connect(function() {
                    editor.pickPhoto(sheet.fallbackPicker.selectedFile)
                })
                // Qt 6.4 lets no wheel event through to a popup over another modal one: while
                // the chooser (modal itself) covers this sheet, this one is not.
                sheet.fallbackPicker.aboutToShow.connect(function() { sheet.modal = false })
                sheet.fallbackPicker.closed.connect(function() { if (sheet) sheet.modal = true })
            }
            sheet.fallbackPicker.open()
        }
    }

    // The top bar: "Cancel", the title, "Save".
    Item {
        id: bar
        y: 14
        width: parent.width
        height: 44

        PressableStyle {
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth
            implicitHeight: 44
            pressedScale: 1
            action: function() { sheet.close() }

            Text {
                id: cancelText
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textSecondary
            }
        }
        Text {
            anchors.centerIn: parent
            text: sheet.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Typography.bodyMedium
            color: SorvanePalette.textPrimary
        }
        PressableStyle {
            id: saveButton
            objectName: "saveButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: saveText.implicitWidth
            implicitHeight: 44
            pressedScale: 1
            action: sheet.save

            Text {
                id: saveText
                anchors.verticalCenter: parent.verticalCenter
                text: "Save"
                textFormat: Text.PlainText
                font: Typography.bodyMedium
                color: SorvanePalette.accent
            }
        }
    }

    Flickable {
        id: page
        objectName: "editProfilePage"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: form.implicitHeight + 16 + 24
        boundsBehavior: Flickable.StopAtBounds
        // Scrolled, the form passes under the bar, never over it.
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.role: Accessible.ScrollBar
            Accessible.name: "Scroll bar"
        }

        ColumnLayout {
            id: form
            x: 20
            y: 16
            width: page.width - 40
            spacing: 24

            // The photo picker: the avatar and "Change photo".
            PressableStyle {
                objectName: "photoPicker"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Math.max(96, changePhoto.implicitWidth)
                implicitHeight: 96 + 10 + changePhoto.implicitHeight
                pressedScale: 1
                action: function() { editor.choosePhoto(bar.Window.window) }

                AvatarView {
                    objectName: "editAvatar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    urlString: sheet.appState ? sheet.appState.user.avatarURL : ""
                    initial: editor.initialLetter
                    size: 96

                    Spinner {
                        objectName: "uploadSpinner"
                        anchors.centerIn: parent
                        visible: editor.isUploading
                        color: "white"
                    }
                }
                Text {
                    id: changePhoto
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    text: "Change photo"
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
                    text: editor.name
                    onTextChanged: editor.name = text
                    autocapitalization: Qt.ImhNone
                }
                SorvaneField {
                    id: usernameField
                    objectName: "usernameField"
                    placeholder: "Username"
                    text: editor.username
                    onTextChanged: editor.username = text
                    // Not for a profile that has not loaded: the username is not what is wrong.
                    hasError: editor.hasError && !(sheet.appState && sheet.appState.isProfileUnread)
                    // What is said under it when it is refused (the rule it broke, a name taken).
                    description: hasError ? editError.text : ""
                    autocapitalization: Qt.ImhNoAutoUppercase
                }
                FormMessage {
                    id: editError
                    objectName: "editError"
                    text: editor.errorMessage
                }
                // A photo the backend did not take is kept; Save sends it again too.
                TextLink {
                    objectName: "retryPhotoLink"
                    visible: editor.hasUnsentPhoto && !editor.isUploading
                    text: "Try again"
                    color: SorvanePalette.accent
                    action: function() { editor.retryPhoto() }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    MicroLabel { heading: false; text: "Bio" }

                    BioBox {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 110
                        text: editor.bio
                        onTextChanged: editor.bio = text
                    }
                }
            }
        }
    }
}
