import QtQuick
import Sorvane.Design
import Sorvane.Onboarding

// A text-only button; the text is the tap target.
PressableStyle {
    id: root
    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property alias horizontalAlignment: label.horizontalAlignment

    pressedScale: 1
    Accessible.name: text
    // The ring's round ends stand further out than its top and bottom, so they curve round
    // the words rather than over the first and last letters (and stay inside the window at
    // the page's edge margin).
    focusRing.anchors.leftMargin: -12
    focusRing.anchors.rightMargin: -12
    implicitWidth: label.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, 28)

    Text {
        id: label
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font: Typography.caption
        color: SorvanePalette.textSecondary
        opacity: root.interactive ? 1 : 0.6
    }
}
