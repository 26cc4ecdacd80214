import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// The settings screen: the account, the theme, six stored preferences, the version and legal
// pages, support and log-out.
Item {
    id: root
    objectName: "settingsView"
    property QtObject appState: null
    property QtObject player: null
    property var navigator: null

    property bool showLogoutConfirm: false
    property bool showVersionSheet: false
    property bool showChangePassword: false

    readonly property alias settings: settings
    readonly property var user: appState ? appState.user : ({})

    function dismiss() {
        if (navigator)
            navigator.back()
    }

    function selectTheme(theme) {
        // The old colours fade into the new ones over the theme-change time: the screen as it
        // looks now is laid over it and faded out once the new theme is in.
        const grabbing = themeFade.grabToImage(function(result) {
            fadeImage.source = result.url
            fadeImage.opacity = 1
            settings.selectTheme(theme)
            fadeOut.restart()
        })
        if (!grabbing)
            settings.selectTheme(theme)
    }

    SettingsViewModel { id: settings }

    // Takes Down from an audio-quality chip to the switch of the row under the chips; leaves
    // every other key to the chip.
    Item {
        id: qualityDown
        Keys.onDownPressed: (event) => {
            if (KeyboardUse.modifierHeld(event.modifiers)) {
                event.accepted = false
                return
            }
            wifiOnlyRow.toggle.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.background
    }

    Item {
        id: themeFade
        anchors.fill: parent

        // The top bar: back chevron and the inline title, clear of the window's top edge by
        // the room the Back button's focus ring takes.
        Item {
            id: bar
            y: 8
            width: parent.width
            height: 44
            z: 1

            IconButton {
                objectName: "backButton"
                x: 8
                systemName: "chevron.left"
                size: 44
                iconSize: 18
                tint: SorvanePalette.textPrimary
                background: "transparent"
                action: root.dismiss
            }
            Text {
                anchors.centerIn: parent
                text: "Settings"
                textFormat: Text.PlainText
                font: Typography.bodyMedium
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: SorvanePalette.textPrimary
            }
        }

        Flickable {
            id: page
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            contentWidth: width
            contentHeight: column.implicitHeight + 8 + 30 + chromePadding.padding
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            SorvaneChromePaddingModifier { id: chromePadding; player: root.player; visible: false }

            ColumnLayout {
                id: column
                x: 20
                y: 8
                width: page.width - 40
                spacing: 20

                SettingsSection {
                    title: "Account"

                    SettingsRow { objectName: "emailRow"; title: "Email"; value: root.user.email !== undefined ? root.user.email : "" }
                    SettingsDivider {}
                    SettingsRow { objectName: "usernameRow"; title: "Username"; value: "@" + (root.user.username !== undefined ? root.user.username : "") }
                    SettingsDivider {}
                    SettingsRow {
                        objectName: "changePasswordRow"
                        title: "Change password"
                        chevron: true
                        action: function() { root.showChangePassword = true }
                    }
                }

                SettingsSection {
                    title: "Appearance"

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 8

                        Repeater {
                            model: ThemeManager.allThemes

                            ThemeSwatch {
                                required property var modelData
                                objectName: "swatch-" + name
                                Layout.preferredWidth: 1   // equal shares of the row
                                theme: modelData
                                name: ThemeManager.displayText(modelData)
                                pageColor: settings.pageColor(modelData)
                                action: function() { root.selectTheme(modelData) }
                            }
                        }
                    }
                }

                SettingsSection {
                    title: "Playback"

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 14
                        Layout.bottomMargin: 14
                        spacing: 12

                        Text {
                            text: "Audio quality"
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            font: Typography.sized(15)
                            color: SorvanePalette.textPrimary
                        }
                        Row {
                            spacing: 8
                            Repeater {
                                model: settings.audioQualities
                                Chip {
                                    required property string modelData
                                    objectName: "quality-" + modelData
                                    label: modelData
                                    isSelected: settings.audioQuality === modelData
                                    action: function() { settings.audioQuality = modelData }
                                    // Down goes on to the next row's switch first: none lies
                                    // straight under the chips, and the chips' own Down would go
                                    // past every switch to the first row that does.
                                    Keys.forwardTo: [qualityDown]
                                }
                            }
                        }
                    }
                    SettingsDivider {}
                    SettingsToggleRow {
                        id: wifiOnlyRow
                        title: "Download over Wi-Fi only"
                        checked: settings.wifiOnly
                        onToggled: (on) => settings.wifiOnly = on
                    }
                    SettingsDivider {}
                    SettingsToggleRow {
                        title: "Gapless playback"
                        checked: settings.gapless
                        onToggled: (on) => settings.gapless = on
                    }
                }

                SettingsSection {
                    title: "Notifications"

                    SettingsToggleRow {
                        title: "New releases"
                        checked: settings.notifyReleases
                        onToggled: (on) => settings.notifyReleases = on
                    }
                    SettingsDivider {}
                    SettingsToggleRow {
                        title: "Playlist updates"
                        checked: settings.notifyPlaylists
                        onToggled: (on) => settings.notifyPlaylists = on
                    }
                    SettingsDivider {}
                    SettingsToggleRow {
                        title: "Friend activity"
                        checked: settings.notifyFriends
                        onToggled: (on) => settings.notifyFriends = on
                    }
                }

                SettingsSection {
                    title: "About"

                    SettingsRow {
                        objectName: "versionRow"
                        title: "Version"
                        value: VersionInfo.versionString
                        chevron: true
                        action: function() { root.showVersionSheet = true }
                    }
                    SettingsDivider {}
                    SettingsRow { title: "Website"; value: VersionInfo.domainName; chevron: true; action: function() { VersionInfo.openWebsite() } }
                    SettingsDivider {}
                    SettingsRow { title: "Terms"; value: VersionInfo.domainName + "/#/terms"; chevron: true; action: function() { VersionInfo.openTerms() } }
                    SettingsDivider {}
                    SettingsRow { title: "Privacy"; value: VersionInfo.domainName + "/#/privacy"; chevron: true; action: function() { VersionInfo.openPrivacy() } }
                }

                SettingsSection {
                    title: "Support (24/7)"

                    SettingsRow { title: "Email"; value: VersionInfo.supportEmail; chevron: true; action: function() { VersionInfo.openSupportEmail() } }
                    SettingsDivider {}
                    SettingsRow { title: "Call"; value: VersionInfo.supportPhone; chevron: true; action: function() { VersionInfo.callSupport() } }
                    SettingsDivider {}
                    SettingsRow { title: "WhatsApp"; value: VersionInfo.supportPhone; chevron: true; action: function() { VersionInfo.openWhatsApp() } }
                }

                SettingsCard {
                    PressableStyle {
                        objectName: "logOutRow"
                        Layout.fillWidth: true
                        implicitHeight: 52
                        action: function() { root.showLogoutConfirm = true }

                        Text {
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Log out"
                            textFormat: Text.PlainText
                            font: Typography.sized(15, Font.Medium)
                            color: SorvanePalette.accent
                        }
                    }
                }

                // Footer.
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    implicitHeight: footer.implicitHeight

                    Column {
                        id: footer
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8

                        TextLink {
                            objectName: "footerWebsite"
                            visible: VersionInfo.hasWebAddress
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: VersionInfo.domainName
                            color: SorvanePalette.accent
                            action: function() { VersionInfo.openWebsite() }
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 12

                            TextLink { text: "Terms of Service"; action: function() { VersionInfo.openTerms() } }
                            Text {
                                text: "•"
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                                font: Typography.caption
                                color: SorvanePalette.border
                            }
                            TextLink { text: "Privacy Policy"; action: function() { VersionInfo.openPrivacy() } }
                        }
                    }
                }
            }
        }
    }

    // The old look, fading out after a theme change.
    Image {
        id: fadeImage
        objectName: "themeFadeImage"
        anchors.fill: parent
        visible: opacity > 0
        opacity: 0
        NumberAnimation on opacity {
            id: fadeOut
            running: false
            to: 0
            duration: Motion.themeChange
            easing.type: Easing.Bezier
            easing.bezierCurve: Motion.easeOut
            // The grab is a full-window image: let it go once it is no longer drawn.
            onFinished: fadeImage.source = ""
        }
    }

    Loader {
        active: root.showLogoutConfirm
        sourceComponent: LibraryAlert {
            objectName: "logOutAlert"
            title: "Log out of Sorvane?"
            message: "Your library stays on this device."
            buttons: [
                { text: "Cancel", role: "cancel", action: function() {} },
                { text: "Log out", role: "destructive", action: function() { settings.logOut(root.appState) } }
            ]
            onClosed: root.showLogoutConfirm = false
            Component.onCompleted: open()
        }
    }

    Loader {
        active: root.showVersionSheet
        sourceComponent: VersionSheet {
            onClosed: root.showVersionSheet = false
            Component.onCompleted: open()
        }
    }

    Loader {
        active: root.showChangePassword
        sourceComponent: ChangePasswordSheet {
            appState: root.appState
            onClosed: root.showChangePassword = false
            Component.onCompleted: open()
        }
    }
}
