import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// The library tab's root screen: playlists, followed artists, saved albums or downloaded
// songs, one kind at a time, in a two-column grid or a one-column list.
Item {
    id: root
    objectName: "libraryView"
    property QtObject appState: null
    property QtObject player: null
    // The tab's navigation stack (pushRoute(route)); none outside a tab.
    property var navigator: null

    property bool showNewPlaylist: false
    property string newPlaylistName: ""

    readonly property alias viewModel: vm
    readonly property alias grid: grid
    readonly property string kind: vm.filter === "Playlists" ? "playlists"
                                  : vm.filter === "Artists" ? "artists"
                                  : vm.filter === "Albums" ? "albums" : "downloads"

    function openRoute(route) {
        if (navigator)
            navigator.pushRoute(route)
    }

    function confirmNewPlaylist() {
        vm.confirmNewPlaylist(newPlaylistName)
        newPlaylistName = ""
    }

    LibraryViewModel {
        id: vm
        appState: root.appState
    }

    // Seeds on every appearance; leaving the screen ends a seeding under way.
    Component.onCompleted: vm.seedLibrary()
    // Covered by a pushed screen, or its tab kept while another is selected: hidden counts as
    // leaving.
    onVisibleChanged: visible ? vm.seedLibrary() : vm.cancelSeeding()
    // The library was read at last while the screen shows: it seeds now if it is empty (the
    // model does not seed while it is unread).
    Connections {
        target: root.appState
        function onCloudReadChanged() {
            if (root.visible && !root.appState.isLibraryUnread)
                vm.seedLibrary()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.background
    }

    FontMetrics { id: nameMetrics; font: Typography.sized(15) }
    FontMetrics { id: captionMetrics; font: Typography.caption }

    GridView {
        id: grid
        objectName: "libraryGrid"
        // 20 points at the left; at the right 20 less the 16-point gap each cell carries.
        x: 20
        width: parent.width - 24
        height: parent.height
        readonly property real gap: 16
        readonly property bool tiled: root.kind === "playlists" || root.kind === "albums"
        readonly property int columns: tiled && vm.isGrid ? 2 : 1
        readonly property real tileWidth: cellWidth - gap

        cellWidth: Math.floor(width / columns)
        cellHeight: tiled ? tileWidth + 8 + Math.ceil(nameMetrics.height) + 8 + Math.ceil(captionMetrics.height) + gap
                          : root.kind === "artists" ? 78 : 70
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        // The chips, tiles and rows walk themselves with the arrows. The grid's own walk would
        // take the keys they pass on (an arrow with Ctrl, Alt or Shift) and hand the keyboard
        // to a bare cell, which no reader can say.
        keyNavigationEnabled: false

        // The header grows and shrinks (the notice of an unread library comes and goes, also
        // while the screen is being built): a view at its top stays there instead of showing
        // the header part-way scrolled.
        property bool atTop: true
        onContentYChanged: atTop = atYBeginning
        onOriginYChanged: if (atTop) positionViewAtBeginning()

        model: root.kind === "playlists" ? vm.sortedPlaylists
             : root.kind === "artists" ? vm.sortedArtists
             : root.kind === "albums" ? vm.sortedAlbums
             : (root.appState ? root.appState.downloadedSongs : null)

        header: Column {
            width: grid.width - grid.gap

            Item { width: 1; height: 8 }

            // Title, layout toggle and sort menu.
            RowLayout {
                width: parent.width
                spacing: 0

                Text {
                    text: "Library"
                    textFormat: Text.PlainText
                    font: Typography.sized(34, Font.Medium)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    color: SorvanePalette.textPrimary
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "layoutToggle"
                    // Names the layout a tap switches to.
                    systemName: vm.isGrid ? "list.bullet" : "square.grid.2x2"
                    size: 44
                    iconSize: 16
                    tint: SorvanePalette.textSecondary
                    background: "transparent"
                    action: function() { vm.isGrid = !vm.isGrid }
                    Accessible.name: vm.isGrid ? "Show as list" : "Show as grid"
                }
                PressableStyle {
                    id: sortButton
                    objectName: "sortButton"
                    Accessible.name: "Sort"
                    implicitWidth: 44
                    implicitHeight: 44
                    pressedScale: 1
                    action: function() { sortMenu.popup(sortButton, 0, sortButton.height) }

                    Symbol {
                        anchors.centerIn: parent
                        name: "ellipsis"
                        size: 17
                        font.weight: Font.Medium
                        color: SorvanePalette.textSecondary
                    }
                }
            }

            Item { width: 1; height: 22 }

            // The backend's copy of the library could not be read: what shows is this device's.
            // One notice for the whole screen, whichever list is chosen.
            InlineNotice {
                id: unreadNotice
                objectName: "libraryUnreadNotice"
                width: parent.width
                shown: !!root.appState && root.appState.isLibraryUnread
                // After a restart there is no backend session: only a sign-in can read.
                readonly property bool waits: !!root.appState && root.appState.cloudReadWaitsForSignIn
                text: waits
                      ? "Couldn't load your library from the server. It will load when you sign in again."
                      : "Couldn't load your library from the server. Showing what's on this device."
                actionText: waits ? "Sign in" : "Try again"
                buttonName: "libraryUnreadRetry"
                retry: function() {
                    if (waits)
                        root.appState.signInToReadCloud()
                    else
                        root.appState.retryCloudRead()
                }
            }
            Item { width: 1; height: 18; visible: unreadNotice.visible }

            // Parts of the library the server holds in another version's form: the device's
            // copy of them is what shows, and what the listener changes there stays here.
            InlineNotice {
                id: keptNotice
                objectName: "libraryKeptOnDeviceNotice"
                width: parent.width
                shown: text !== ""
                text: root.appState ? root.appState.libraryKeptOnDevice : ""
            }
            Item { width: 1; height: 18; visible: keptNotice.visible }

            // The filter chips. The sideways scroll reaches past their place on all sides, so its
            // clip leaves a chip's focus ring whole.
            Item {
                width: parent.width
                height: chips.height

                Flickable {
                    id: chipScroll
                    readonly property real ringRoom: 8
                    x: -ringRoom
                    y: -ringRoom
                    width: parent.width + 2 * ringRoom
                    height: parent.height + 2 * ringRoom
                    contentWidth: chips.width + 2 * ringRoom
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    Row {
                        id: chips
                        x: chipScroll.ringRoom
                        y: chipScroll.ringRoom
                        spacing: 8

                        Repeater {
                            model: vm.filters

                            Chip {
                                id: chip
                                required property string modelData
                                objectName: "chip-" + modelData
                                anchors.verticalCenter: parent.verticalCenter
                                label: modelData
                                isSelected: modelData === vm.filter
                                // The grid hands the keyboard to its first cell when its list is
                                // replaced: a chip chosen from the keyboard keeps it.
                                action: function() {
                                    const kept = chip.activeFocus
                                    vm.filter = modelData
                                    if (kept && !chip.activeFocus)
                                        chip.forceActiveFocus(Qt.OtherFocusReason)
                                }
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 22 }

            // What sits above the selected list: the new-playlist tile, or the spinner or
            // empty state of an empty list.
            PressableStyle {
                id: newPlaylistTile
                objectName: "newPlaylistTile"
                visible: root.kind === "playlists"
                width: parent.width
                height: visible ? 52 : 0
                pressedScale: 1
                // An alert still fading out opens again rather than waiting to go.
                action: function() {
                    if (newPlaylistAlert.item)
                        newPlaylistAlert.item.open()
                    else
                        root.showNewPlaylist = true
                }

                RowLayout {
                    anchors.fill: parent
                    spacing: 12

                    Item {
                        Layout.preferredWidth: 52
                        Layout.preferredHeight: 52

                        DashedRoundedRect {
                            anchors.fill: parent
                            radius: 12
                            color: SorvanePalette.border
                        }
                        Symbol {
                            anchors.centerIn: parent
                            name: "plus"
                            size: 18
                            font.weight: Font.Medium
                            color: SorvanePalette.textTertiary
                        }
                    }
                    Text {
                        text: "New playlist"
                        textFormat: Text.PlainText
                        font: Typography.body
                        color: SorvanePalette.textSecondary
                    }
                    Item { Layout.fillWidth: true }
                }
            }
            Item { width: 1; height: root.kind === "playlists" ? 18 : 0 }

            Item {
                objectName: "seedingSpinner"
                visible: vm.isSeeding && grid.count === 0 && (root.kind === "artists" || root.kind === "albums")
                width: parent.width
                height: visible ? 40 + spinner.height : 0

                Spinner {
                    id: spinner
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 40
                    color: SorvanePalette.textSecondary
                }
            }

            // Seeding could not reach the catalogue: nothing was stored, and it is not the
            // library's answer.
            OutageNotice {
                objectName: "seedFailed"
                readonly property bool failedHere: vm.seedFailed && !vm.isSeeding
                                                   && (root.kind === "artists" || root.kind === "albums")
                visible: failedHere && grid.count === 0
                width: parent.width
                buttonName: "seedRetry"
                retry: function() { vm.seedLibrary() }
            }

            LibraryEmptyState {
                objectName: "emptyState"
                readonly property bool seedingHere: vm.isSeeding && (root.kind === "artists" || root.kind === "albums")
                visible: root.kind !== "playlists" && grid.count === 0 && !seedingHere
                         && !(vm.seedFailed && (root.kind === "artists" || root.kind === "albums"))
                width: parent.width
                height: visible ? implicitHeight : 0
                systemName: root.kind === "artists" ? "person.2" : root.kind === "albums" ? "square.stack" : "arrow.down"
                title: root.kind === "artists" ? "No artists yet"
                     : root.kind === "albums" ? "No albums yet" : "Nothing downloaded yet"
                message: root.kind === "artists" ? "Follow artists from their pages and they'll live here."
                       : root.kind === "albums" ? "Save albums from their pages and they'll live here."
                       : "Downloads let you listen offline. Find something you love first."
            }
        }

        footer: Item {
            width: grid.width
            height: 20 + chromePadding.padding
            SorvaneChromePaddingModifier { id: chromePadding; player: root.player }
        }

        // Each cell is made for the list it belongs to, so a filter change rebuilds them all.
        delegate: Item {
            id: cell
            required property var model
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight

            Loader {
                width: grid.tileWidth
                height: grid.tiled ? grid.cellHeight - grid.gap : grid.cellHeight
                // Chosen once: a cell never changes kind.
                Component.onCompleted: sourceComponent = root.kind === "playlists" ? playlistTile
                                                       : root.kind === "albums" ? albumTile
                                                       : root.kind === "artists" ? artistRow : downloadRow
            }

            Component {
                id: playlistTile
                LibraryPlaylistTile {
                    playlist: cell.model.item
                    action: function() { root.openRoute({ kind: "playlist", playlistId: cell.model.item.id }) }
                }
            }
            Component {
                id: albumTile
                LibraryAlbumTile {
                    album: cell.model.item
                    action: function() { root.openRoute({ kind: "album", album: cell.model.item }) }
                }
            }
            Component {
                id: artistRow
                LibraryArtistRow {
                    artist: cell.model.item
                    action: function() { root.openRoute({ kind: "artist", artist: cell.model.item }) }
                }
            }
            Component {
                id: downloadRow
                TrackRow {
                    song: cell.model.item
                    trailing: TrackRow.Duration
                    showsArtwork: true
                    isActive: !!root.player && root.player.current.isValid && root.player.current.id === cell.model.item.id
                    isPlaying: !!root.player && root.player.isPlaying
                    isLiked: { root.appState.playlists; return root.appState.isLiked(cell.model.item) }
                    appState: root.appState
                    action: function() { vm.playDownloaded(root.player, cell.index) }
                    addToQueueAction: function() { if (root.player) root.player.addToQueue(cell.model.item) }
                    toggleLikedAction: function() { root.appState.toggleLike(cell.model.item) }
                }
            }
        }
    }

    LibrarySortMenu {
        id: sortMenu
        choices: vm.sortOrders
        current: vm.sort
        onChosen: (choice) => vm.sort = choice
    }

    Loader {
        id: newPlaylistAlert
        active: root.showNewPlaylist
        sourceComponent: LibraryAlert {
            objectName: "newPlaylistAlert"
            title: "New playlist"
            hasField: true
            fieldPlaceholder: "Name"
            fieldText: root.newPlaylistName
            onFieldTextChanged: root.newPlaylistName = fieldText
            buttons: [
                { text: "Cancel", role: "cancel", action: function() { root.newPlaylistName = "" } },
                { text: "Create", role: "", action: function() { root.confirmNewPlaylist() } }
            ]
            onClosed: root.showNewPlaylist = false
            Component.onCompleted: open()
        }
    }
}
