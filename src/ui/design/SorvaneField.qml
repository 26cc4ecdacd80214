import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The styled single-line entry. A secure field starts masked and offers "Show"/"Hide" (named
// with the field for a reader); switching between masked and plain entry keeps the text.
// Never auto-corrects.
Item {
    id: root
    property string placeholder
    property alias text: input.text
    property bool isSecure: false
    property bool hasError: false
    // Qt input-method hints standing in for the keyboard type and auto-capitalisation.
    property int keyboard: Qt.ImhNone
    property int autocapitalization: Qt.ImhNone
    property bool revealed: false
    readonly property bool masked: isSecure && !revealed
    readonly property alias input: input
    // A reader's longer word on the field (the message that answers it), said after its name.
    property string description
    // What "Show"/"Hide" reveals, named from the field, so a reader hears which field it
    // shows: "Password (8+ characters)" gives "password", "Confirm new password" gives
    // "new password confirmation".
    readonly property string secretName: {
        const plain = placeholder.replace(/\s*\(.*\)\s*$/, "")
        const confirmed = /^Confirm /.exec(plain) ? plain.slice(8) + " confirmation" : plain
        return confirmed.charAt(0).toLowerCase() + confirmed.slice(1)
    }

    signal accepted()

    implicitWidth: 240
    implicitHeight: 54
    Layout.fillWidth: true

    SmoothRect {
        objectName: "outline"
        anchors.fill: parent
        color: SorvanePalette.surface
        radius: 12
        borderWidth: 1
        borderColor: root.hasError ? SorvanePalette.accent : SorvanePalette.border
        Behavior on borderColor {
            ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }
    }

    FocusRing { target: input; radius: 17 }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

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
                echoMode: root.masked ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                inputMethodHints: root.keyboard | root.autocapitalization | Qt.ImhNoPredictiveText
                                  | (root.masked ? (Qt.ImhHiddenText | Qt.ImhSensitiveData) : 0)
                onAccepted: root.accepted()
                activeFocusOnTab: true
                Accessible.role: Accessible.EditableText
                Accessible.name: root.placeholder
                Accessible.description: root.description
            }

            Text {
                anchors.fill: input
                visible: input.text.length === 0 && input.preeditText.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textTertiary
                elide: Text.ElideRight
                // The entry's own name says it.
                Accessible.ignored: true
            }
        }

        PressableStyle {
            id: toggle
            objectName: "revealToggle"
            readonly property string label: toggleText.text
            visible: root.isSecure
            pressedScale: 1
            implicitWidth: toggleText.implicitWidth
            implicitHeight: root.height
            action: function() { root.revealed = !root.revealed }
            Accessible.name: root.secretName.length > 0 ? label + " " + root.secretName : label

            Text {
                id: toggleText
                anchors.verticalCenter: parent.verticalCenter
                text: root.revealed ? "Hide" : "Show"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }
    }
}
