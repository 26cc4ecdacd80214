import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Browse

// One of the listener's playlists, as the state holds it now: hero (renamable unless it is the
// liked songs), play, shuffle and share, the songs, and a row that opens the add-songs sheet.
Item {
    id: root
    property alias playlistId: detail.playlistId
    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    readonly property alias model: detail
    readonly property alias list: list
    readonly property alias renameDialog: renameDialog
    property bool showAddSongs: false
    property string newName

    function appear() {}
    function disappear() {}

    function startRename() {
        root.newName = detail.name
        renameDialog.open()
    }

    PlaylistDetailModel {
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
        model: detail.songs
        header: Column {
            width: list.width

            DetailHero {
                width: parent.width
                artworkURL: detail.heroArtworkURL
                key: detail.artworkKey
                title: detail.name
                subtitle: detail.summary
                // A missing playlist's placeholder has nothing to rename.
                editableTitleTap: detail.isLikedSongs || !detail.exists ? null : root.startRename
            }

            DetailActions {
                objectName: "detailActions"
                width: parent.width
                player: root.player
                songs: detail.songs
                overflowContent: function() {
                    return [{ text: TrackRow.shareLabel.text, symbol: TrackRow.shareLabel.symbol, action: detail.share,
                              enabled: detail.exists }]
                }
            }
        }

        delegate: SongRow {
            required property var item
            required property int index
            x: 20
            width: list.width - 40
            song: item
            showsArtwork: true
            appState: root.appState
            player: root.player
            play: function() { detail.playAt(index) }
        }

        footer: Column {
            width: list.width

            PressableStyle {
                id: addSongsRow
                objectName: "addSongsRow"
                x: 20
                width: parent.width - 40
                implicitHeight: 52 + 28
                pressedScale: 1
                interactive: detail.exists
                opacity: interactive ? 1 : 0.45
                action: function() { root.showAddSongs = true }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    Item {
                        width: 52
                        height: 52
                        DashedOutline {
                            anchors.fill: parent
                            radius: 12
                            color: SorvanePalette.border
                        }
                        Symbol {
                            anchors.centerIn: parent
                            name: "plus"
                            size: 18
                            color: SorvanePalette.textTertiary
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Add songs"
                        textFormat: Text.PlainText
                        font: Typography.body
                        color: SorvanePalette.textSecondary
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

    AlertDialog {
        id: renameDialog
        objectName: "renameDialog"
        title: "Rename playlist"
        hasField: true
        fieldPlaceholder: "Name"
        fieldText: root.newName
        onFieldTextChanged: root.newName = fieldText
        buttons: [
            { text: "Cancel", role: "cancel" },
            { text: "Save", role: "", action: function() { detail.rename(root.newName) } }
        ]
    }

    // The add-songs sheet; every pick goes to the end of this playlist, whether or not it is
    // already there (the state then keeps it once).
    BrowseSheet {
        id: addSongsSheet
        objectName: "addSongsSheet"
        host: root
        open: root.showAddSongs
        onDismissed: root.showAddSongs = false
        content: AddSongsSheet {
            onAdd: (song) => detail.addSong(song)
            onCloseRequested: root.showAddSongs = false
        }
    }
}
