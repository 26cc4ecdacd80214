import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// The "Continue with Apple" button in its white style: a white capsule with the black logo
// and label.
PressableStyle {
    Accessible.name: "Continue with Apple"
    id: root

    pressedScale: 1
    implicitHeight: 52
    implicitWidth: row.implicitWidth + 48
    Layout.fillWidth: true

    SmoothRect {
        anchors.fill: parent
        radius: height / 2
        color: "#ffffff"
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        AppleLogoView {
            anchors.verticalCenter: parent.verticalCenter
            width: 19
            height: 19
            color: "#000000"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Continue with Apple"
            textFormat: Text.PlainText
            font: OnboardingUi.sans(19, Font.Medium)
            color: "#000000"
        }
    }
}
