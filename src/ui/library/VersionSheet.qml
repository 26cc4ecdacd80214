import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// Which version is running, how version numbers read, what each release brought, and the
// web site and legal pages.
LibrarySheet {
    id: sheet
    objectName: "versionSheet"

    title: "About this version"
    detents: ["medium", "large"]
    pageColor: SorvanePalette.card

    // While the sheet has the keyboard, the arrows and Page Up and Down scroll its notes, on
    // Close too, whose own arrows would jump to the links at their foot.
    function scrollBy(dy) {
        const end = Math.max(0, page.contentHeight - page.height)
        page.contentY = Math.max(0, Math.min(end, page.contentY + dy))
    }
    readonly property real lineStep: 40
    Shortcut { sequence: "Down"; enabled: sheet.opened; onActivated: sheet.scrollBy(sheet.lineStep) }
    Shortcut { sequence: "Up"; enabled: sheet.opened; onActivated: sheet.scrollBy(-sheet.lineStep) }
    Shortcut { sequence: StandardKey.MoveToNextPage; enabled: sheet.opened; onActivated: sheet.scrollBy(page.height - sheet.lineStep) }
    Shortcut { sequence: StandardKey.MoveToPreviousPage; enabled: sheet.opened; onActivated: sheet.scrollBy(sheet.lineStep - page.height) }

    Flickable {
        id: page
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 20 + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            Accessible.role: Accessible.ScrollBar
            Accessible.name: "Scroll bar"
        }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: page.width - 40
            spacing: 24

            RowLayout {
                Layout.fillWidth: true

                Text {
                    text: sheet.title
                    textFormat: Text.PlainText
                    font: Typography.title
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    color: SorvanePalette.textPrimary
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "closeButton"
                    systemName: "xmark"
                    size: 44
                    iconSize: 14
                    tint: SorvanePalette.textSecondary
                    background: SorvanePalette.surface
                    action: function() { sheet.close() }
                }
            }

            ColumnLayout {
                spacing: 8

                Text {
                    objectName: "versionTitle"
                    text: "Sorvane " + VersionInfo.shortVersion
                    textFormat: Text.PlainText
                    font: LibraryStyle.serif(30)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: SorvanePalette.textPrimary
                }
                Text {
                    objectName: "buildLine"
                    text: "Build " + VersionInfo.buildNumber
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.caption
                    color: SorvanePalette.textSecondary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                MicroLabel { text: "How version numbers work" }
                Text {
                    Layout.fillWidth: true
                    text: "Versions read major.minor.patch — the major number changes for big redesigns, the minor number for new features, and the patch number for fixes. The build number in brackets increases with every internal build and identifies exactly what you're running."
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: Typography.caption
                    color: SorvanePalette.textSecondary
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.ceil(fontInfo.pixelSize * 1.25) + 4
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 14

                MicroLabel { text: "What's new" }

                Repeater {
                    model: VersionInfo.releases

                    ColumnLayout {
                        id: release
                        required property var modelData
                        objectName: "release-" + modelData.version
                        Layout.fillWidth: true
                        spacing: 8

                        Text {
                            text: release.modelData.version
                            textFormat: Text.PlainText
                            // Heads its notes, under "What's new".
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font: Typography.bodyMedium
                            color: SorvanePalette.accent
                        }
                        Repeater {
                            model: release.modelData.items

                            RowLayout {
                                required property string modelData
                                objectName: "bullet"
                                Layout.fillWidth: true
                                spacing: 10

                                Rectangle {
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: 6
                                    width: 5
                                    height: 5
                                    radius: 2.5
                                    color: SorvanePalette.border
                                }
                                Text {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    text: parent.modelData
                                    textFormat: Text.PlainText
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    font: Typography.caption
                                    color: SorvanePalette.textSecondary
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10

                Hairline {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                }
                TextLink {
                    visible: VersionInfo.hasWebAddress
                    Layout.bottomMargin: 2
                    text: "Visit website: " + VersionInfo.domainName
                    color: SorvanePalette.accent
                    action: function() { VersionInfo.openWebsite() }
                }
                Row {
                    spacing: 16
                    TextLink { text: "Terms of Service"; action: function() { VersionInfo.openTerms() } }
                    TextLink { text: "Privacy Policy"; action: function() { VersionInfo.openPrivacy() } }
                }
            }
        }
    }
}
