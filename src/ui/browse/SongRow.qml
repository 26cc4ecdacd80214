import QtQuick
import Sorvane.Design
import Sorvane.Browse

// A track row wired as every browse list wires it: marked while it is the player's current
// song, liked by the state's liked-songs list, with like and add-to-queue in its menu.
// `play` is the row's tap.
TrackRow {
    id: row
    property QtObject player: null
    property var play: null

    trailing: TrackRow.Duration
    isActive: player !== null && player.current.id === row.songId
    isPlaying: player !== null && player.isPlaying
    isLiked: {
        if (!appState)
            return false
        appState.playlists    // re-evaluate on every change of the playlists
        return appState.isLiked(row.song)
    }
    action: function() { if (typeof row.play === "function") row.play() }
    addToQueueAction: function() { if (row.player) row.player.addToQueue(row.song) }
    toggleLikedAction: function() { BrowseActions.toggleLikeAction(row.appState, row.song) }
}
