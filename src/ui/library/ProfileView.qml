import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// The profile tab's root screen: who the listener is, three counters, the streak, recent
// listening and the listener's own playlists.
Item {
    id: root
    objectName: "profileView"
    property QtObject appState: null
    property QtObject player: null
    property var navigator: null

    property bool showEditProfile: false

    readonly property alias viewModel: vm
    readonly property var user: appState ? appState.user : ({})

    function openRoute(route) {
        if (navigator)
            navigator.pushRoute(route)
    }

    function openSettings() {
        if (navigator)
            navigator.pushPage(settingsPage, { appState: root.appState, player: root.player })
    }

    FontMetrics { id: tileName; font: Typography.sized(15) }
    FontMetrics { id: tileCaption; font: Typography.caption }

    ProfileViewModel {
        id: vm
        appState: root.appState
    }

    Component {
        id: settingsPage
        SettingsView {}
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.background
    }

    // The top bar: the gear that opens the settings, clear of the window's top edge by the
    // room the gear's focus ring takes.
    Item {
        id: bar
        y: 8
        width: parent.width
        height: 44
        z: 1

        PressableStyle {
            objectName: "settingsButton"
            Accessible.name: "Settings"
            anchors.right: parent.right
            anchors.rightMargin: 8
            width: 44
            height: 44
            pressedScale: 1
            action: root.openSettings

            Symbol {
                anchors.centerIn: parent
                name: "gearshape"
                size: 17
                font.weight: Font.Medium
                color: SorvanePalette.textSecondary
            }
        }
    }

    Flickable {
        objectName: "profileScroll"
        id: page
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: content.implicitHeight + 8 + 20 + chromePadding.padding
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.role: Accessible.ScrollBar
            Accessible.name: "Scroll bar"
        }

        SorvaneChromePaddingModifier { id: chromePadding; player: root.player; visible: false }

        ColumnLayout {
            id: content
            y: 8
            width: page.width
            spacing: 26

            // The backend's copy of the profile could not be read: what shows is this device's.
            InlineNotice {
                objectName: "profileUnreadNotice"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                shown: !!root.appState && root.appState.isProfileUnread
                // After a restart there is no backend session: only a sign-in can read.
                readonly property bool waits: !!root.appState && root.appState.cloudReadWaitsForSignIn
                text: waits
                      ? "Couldn't load your profile from the server. It will load when you sign in again."
                      : "Couldn't load your profile from the server. Showing what's on this device."
                actionText: waits ? "Sign in" : "Try again"
                buttonName: "profileUnreadRetry"
                retry: function() {
                    if (waits)
                        root.appState.signInToReadCloud()
                    else
                        root.appState.retryCloudRead()
                }
            }

            // Header: avatar, name, handle, bio, counters and the edit button.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 12

                AvatarView {
                    objectName: "profileAvatar"
                    Layout.alignment: Qt.AlignHCenter
                    urlString: root.user.avatarURL !== undefined ? root.user.avatarURL : ""
                    initial: vm.initial
                    size: 96
                }

                Column {
                    Layout.fillWidth: true
                    spacing: 4

                    Text {
                        objectName: "profileName"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.user.name !== undefined ? root.user.name : ""
                        textFormat: Text.PlainText
                        font: Typography.title
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        color: SorvanePalette.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "profileHandle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: vm.handle
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: Typography.caption
                        color: SorvanePalette.textTertiary
                        elide: Text.ElideRight
                    }
                    Item {
                        visible: bio.text.length > 0
                        width: parent.width
                        height: bio.height + 2

                        Text {
                            id: bio
                            objectName: "profileBio"
                            y: 2
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(280, parent.width)
                            text: root.user.bio !== undefined ? root.user.bio : ""
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            font: Typography.caption
                            color: SorvanePalette.textSecondary
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Counters.
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    spacing: 40

                    Repeater {
                        model: [
                            { label: "Playlists", count: root.appState ? root.appState.playlists.count : 0 },
                            { label: "Following", count: root.appState ? root.appState.followedArtists.count : 0 },
                            { label: "Tracks", count: root.appState ? root.appState.recentlyPlayed.count : 0 }
                        ]

                        Column {
                            required property var modelData
                            objectName: "counter-" + modelData.label
                            readonly property int count: modelData.count
                            spacing: 4
                            // The number with its label, "2 Playlists", as one text.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: count + " " + modelData.label

                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: String(parent.count)
                                textFormat: Text.PlainText
                                font: Typography.title
                                color: SorvanePalette.textPrimary
                            }
                            MicroLabel {
                                anchors.horizontalCenter: parent.horizontalCenter
                                heading: false
                                Accessible.ignored: true
                                text: parent.modelData.label
                            }
                        }
                    }
                }

                PressableStyle {
                    objectName: "editProfileButton"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: editLabel.implicitWidth + 56
                    implicitHeight: editLabel.implicitHeight + 22
                    action: function() { root.showEditProfile = true }

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        antialiasing: true
                        color: "transparent"
                        border.width: 1
                        border.color: SorvanePalette.border
                    }
                    Text {
                        id: editLabel
                        anchors.centerIn: parent
                        text: "Edit profile"
                        textFormat: Text.PlainText
                        font: Typography.sized(14, Font.Medium)
                        color: SorvanePalette.textPrimary
                    }
                }
            }

            // Streak card.
            Item {
                objectName: "streakCard"
                visible: vm.showsStreak
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: streakRow.implicitHeight + 32

                SmoothRect {
                    anchors.fill: parent
                    color: SorvanePalette.card
                    radius: 12
                    borderColor: SorvanePalette.border
                    borderWidth: 0.5
                }
                RowLayout {
                    id: streakRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 14

                    Rectangle {
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        radius: 24
                        antialiasing: true
                        color: SorvanePalette.accentDeep

                        Symbol {
                            anchors.centerIn: parent
                            name: "flame.fill"
                            size: 22
                            color: SorvanePalette.accent
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3

                        Text {
                            objectName: "streakTitle"
                            Layout.fillWidth: true
                            text: vm.streakTitle
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            font: Typography.bodyMedium
                            color: SorvanePalette.textPrimary
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Keep listening to keep it active!"
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            font: Typography.caption
                            color: SorvanePalette.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            // Listening card.
            Item {
                objectName: "listeningCard"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: listeningRow.implicitHeight + 36

                SmoothRect {
                    anchors.fill: parent
                    color: SorvanePalette.card
                    radius: 12
                    borderColor: SorvanePalette.border
                    borderWidth: 0.5
                }
                RowLayout {
                    id: listeningRow
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.topMargin: 18
                    anchors.bottomMargin: 18
                    spacing: 8

                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Accessible.role: Accessible.StaticText
                        Accessible.name: listenedText.text + " listened recently"

                        Text {
                            id: listenedText
                            objectName: "listenedTime"
                            text: vm.listenedTimeText
                            textFormat: Text.PlainText
                            font: LibraryStyle.serif(34)
                            color: SorvanePalette.accent
                        }
                        Text {
                            text: "listened recently"
                            textFormat: Text.PlainText
                            font: Typography.caption
                            color: SorvanePalette.textSecondary
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ColumnLayout {
                        // Aligned on the first baseline of the listened time.
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: Math.max(0, listenedText.baselineOffset - tracksCount.baselineOffset)
                        spacing: 4
                        Accessible.role: Accessible.StaticText
                        Accessible.name: tracksCount.text + " tracks"

                        Text {
                            id: tracksCount
                            objectName: "listeningTracks"
                            Layout.alignment: Qt.AlignRight
                            text: String(root.appState ? root.appState.recentlyPlayed.count : 0)
                            textFormat: Text.PlainText
                            font: Typography.title
                            color: SorvanePalette.textPrimary
                        }
                        Text {
                            Layout.alignment: Qt.AlignRight
                            text: "tracks"
                            textFormat: Text.PlainText
                            font: Typography.caption
                            color: SorvanePalette.textSecondary
                        }
                    }
                }
            }

            // Public playlists.
            ColumnLayout {
                objectName: "publicPlaylists"
                visible: vm.publicPlaylists.count > 0
                Layout.fillWidth: true
                spacing: 14

                MicroLabel {
                    Layout.leftMargin: 20
                    text: "Public playlists"
                }
                ListView {
                    id: tiles
                    Layout.fillWidth: true
                    Layout.preferredHeight: 140 + 8 + Math.ceil(tileName.height) + 8 + Math.ceil(tileCaption.height)
                    orientation: ListView.Horizontal
                    spacing: 14
                    leftMargin: 20
                    rightMargin: 20
                    boundsBehavior: Flickable.StopAtBounds
                    model: vm.publicPlaylists

                    delegate: ProfilePlaylistTile {
                        required property var model
                        required property int index
                        playlist: model.item
                        position: index
                        action: function() { root.openRoute({ kind: "playlist", playlistId: model.item.id }) }
                    }
                }
            }
        }
    }

    Loader {
        active: root.showEditProfile
        sourceComponent: EditProfileSheet {
            appState: root.appState
            onClosed: root.showEditProfile = false
            Component.onCompleted: open()
        }
    }
}
