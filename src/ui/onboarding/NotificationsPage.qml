import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// Page 3: asks for notifications. Both buttons end onboarding; "Enable notifications" first
// asks the notification centre and, when allowed, schedules the three reminders.
Item {
    id: root
    objectName: "notificationsPage"
    property var finish: null

    NotificationsPermission {
        id: permission
        onDone: if (root.finish) root.finish()
    }

    // Scrolls at the smallest window, where the page is taller than the view.
    ScrollingPage {
        id: scroll
        objectName: "pageScroll"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 0

        // The space above the message matches the space below it when the view has room (a
        // layout shares free space by the spacers' sizes, so two flexible spacers of different
        // minimums would not split it evenly); short of room, the space below keeps its
        // minimum first, and then the page scrolls.
        Item {
            readonly property real free: scroll.height - message.implicitHeight - buttons.implicitHeight
                                         - buttons.Layout.bottomMargin
            Layout.preferredHeight: Math.max(0, Math.min(free / 2, free - below.Layout.minimumHeight))
        }

        ColumnLayout {
            id: message
            objectName: "messageBlock"
            Layout.fillWidth: true
            spacing: 28

            SmoothRect {
                Layout.preferredWidth: 88
                Layout.preferredHeight: 88
                radius: 44
                color: SorvanePalette.accentDeep
                Symbol {
                    anchors.centerIn: parent
                    name: "bell.badge.fill"
                    size: 32
                    font.weight: Font.Medium
                    color: SorvanePalette.accent
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: "Don't miss a drop"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: OnboardingUi.sans(34, Font.Medium)
                    color: SorvanePalette.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 300
                    text: "We'll let you know when artists you follow release something new, and when your downloads are ready."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignLeft
                    font: Typography.body
                    color: SorvanePalette.textSecondary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: ["New releases from artists you follow", "Downloads ready for offline listening"]
                    RowLayout {
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 12
                        SmoothRect {
                            Layout.preferredWidth: 6
                            Layout.preferredHeight: 6
                            radius: 3
                            color: SorvanePalette.accent
                        }
                        Text {
                            Layout.fillWidth: true
                            text: modelData
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font: OnboardingUi.sans(14, Font.Normal)
                            color: SorvanePalette.textSecondary
                        }
                    }
                }
            }
        }

        Item { id: below; Layout.fillHeight: true; Layout.minimumHeight: 24 }   // kept when squeezed

        ColumnLayout {
            id: buttons
            objectName: "buttons"
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 14

            PrimaryButton {
                objectName: "enableNotificationsButton"
                title: "Enable notifications"
                action: function() { permission.enableNotifications() }
            }
            SecondaryButton {
                objectName: "notNowButton"
                title: "Not now"
                action: function() { if (root.finish) root.finish() }
            }
        }
    }
    }
}
