import QtQuick
import Sorvane.Design
import Sorvane.Browse

// One catalogue artist: round portrait with initials, name with the verified badge, follow and
// play, the five most popular songs and the albums, each opening its album screen.
Item {
    id: root
    property alias artist: detail.artist
    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    readonly property alias model: detail
    readonly property alias list: list
    // Below the top bar: this screen has no full-width hero to run under it.
    readonly property real topBarHeight: 52

    function appear() { detail.appear() }
    function disappear() { detail.disappear() }

    ArtistDetailModel {
        id: detail
        appState: root.appState
        player: root.player
    }

    // First in the Tab order, as it is first on screen; drawn over the list scrolled beneath.
    BackButton {
        z: 1
        x: 16
        y: 4
        dismiss: function() { if (root.navigator) root.navigator.back() }
    }

    BrowseList {
        id: list
        anchors.fill: parent
        anchors.topMargin: root.topBarHeight
        model: detail.isLoading ? null : detail.popularShown
        header: Column {
            width: list.width
            topPadding: 12

            // Portrait, name and genre, follow and play.
            Column {
                width: parent.width
                spacing: 16

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 164
                    height: 164

                    InitialsDisc {
                        objectName: "artistInitials"
                        size: 164
                        fontSize: 52
                        name: detail.artist.name
                        tintKey: detail.artistKey
                    }
                    PhaseImage {
                        anchors.fill: parent
                        visible: detail.portraitURL.toString().length > 0
                        source: detail.portraitURL
                        radius: width / 2
                    }
                }

                Column {
                    width: parent.width
                    spacing: 6

                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(parent.width - 40, nameText.implicitWidth + (badge.visible ? badge.width + 6 : 0))
                        height: nameText.height

                        Text {
                            id: nameText
                            objectName: "artistName"
                            width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 6 : 0))
                            text: detail.artist.name
                            textFormat: Text.PlainText
                            font: Typography.serif(36)
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            color: SorvanePalette.textPrimary
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        VerifiedBadge {
                            id: badge
                            visible: detail.isVerified
                            x: nameText.width + 6
                            anchors.verticalCenter: nameText.verticalCenter
                            size: 20
                        }
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: detail.genreLine
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: Typography.caption
                        color: SorvanePalette.textSecondary
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 14

                    PressableStyle {
                        id: followButton
                        objectName: "followButton"
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: followText.implicitWidth + 56
                        implicitHeight: followText.implicitHeight + 24
                        action: detail.toggleFollow

                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            antialiasing: true
                            color: "transparent"
                            border.width: 1
                            border.color: detail.isFollowing ? SorvanePalette.accent : SorvanePalette.border
                        }
                        Text {
                            id: followText
                            anchors.centerIn: parent
                            text: detail.isFollowing ? "Following" : "Follow"
                            textFormat: Text.PlainText
                            font: Typography.sized(14, Font.Medium)
                            color: detail.isFollowing ? SorvanePalette.accent : SorvanePalette.textPrimary
                        }
                    }

                    PressableStyle {
                        objectName: "artistPlayButton"
                        Accessible.name: "Play"
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 52
                        implicitHeight: 52
                        interactive: detail.popular.count > 0
                        opacity: interactive ? 1 : 0.45
                        action: detail.playTop
                        PlayCircle { size: 52; glyphSize: 17; glyphOffset: 1.5 }
                    }
                }
            }

            Item {
                visible: detail.isLoading
                width: parent.width
                height: visible ? 20 + spinner.height : 0
                Spinner {
                    id: spinner
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    color: SorvanePalette.textSecondary
                }
            }

            // Songs or albums missing because the catalogue could not be reached.
            OutageNotice {
                objectName: "detailFailed"
                visible: detail.loadFailed && !detail.isLoading
                         && (detail.popular.count === 0 || detail.albums.count === 0)
                width: parent.width
                topPadding: 26
                buttonName: "detailRetry"
                retry: function() { detail.retry() }
            }

            // 26 between the header and "Popular", 8 between the label and the rows.
            Item {
                visible: !detail.isLoading && !(detail.loadFailed && detail.popular.count === 0)
                width: parent.width
                height: visible ? 26 + popularLabel.height + 8 : 0
                MicroLabel {
                    id: popularLabel
                    x: 20
                    y: 26
                    text: "Popular"
                }
            }
        }

        delegate: SongRow {
            required property var item
            required property int index
            x: 20
            width: list.width - 40
            song: item
            number: index + 1
            showsArtwork: false
            appState: root.appState
            player: root.player
            play: function() { detail.playAt(index) }
        }

        footer: Column {
            width: list.width

            Column {
                visible: !detail.isLoading && detail.albums.count > 0
                width: parent.width
                topPadding: 26
                spacing: 14

                MicroLabel { x: 20; text: "Albums" }

                ListView {
                    id: albumRow
                    objectName: "artistAlbums"
                    // Its controls walk the arrows themselves; the view's own moves would take the
                    // keyboard off a control onto the row behind it when one passes a key on (Ctrl, Alt or
                    // Shift held).
                    keyNavigationEnabled: false
                    width: parent.width
                    height: contentItem.childrenRect.height
                    orientation: ListView.Horizontal
                    spacing: 14
                    leftMargin: 20
                    rightMargin: 20
                    model: detail.albums
                    delegate: PressableStyle {
                        required property var item
                        pressedScale: 1
                        implicitWidth: card.width
                        implicitHeight: card.height
                        action: function() { if (root.navigator) root.navigator.openRoute(DetailRoutes.album(item)) }
                        ArtworkCard {
                            id: card
                            title: item.title
                            subtitle: item.year
                            artworkURL: item.artworkURL
                            key: "album-" + item.id
                            size: 140
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 40 + chrome.padding
                SorvaneChromePaddingModifier { id: chrome; player: root.player }
            }
        }
    }
}
