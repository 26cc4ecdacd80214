import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Player

// Starts or cancels the player's sleep timer; closes itself after either (closeRequested).
// Presented at the medium height.
Item {
    id: root
    property QtObject player
    readonly property alias model: timer
    // The sheet's name for a screen reader, as its heading shows it.
    readonly property string title: "Sleep timer"

    // The ring stands 5 points clear of its option, 2 points wide.
    readonly property real ringRoom: 8

    signal closeRequested()

    implicitWidth: 375
    implicitHeight: 420

    SleepTimerModel {
        id: timer
        player: root.player
        onDismissRequested: root.closeRequested()
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.card
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            implicitWidth: 36
            implicitHeight: 5
            radius: 2.5
            color: SorvanePalette.border
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20

            Text {
                text: root.title
                textFormat: Text.PlainText
                font: Typography.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: SorvanePalette.textPrimary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "timerRemaining"
                visible: timer.running
                text: root.player ? root.player.sleepTimerLabel : ""
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Typography.bodyMedium
                color: SorvanePalette.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            Repeater {
                model: timer.options

                PressableStyle {
                    id: option
                    required property var modelData
                    objectName: "option" + modelData.minutes
                    Layout.fillWidth: true
                    // Room at the sheet's sides for the focus ring, which the sheet would cut.
                    Layout.leftMargin: root.ringRoom
                    Layout.rightMargin: root.ringRoom
                    implicitHeight: 52
                    pressedScale: 1
                    action: function() { timer.choose(option.modelData.minutes) }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 20 - root.ringRoom
                        anchors.rightMargin: 20 - root.ringRoom

                        Text {
                            text: option.modelData.label
                            textFormat: Text.PlainText
                            font: Typography.body
                            color: SorvanePalette.textPrimary
                        }
                        Item { Layout.fillWidth: true }
                        Symbol {
                            name: "moon.zzz"
                            size: 14
                            color: SorvanePalette.textTertiary
                        }
                    }

                    Hairline {
                        objectName: "sleepSeparator"
                        anchors.left: parent.left
                        anchors.leftMargin: 20 - root.ringRoom
                        anchors.right: parent.right
                        anchors.rightMargin: -root.ringRoom
                        anchors.bottom: parent.bottom
                    }
                }
            }
        }

        PressableStyle {
            objectName: "cancelTimer"
            visible: timer.running
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: 52
            pressedScale: 1
            action: function() { timer.cancel() }

            SmoothRect {
                anchors.fill: parent
                radius: height / 2
                borderWidth: 1
                borderColor: SorvanePalette.accent
            }
            Text {
                anchors.centerIn: parent
                text: "Cancel timer"
                textFormat: Text.PlainText
                font: Typography.bodyMedium
                color: SorvanePalette.accent
            }
        }

        Item { Layout.fillHeight: true }
    }
}
