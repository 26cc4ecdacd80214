import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The search bar: magnifier, the text with its grey prompt, a clear button while there is text,
// and an accent outline while it has the keyboard focus. Owners learn about focus and the return
// key through onFocusChange and onSubmit; with no handler those events do nothing.
Item {
    id: root
    property alias text: input.text
    property string placeholder
    readonly property bool isFocused: input.activeFocus
    readonly property alias input: input

    signal focusChange(bool focused)
    signal submit()

    // Through the input itself, not an assignment: an owner's binding of `text` stays in place.
    function clearText() { input.clear() }

    implicitWidth: 343
    implicitHeight: 54
    Layout.fillWidth: true

    onIsFocusedChanged: focusChange(isFocused)

    SmoothRect {
        anchors.fill: parent
        color: SorvanePalette.surface
        radius: 12
    }

    SmoothRect {
        anchors.fill: parent
        radius: 12
        borderWidth: 1
        borderColor: root.isFocused ? SorvanePalette.accent : "transparent"
        Behavior on borderColor {
            ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        Symbol {
            name: "magnifyingglass"
            size: 15
            font.weight: Font.Medium
            color: SorvanePalette.textTertiary
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TextInput {
                id: input
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: Typography.body
                color: SorvanePalette.textPrimary
                selectionColor: SorvanePalette.accent
                selectedTextColor: SorvanePalette.background
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeySearch
                onAccepted: root.submit()
                activeFocusOnTab: true
                Accessible.role: Accessible.EditableText
                Accessible.name: root.placeholder
                Accessible.searchEdit: true
            }

            Text {
                anchors.fill: input
                visible: input.text.length === 0 && input.preeditText.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textTertiary
                elide: Text.ElideRight
            }
        }

        // Tested on the raw text: a single blank already shows it. A Tab stop after the text;
        // pressed from the keyboard it hands the keyboard back to the emptied field.
        Item {
            id: clearButton
            objectName: "clearButton"
            visible: input.text.length > 0
            implicitWidth: 20
            implicitHeight: 20
            activeFocusOnTab: true
            function press() {
                const hadKeyboard = activeFocus
                root.clearText()
                if (hadKeyboard)
                    input.forceActiveFocus(Qt.OtherFocusReason)
            }
            Keys.onSpacePressed: press()
            Keys.onReturnPressed: press()
            Keys.onEnterPressed: press()
            Accessible.role: Accessible.Button
            Accessible.name: "Clear"
            Accessible.focusable: true
            Accessible.onPressAction: press()

            FocusRing {}

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                antialiasing: true
                color: SorvanePalette.border
            }
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 11
                font.weight: Font.Medium
                color: SorvanePalette.textSecondary
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: root.clearText()
            }
        }
    }
}
