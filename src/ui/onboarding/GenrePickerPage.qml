import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// Page 2: genre chips in wrapping rows. The selection belongs to the flow, so it survives
// paging away and back.
Item {
    id: root
    objectName: "genrePickerPage"
    property GenreSelection selection
    property var genres: []
    property var advance: null

    // Scrolls where the window is shorter than the chips and the button, so the button stays
    // reachable; a focused chip or the button scrolls itself into sight.
    ScrollingPage {
        objectName: "genreScroll"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 28

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 10
            Text {
                text: "What do you\nlisten to?"
                Accessible.role: Accessible.Heading
                Accessible.name: text.replace("\n", " ")
                textFormat: Text.PlainText
                font: OnboardingUi.sans(34, Font.Medium)
                color: SorvanePalette.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: "Pick your favorite genres to tune your feed."
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Typography.caption
                color: SorvanePalette.textSecondary
            }
        }

        FlowLayout {
            objectName: "genreChips"
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: root.genres
                Chip {
                    required property string modelData
                    objectName: "genre:" + modelData
                    label: modelData
                    isSelected: root.selection ? (root.selection.count, root.selection.contains(modelData)) : false
                    action: function() { if (root.selection) root.selection.toggle(modelData) }
                }
            }
        }

        Item { Layout.fillHeight: true }

        PrimaryButton {
            objectName: "genreButton"
            Layout.bottomMargin: 16
            title: root.selection ? root.selection.buttonTitle : "Skip this step"
            action: function() { if (root.advance) root.advance() }
        }
    }
    }
}
