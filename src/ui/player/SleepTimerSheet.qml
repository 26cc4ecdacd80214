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
    readonly property real gap: 20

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

    // The grabber and the heading stay put; the choices scroll beneath them.
    ColumnLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: root.gap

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
    }

    // At the medium height a short window leaves room for only some of the choices: the rest,
    // and "Cancel timer", are reached by scrolling (wheel, drag, or a control taking the
    // keyboard, whose ring brings it into sight). Clipped under the heading, so nothing scrolls
    // over it. Where everything fits it does not move.
    Flickable {
        id: list
        objectName: "sleepTimerList"
        anchors.left: parent.left
        anchors.right: parent.right
        // A little clear of the heading, so a row scrolled under it is cut off apart from it.
        anchors.top: bar.bottom
        anchors.topMargin: root.ringRoom
        anchors.bottom: parent.bottom
        contentWidth: width
        // The rest of the gap under the heading, and the whole gap under the last control:
        // room for its ring when it is scrolled to the end.
        contentHeight: Math.max(height, choices.y + choices.implicitHeight + root.gap)
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollHandle { flickable: list }

        // Sized by bindings, not anchors, so its first layout already has the sheet's width.
        ColumnLayout {
            id: choices
            y: root.gap - root.ringRoom
            width: list.width
            spacing: root.gap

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
        }
    }
}
