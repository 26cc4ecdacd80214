import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The styled single-line entry. A secure field starts masked and offers "Show"/"Hide";
// switching between masked and plain entry keeps the text. Never auto-corrects.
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
    // What the Show/Hide toggle is called aloud; a form with two secure fields names each by
    // its field, as "Show" alone does not say which.
    property string revealName: revealed ? "Hide" : "Show"
    // Read after the field's name: a message that answers what was typed there.
    property string description
    readonly property bool masked: isSecure && !revealed
    readonly property alias input: input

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
            Accessible.name: root.revealName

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
