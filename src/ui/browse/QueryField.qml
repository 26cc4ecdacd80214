import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The search screen's field, with the interface of the shared search field (text, placeholder,
// focusChange(focused), submit()), so either can stand in the screen.
Item {
    id: root
    property alias text: input.text
    property string placeholder
    readonly property bool isFocused: input.activeFocus
    readonly property alias input: input

    signal focusChange(bool focused)
    signal submit()

    implicitWidth: 343
    implicitHeight: 54
    Layout.fillWidth: true

    onIsFocusedChanged: focusChange(isFocused)

    SmoothRect {
        anchors.fill: parent
        color: SorvanePalette.surface
        radius: 12
        borderWidth: 1
        borderColor: root.isFocused ? SorvanePalette.accent : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        Symbol {
            name: "magnifyingglass"
            size: 15
            color: SorvanePalette.textTertiary
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TextInput {
                id: input
                objectName: "searchInput"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: Typography.body
                color: SorvanePalette.textPrimary
                selectionColor: SorvanePalette.accent
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: root.submit()
            }
            Text {
                anchors.fill: input
                visible: input.text.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textTertiary
                elide: Text.ElideRight
            }
        }

        Item {
            visible: input.text.length > 0
            implicitWidth: 20
            implicitHeight: 20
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
                color: SorvanePalette.textSecondary
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: input.text = ""
            }
        }
    }
}
