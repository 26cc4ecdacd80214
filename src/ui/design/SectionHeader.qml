import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// A section title with, when `seeAllAction` is given, a "See all" button on the same baseline.
RowLayout {
    id: root
    property string title
    property var seeAllAction: null

    spacing: 8
    Layout.fillWidth: true

    Text {
        Layout.alignment: Qt.AlignBaseline
        text: root.title
        textFormat: Text.PlainText
        font: Typography.title
        Accessible.role: Accessible.Heading
        Accessible.name: text
        color: SorvanePalette.textPrimary
    }

    Item { Layout.fillWidth: true }

    PressableStyle {
        id: seeAll
        visible: typeof root.seeAllAction === "function"
        Layout.alignment: Qt.AlignBaseline
        pressedScale: 1
        action: root.seeAllAction
        implicitWidth: seeAllText.implicitWidth
        implicitHeight: seeAllText.implicitHeight
        baselineOffset: seeAllText.baselineOffset

        Text {
            id: seeAllText
            text: "See all"
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.accent
        }
    }
}
