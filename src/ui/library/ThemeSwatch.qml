import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// One colour theme to choose: its page colour framed by the accent when it is current.
PressableStyle {
    id: root
    property int theme
    property string name
    property color pageColor
    readonly property bool isCurrent: ThemeManager.current === theme

    pressedScale: 0.96
    checkable: true
    checked: isCurrent
    Layout.fillWidth: true
    implicitHeight: 44 + 8 + label.implicitHeight

    SmoothRect {
        width: parent.width
        height: 44
        radius: 8
        color: root.pageColor
        borderColor: root.isCurrent ? SorvanePalette.accent : SorvanePalette.border
        borderWidth: root.isCurrent ? 2 : 1
    }
    Text {
        id: label
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: root.name
        textFormat: Text.PlainText
        font: Typography.caption
        color: root.isCurrent ? SorvanePalette.accent : SorvanePalette.textSecondary
    }
}
