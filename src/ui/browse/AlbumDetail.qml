import QtQuick
import Sorvane.Design
import Sorvane.Browse

// One catalogue album: hero, action row with save and share, and its songs, numbered.
Item {
    id: root
    property alias album: detail.album
    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    readonly property alias model: detail
    readonly property alias list: list

    function appear() { detail.appear() }
    function disappear() { detail.disappear() }

    AlbumDetailModel {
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
        model: detail.tracks
        header: Column {
            width: list.width

            DetailHero {
                width: parent.width
                artworkURL: detail.album.artworkURL
                key: detail.artworkKey
                title: detail.album.title
                subtitle: detail.subtitle
            }

            DetailActions {
                objectName: "detailActions"
                width: parent.width
                player: root.player
                songs: detail.tracks
                trailingText: detail.summary
                overflowContent: function() {
                    const share = { text: TrackRow.shareLabel.text, symbol: TrackRow.shareLabel.symbol, action: detail.share }
                    if (!detail.canSave)
                        return [share]
                    return [
                        detail.isSaved ? { text: "Remove from library", symbol: "checkmark", action: detail.toggleSave }
                                       : { text: "Save to library", symbol: "plus", action: detail.toggleSave },
                        share
                    ]
                }
            }

            Item {
                visible: detail.isLoading
                width: parent.width
                height: visible ? 40 + spinner.height : 0
                Spinner {
                    id: spinner
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    color: SorvanePalette.textSecondary
                }
            }

            // No songs because the catalogue could not be reached, not because there are none.
            OutageNotice {
                objectName: "detailFailed"
                visible: detail.loadFailed && !detail.isLoading && detail.tracks.count === 0
                width: parent.width
                topPadding: 40
                buttonName: "detailRetry"
                retry: function() { detail.retry() }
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

        footer: Item {
            width: list.width
            height: 40 + chrome.padding
            SorvaneChromePaddingModifier { id: chrome; player: root.player }
        }
    }
}
