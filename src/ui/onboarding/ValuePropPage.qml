import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// Page 1: the features, each on a card that rises into place one after another.
Item {
    id: root
    objectName: "valuePropPage"
    property var next: null
    property var features: []
    readonly property alias reveal: reveal

    // Whether the page is the one on show; the pager that holds it says so.
    property bool onScreen: visible
    onOnScreenChanged: if (onScreen) reveal.reveal(root.features.length)
    Component.onCompleted: if (onScreen) reveal.reveal(root.features.length)

    readonly property var spring: Motion.spring(0.5, 0.75)

    FeatureReveal { id: reveal }

    // Scrolls at the smallest window, where the page is taller than the view.
    ScrollingPage {
        id: scroll
        objectName: "pageScroll"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The space above the features matches the space below them when the view has room
        // (a layout shares free space by the spacers' sizes, so two flexible spacers of
        // different minimums would not split it evenly); short of room, the space below keeps
        // its minimum first, and then the page scrolls.
        Item {
            readonly property real free: scroll.height - features.implicitHeight - awesome.implicitHeight
                                         - awesome.Layout.bottomMargin
            Layout.preferredHeight: Math.max(0, Math.min(free / 2, free - below.Layout.minimumHeight))
        }

        ColumnLayout {
            id: features
            objectName: "featureBlock"
            Layout.fillWidth: true
            spacing: 28

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "Crafted for listeners"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: OnboardingUi.serif(38)
                color: SorvanePalette.textPrimary
            }

            ColumnLayout {
                objectName: "featureList"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 16
                Accessible.role: Accessible.List

                Repeater {
                    model: root.features

                    Item {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property bool shown: index < reveal.visibleItems

                        objectName: "featureRow" + index
                        Layout.fillWidth: true
                        implicitHeight: card.implicitHeight

                        SmoothRect {
                            id: card
                            width: parent.width
                            implicitHeight: content.implicitHeight + 24
                            height: implicitHeight
                            y: row.shown ? 0 : 20
                            opacity: row.shown ? 1 : 0
                            radius: 12
                            color: SorvanePalette.card
                            // Read as one item, its title and line; a card still hidden is
                            // transparent, so not read before it rises.
                            Accessible.role: Accessible.ListItem
                            Accessible.name: row.modelData.title
                            Accessible.description: row.modelData.subtitle
                            borderWidth: 0.5
                            borderColor: SorvanePalette.border
                            Behavior on y {
                                SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: root.spring.epsilon }
                            }
                            Behavior on opacity {
                                SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: root.spring.epsilon }
                            }

                            RowLayout {
                                id: content
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.leftMargin: 16
                                anchors.rightMargin: 16
                                spacing: 16

                                SmoothRect {
                                    Layout.preferredWidth: 44
                                    Layout.preferredHeight: 44
                                    radius: 22
                                    color: SorvanePalette.accentDeep
                                    Symbol {
                                        anchors.centerIn: parent
                                        name: row.modelData.symbol
                                        size: 18
                                        font.weight: Font.Medium
                                        color: SorvanePalette.accent
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.title
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WordWrap
                                        font: Typography.bodyMedium
                                        color: SorvanePalette.textPrimary
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.subtitle
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WordWrap
                                        font: Typography.caption
                                        color: SorvanePalette.textSecondary
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item { id: below; Layout.fillHeight: true; Layout.minimumHeight: 16 }   // kept when squeezed

        PrimaryButton {
            id: awesome
            objectName: "awesomeButton"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            title: "Awesome"
            action: function() { if (root.next) root.next() }
        }
    }
    }
}
