import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Browse

// The search tab's screen: the field, then the results for the trimmed query, or (while it is
// blank) the recent searches when the field or their list has focus, or the genre grid.
Rectangle {
    id: root
    objectName: "searchView"

    function focusField() { field.input.forceActiveFocus(Qt.ShortcutFocusReason) }
    // A search run from the recent list or the genres, or the list emptied, hides the part
    // under the keyboard: the keyboard goes back to the field, the screen's first control.
    // Checked once the change has settled, as the field's focus itself changes what shows.
    function keepKeyboardShown() {
        if (!recents.visible && recents.activeFocus || !browseGrid.visible && browseGrid.activeFocus)
            focusField()
    }
    // Ends the field's editing (Escape, a click away from it), as dismissing a phone's keyboard
    // does: the keyboard goes to the title while it shows (a heading, as on arriving at a tab:
    // Space still plays, Tab goes on to the field), else to the first control under the field.
    function endEditing() {
        // Past the field's own controls (its clear button).
        let next = field.input.nextItemInFocusChain(true)
        const inField = (item) => { for (let p = item; p; p = p.parent) if (p === field) return true; return false }
        while (next && next !== field.input && inField(next))
            next = next.nextItemInFocusChain(true)
        if (title.visible)
            title.forceActiveFocus(Qt.OtherFocusReason)
        else if (next && next !== field.input && next.visible && within(next))
            next.forceActiveFocus(Qt.TabFocusReason)
        else
            root.forceActiveFocus(Qt.OtherFocusReason)
    }
    readonly property bool editing: field.isFocused || recents.activeFocus
    function within(item) {
        for (let p = item ? item.parent : null; p; p = p.parent)
            if (p === root)
                return true
        return false
    }
    // Whether a press at (x, y) belongs to the field or to a control under it; anywhere else
    // (the title, a label, empty space) it is a click away from the field.
    function pressTaken(x, y) {
        return field.contains(field.mapFromItem(root, x, y)) || controlAt(layout, x, y)
    }
    // A Tab stop, or a pointer-only part of one (the scroll bar, a button's press area), under
    // the point among the shown items inside `item`. A list's rows may lie outside its own
    // bounds, so every shown child is looked into.
    function controlAt(item, x, y) {
        const children = item.children
        for (let i = children.length - 1; i >= 0; --i) {
            const child = children[i]
            if (!child.visible)
                continue
            const p = child.mapFromItem(root, x, y)
            const under = p.x >= 0 && p.y >= 0 && p.x < child.width && p.y < child.height
            if (under && (child.activeFocusOnTab || child.pressAndHoldInterval !== undefined))
                return true
            if (controlAt(child, x, y))
                return true
        }
        return false
    }
    // A tab left while the field or its list has the keyboard must not give it back to them on
    // return, which would put the recent searches up again: the screen comes back as after
    // Escape (the genres or the results, the keyboard on the title where it shows).
    onVisibleChanged: {
        if (visible || !(field.input.focus || recents.focus))
            return
        if (search.trimmedQuery.length === 0) {
            title.focus = true
        } else {
            field.input.focus = false
            recents.focus = false
        }
    }

    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    readonly property alias model: search
    readonly property alias field: field
    readonly property alias resultsList: resultsList

    color: SorvanePalette.background

    SearchModel {
        id: search
        appState: root.appState
        player: root.player
        // Results of a new query start at the top.
        onQueryChanged: resultsList.pinToTop()
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 24

        Text {
            id: title
            objectName: "searchTitle"
            visible: search.trimmedQuery.length === 0
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Search"
            textFormat: Text.PlainText
            font: Typography.sized(34, Font.Medium)
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: SorvanePalette.textPrimary
        }

        SearchField {
            id: field
            objectName: "searchField"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            placeholder: "Artists, songs, albums"
            text: search.query
            onTextChanged: search.query = text
            // The recent searches show while the keyboard is in the field or in their list:
            // Tab from the field walks into them instead of hiding them on the way.
            onFocusChange: (focused) => search.isFieldFocused = focused || recents.activeFocus
            onSubmit: search.submitSearch()
            Keys.onEscapePressed: root.endEditing()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Results: filter chips, then the sections.
            Item {
                id: results
                objectName: "searchResults"
                anchors.fill: parent
                visible: search.content === SearchModel.Results

                ListView {
                    id: chips
                    objectName: "filterChips"
                    width: parent.width
                    height: 36
                    orientation: ListView.Horizontal
                    spacing: 8
                    leftMargin: 20
                    rightMargin: 20
                    model: search.filters
                    delegate: Chip {
                        required property string modelData
                        objectName: "chip-" + modelData
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        label: modelData
                        isSelected: search.filter === modelData
                        action: function() { search.selectFilter(modelData) }
                    }
                }

                BrowseList {
                    id: resultsList
                    objectName: "resultsList"
                    anchors.top: chips.bottom
                    anchors.topMargin: 22
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    clip: true
                    spacing: 10
                    // The playlist rows belong to the sections: none under the spinner, the
                    // failure or the no-results line.
                    model: search.resultsState === SearchModel.Sections && search.showPlaylists
                           ? search.matchingPlaylists : null
                    header: Column {
                        width: resultsList.width
                        spacing: 22
                        bottomPadding: search.resultsState === SearchModel.Sections && search.showPlaylists ? 10 : 0

                        Item {
                            visible: search.resultsState === SearchModel.Spinner
                            width: parent.width
                            height: 60 + searchSpinner.height
                            Spinner {
                                id: searchSpinner
                                objectName: "searchSpinner"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                color: SorvanePalette.textSecondary
                            }
                        }

                        Column {
                            objectName: "noResults"
                            visible: search.resultsState === SearchModel.NoResults
                            width: parent.width
                            topPadding: 80
                            spacing: 14
                            Symbol {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: "magnifyingglass"
                                size: 34
                                color: SorvanePalette.textTertiary
                            }
                            Text {
                                width: parent.width - 40
                                anchors.horizontalCenter: parent.horizontalCenter
                                horizontalAlignment: Text.AlignHCenter
                                text: search.noResultsText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typography.body
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                color: SorvanePalette.textSecondary
                            }
                        }

                        OutageNotice {
                            objectName: "searchFailed"
                            visible: search.resultsState === SearchModel.Failed
                            width: parent.width
                            text: search.failedText
                            buttonName: "searchRetry"
                            retry: function() { search.retry() }
                            // The button goes away with the failure: the keyboard moves to the
                            // field rather than into nothing.
                            focusAfterRetry: field.input
                        }

                        Column {
                            objectName: "songsSection"
                            visible: search.resultsState === SearchModel.Sections && search.showSongs
                            x: 20
                            width: parent.width - 40
                            spacing: 10
                            MicroLabel { text: "Songs" }
                            Repeater {
                                model: search.shownSongs
                                delegate: SongRow {
                                    required property var item
                                    required property int index
                                    objectName: "songResult-" + index
                                    width: parent.width
                                    song: item
                                    showsArtwork: true
                                    appState: root.appState
                                    player: root.player
                                    play: function() { search.playResult(index) }
                                    // Results of every kind share a list, and a song may share
                                    // its title and artist with an album: each says its kind.
                                    spokenKind: "Song"
                                }
                            }
                        }

                        Column {
                            objectName: "artistsSection"
                            visible: search.resultsState === SearchModel.Sections && search.showArtists
                            width: parent.width
                            spacing: 14
                            MicroLabel { x: 20; text: "Artists" }
                            ListView {
                                width: parent.width
                                height: contentItem.childrenRect.height
                                orientation: ListView.Horizontal
                                spacing: 18
                                leftMargin: 20
                                rightMargin: 20
                                model: search.artists
                                delegate: PressableStyle {
                                    id: artistResult
                                    required property var item
                                    pressedScale: 1
                                    Accessible.name: "Artist, " + artistResult.shownText(tile)
                                    implicitWidth: tile.width
                                    implicitHeight: tile.height
                                    action: function() { if (root.navigator) root.navigator.openRoute(DetailRoutes.artist(item)) }
                                    ArtistTile { id: tile; artist: item }
                                }
                            }
                        }

                        Column {
                            objectName: "albumsSection"
                            visible: search.resultsState === SearchModel.Sections && search.showAlbums
                            width: parent.width
                            spacing: 14
                            MicroLabel { x: 20; text: "Albums" }
                            ListView {
                                width: parent.width
                                height: contentItem.childrenRect.height
                                orientation: ListView.Horizontal
                                spacing: 14
                                leftMargin: 20
                                rightMargin: 20
                                model: search.albums
                                delegate: PressableStyle {
                                    id: albumResult
                                    required property var item
                                    pressedScale: 1
                                    Accessible.name: "Album, " + albumResult.shownText(albumCard)
                                    implicitWidth: albumCard.width
                                    implicitHeight: albumCard.height
                                    action: function() { if (root.navigator) root.navigator.openRoute(DetailRoutes.album(item)) }
                                    ArtworkCard {
                                        id: albumCard
                                        title: item.title
                                        subtitle: item.artist
                                        artworkURL: item.artworkURL
                                        key: "album-" + item.id
                                        size: 140
                                    }
                                }
                            }
                        }

                        MicroLabel {
                            visible: search.resultsState === SearchModel.Sections && search.showPlaylists
                            x: 20
                            text: "Your playlists"
                        }
                    }

                    delegate: PressableStyle {
                        id: playlistResult
                        required property var item
                        Accessible.name: "Playlist, " + playlistResult.shownText(row)
                        x: 20
                        width: resultsList.width - 40
                        implicitHeight: row.implicitHeight
                        pressedScale: 1
                        action: function() { if (root.navigator) root.navigator.openRoute(DetailRoutes.playlist(item.id)) }
                        PlaylistRow { id: row; width: parent.width; playlist: item }
                    }

                    footer: Item {
                        width: resultsList.width
                        height: 20 + chrome.padding
                        SorvaneChromePaddingModifier { id: chrome; player: root.player }
                    }
                }
            }

            RecentSearchesList {
                id: recents
                objectName: "recentSearches"
                onActiveFocusChanged: search.isFieldFocused = field.isFocused || activeFocus
                onVisibleChanged: if (!visible && activeFocus) Qt.callLater(root.keepKeyboardShown)
                Keys.onEscapePressed: root.endEditing()
                // Tab from its last control goes on to the genres, which show once it has
                // gone: the focus chain, read while they are hidden, would skip them.
                onLeftForward: {
                    search.isFieldFocused = false
                    browseGrid.focusFirst()
                }
                anchors.fill: parent
                visible: search.content === SearchModel.Recents
                search: search
                appState: root.appState
                player: root.player
            }

            SearchBrowseGrid {
                id: browseGrid
                objectName: "browseGrid"
                onVisibleChanged: if (!visible && activeFocus) Qt.callLater(root.keepKeyboardShown)
                anchors.fill: parent
                visible: search.content === SearchModel.Browse
                search: search
                player: root.player
            }
        }
    }

    // Sees every press first and lets it go on to what is under it; one away from the field and
    // its controls ends the editing once the press has been handled (pointer-only: Escape does
    // the same from the keyboard).
    MouseArea {
        anchors.fill: parent
        z: 1
        Accessible.ignored: true
        onPressed: (mouse) => {
            mouse.accepted = false
            if (root.editing && !root.pressTaken(mouse.x, mouse.y))
                Qt.callLater(() => { if (root.editing) root.endEditing() })
        }
    }
}
