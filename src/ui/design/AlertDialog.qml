import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Sorvane.Design

// A centred alert over the dimmed window: title, optional message, optional text field and a
// row of buttons. `buttons` is a list of { text, role ("cancel", "destructive" or ""), action };
// every button closes the alert after its action, Return in the field presses the first button
// that is not "cancel", and Escape acts as the cancel button. While open it holds the keyboard
// and is named by its title; closed, the keyboard goes back to the control that opened it.
// `closed()` comes once it has faded out.
Item {
    id: alert
    property string title
    property string message
    property bool hasField: false
    property string fieldPlaceholder
    property alias fieldText: field.text
    readonly property alias field: field
    property var buttons: []
    // From open() until close() or a button.
    readonly property bool opened: shown
    property bool shown: false

    signal closed()

    function open() {
        shown = true
        fade.restart()
        grow.restart()
    }
    function close() {
        if (!shown)
            return
        shown = false
        fade.restart()
    }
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
    // The default button, as Return in the field.
    function accept() {
        press(buttons.findIndex(b => b.role !== "cancel"))
    }

    // Drawn in the window's popup layer; one made before it had a window moves there once it has.
    readonly property Item popupLayer: T.Overlay.overlay
    onPopupLayerChanged: if (popupLayer) parent = popupLayer
    Component.onCompleted: if (popupLayer) parent = popupLayer
    anchors.fill: parent
    z: 100
    opacity: 0
    visible: shown || fade.running

    NumberAnimation {
        id: fade
        target: alert
        property: "opacity"
        to: alert.shown ? 1 : 0
        duration: 150
        onFinished: if (!alert.shown) alert.closed()
    }

    // The dimmed window takes the taps meant for what lies beneath.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea { anchors.fill: parent; Accessible.ignored: true }
    }

    Item {
        id: panel
        objectName: "alertPanel"
        anchors.centerIn: parent
        width: 280
        height: column.implicitHeight
        NumberAnimation on scale {
            id: grow
            running: false
            from: 1.1
            to: 1
            duration: 200
            easing.type: Easing.OutCubic
        }
        Accessible.role: Accessible.Dialog
        Keys.onEscapePressed: alert.cancel()
        KeyboardHandoff { active: alert.shown; name: alert.title }

        SmoothRect {
            anchors.fill: parent
            color: SorvanePalette.card
            radius: 14
            borderColor: SorvanePalette.border
            borderWidth: 0.5
        }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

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
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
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
                    onAccepted: alert.accept()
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
}
