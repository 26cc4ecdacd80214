import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sorvane.Design

// A centred alert: title, optional message, optional text field and a row of buttons.
// `buttons` is a list of { text, role ("cancel", "destructive" or ""), action }; every button
// closes the alert after its action. Escape acts as the cancel button.
Popup {
    id: alert
    readonly property Item keyboardFocus: PopupFocus { popup: alert }
    property string title
    property string message
    property bool hasField: false
    property string fieldPlaceholder
    property alias fieldText: field.text
    readonly property alias field: field
    property var buttons: []

    function press(index) {
        const button = buttons[index]
        if (button && typeof button.action === "function")
            button.action()
        close()
    }

    function cancel() {
        for (let i = 0; i < buttons.length; ++i)
            if (buttons[i].role === "cancel")
                return press(i)
        close()
    }

    parent: T.Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    // Takes the keyboard while open, so Escape reaches it.
    focus: true
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 280
    padding: 0

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    enter: Transition {
        NumberAnimation { property: "scale"; from: 1.1; to: 1; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 150 }
    }

    onOpened: if (hasField) field.input.forceActiveFocus()

    background: SmoothRect {
        color: SorvanePalette.card
        radius: 14
        borderColor: SorvanePalette.border
        borderWidth: 0.5
    }

    contentItem: ColumnLayout {
        spacing: 0
        focus: true
        Keys.onEscapePressed: alert.cancel()

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 20
            spacing: 6

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: alert.title
                textFormat: Text.PlainText
                font: Typography.bodyMedium
                color: SorvanePalette.textPrimary
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: alert.message.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: alert.message
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
                wrapMode: Text.Wrap
            }
            SorvaneField {
                id: field
                objectName: "alertField"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: 40
                visible: alert.hasField
                placeholder: alert.fieldPlaceholder
                autocapitalization: Qt.ImhNone
                onAccepted: alert.press(alert.buttons.findIndex(b => b.role !== "cancel"))
            }
        }

        Hairline {
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            spacing: 0

            Repeater {
                model: alert.buttons

                RowLayout {
                    id: cell
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0

                    Rectangle {
                        visible: cell.index > 0
                        Layout.preferredWidth: 0.5
                        Layout.fillHeight: true
                        color: SorvanePalette.border
                    }
                    PressableStyle {
                        objectName: "alertButton-" + cell.modelData.text
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        pressedScale: 1
                        action: function() { alert.press(cell.index) }

                        Text {
                            anchors.centerIn: parent
                            text: cell.modelData.text
                            textFormat: Text.PlainText
                            font.family: Typography.family
                            font.pixelSize: 16
                            font.weight: cell.modelData.role === "cancel" ? Font.Medium : Font.Normal
                            color: cell.modelData.role === "destructive" ? SorvanePalette.accent : SorvanePalette.textPrimary
                        }
                    }
                }
            }
        }
    }
}
