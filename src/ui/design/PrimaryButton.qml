import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// The filled call-to-action. Ignores taps while loading or not enabled; its colours follow
// `isEnabled` only, so a loading button keeps its accent fill beside the spinner.
PressableStyle {
    id: root
    property string title
    property bool isLoading: false
    property bool isEnabled: true

    pressedScale: 0.96
    interactive: isEnabled && !isLoading
    Accessible.name: title
    implicitWidth: label.implicitWidth + 48
    implicitHeight: 52
    Layout.fillWidth: true

    SmoothRect {
        objectName: "fill"
        anchors.fill: parent
        radius: height / 2
        color: root.isEnabled ? SorvanePalette.accent : SorvanePalette.surface
        Behavior on color {
            ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
        }
    }

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 10

        Spinner {
            objectName: "spinner"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.isLoading
            color: SorvanePalette.background
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            font: Typography.bodyMedium
            color: root.isEnabled ? SorvanePalette.background : SorvanePalette.textTertiary
            Behavior on color {
                ColorAnimation { duration: Motion.quick; easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut }
            }
        }
    }
}
