import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// Page 0: the ringed logo springing in, the wordmark and the tagline.
Item {
    id: root
    objectName: "welcomePage"
    property var getStarted: null
    property var haveAccount: null
    property real logoScale: 0.8
    property real logoOpacity: 0

    // Runs each time the logo comes on screen, from wherever the logo stands.
    function appear() {
        logoScale = 1
        logoOpacity = 1
    }

    // Whether the page is the one on show; the pager that holds it says so.
    property bool onScreen: visible
    onOnScreenChanged: if (onScreen) appear()
    Component.onCompleted: if (onScreen) appear()

    readonly property var spring: Motion.spring(0.8, 0.7)

    // Scrolls where the window is shorter than the page (the smallest, at scale 2), so both
    // buttons stay reachable; a focused control scrolls itself into sight.
    ScrollingPage {
        objectName: "welcomeScroll"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 0

        // Equal on both sides, so the brand stays in the middle of the space above the
        // buttons; kept when squeezed, so the tagline never touches "Get started".
        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

        ColumnLayout {
            objectName: "brand"
            Layout.alignment: Qt.AlignHCenter
            spacing: 36

            Item {
                objectName: "logo"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 190
                implicitHeight: 190
                scale: root.logoScale
                opacity: root.logoOpacity
                Behavior on scale {
                    SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: root.spring.epsilon }
                }
                Behavior on opacity {
                    SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: root.spring.epsilon }
                }

                SmoothRect {
                    anchors.centerIn: parent
                    width: 190; height: 190; radius: 95
                    color: SorvanePalette.card
                    borderWidth: 0.5
                    borderColor: SorvanePalette.border
                }
                SmoothRect {
                    anchors.centerIn: parent
                    width: 142; height: 142; radius: 71
                    color: "transparent"
                    borderWidth: 0.5
                    borderColor: SorvanePalette.border
                }
                SmoothRect {
                    anchors.centerIn: parent
                    width: 96; height: 96; radius: 48
                    color: "transparent"
                    borderWidth: 0.5
                    borderColor: SorvanePalette.border
                }
                SmoothRect {
                    anchors.centerIn: parent
                    width: 52; height: 52; radius: 26
                    color: SorvanePalette.accent
                }
                SmoothRect {
                    anchors.centerIn: parent
                    width: 10; height: 10; radius: 5
                    color: SorvanePalette.background
                }
            }

            Row {
                objectName: "wordmark"
                Accessible.role: Accessible.Heading
                Accessible.name: "Sorvane"
                Layout.alignment: Qt.AlignHCenter
                Text {
                    text: "Sorva"
                    textFormat: Text.PlainText
                    font: OnboardingUi.serif(56)
                    color: SorvanePalette.textPrimary
                }
                Text {
                    text: "ne"
                    textFormat: Text.PlainText
                    font: OnboardingUi.serif(56)
                    color: SorvanePalette.accent
                }
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Music, taken personally."
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textSecondary
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

        ColumnLayout {
            objectName: "welcomeButtons"
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 20

            PrimaryButton {
                objectName: "getStartedButton"
                title: "Get started"
                action: function() { if (root.getStarted) root.getStarted() }
            }
            TextLink {
                objectName: "haveAccountButton"
                Layout.alignment: Qt.AlignHCenter
                text: "I already have an account"
                font: OnboardingUi.sans(14, Font.Normal)
                color: SorvanePalette.textSecondary
                action: function() { if (root.haveAccount) root.haveAccount() }
            }
        }
    }
    }
}
