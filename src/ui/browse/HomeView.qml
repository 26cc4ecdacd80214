import QtQuick
import Sorvane.Design
import Sorvane.Browse

// The home tab's screen: greeting, what was played lately, the generated mixes, the chart's new
// releases and songs for the first favourite genre. Pull down to refresh.
Rectangle {
    id: root
    objectName: "homeView"
    property QtObject appState: null
    property QtObject player: null
    property QtObject navigator: null
    readonly property alias model: home
    readonly property alias flickable: flick

    color: SorvanePalette.background

    HomeModel {
        id: home
        appState: root.appState
        player: root.player
    }

    Component.onCompleted: home.appear()

    // The pull-to-refresh indicator, in the space the content leaves when pulled down.
    Spinner {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(8, -flick.contentY / 2 - height / 2)
        visible: home.isRefreshing || flick.contentY < -12
        opacity: home.isRefreshing ? 1 : Math.min(1, -flick.contentY / 72)
        color: SorvanePalette.textSecondary
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height + chrome.padding
        topMargin: home.isRefreshing ? 44 : 0
        boundsBehavior: Flickable.DragOverBounds
        ScrollHandle { flickable: flick }
        onDragEnded: if (contentY < -72) home.refresh()

        Behavior on topMargin { NumberAnimation { duration: Motion.quick } }

        Column {
            id: content
            width: flick.width
            topPadding: 8
            spacing: 34

            // Greeting and date, and the avatar disc.
            Item {
                x: 20
                width: parent.width - 40
                height: Math.max(greetingColumn.height, 40)

                Column {
                    id: greetingColumn
                    width: parent.width - 40 - 12
                    spacing: 6
                    Text {
                        objectName: "greeting"
                        width: parent.width
                        text: home.greeting
                        textFormat: Text.PlainText
                        font: Typography.serif(34)
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        color: SorvanePalette.textPrimary
                        wrapMode: Text.Wrap
                    }
                    MicroLabel { heading: false; text: home.dateLine }
                }

                SmoothRect {
                    anchors.right: parent.right
                    width: 40
                    height: 40
                    radius: 20
                    color: SorvanePalette.accentDeep
                    Text {
                        anchors.centerIn: parent
                        text: home.avatarLetter
                        textFormat: Text.PlainText
                        font: Typography.sized(15, Font.Medium)
                        color: SorvanePalette.accent
                    }
                }
            }

            // 01 — Jump back in
            Column {
                visible: home.jumpBackIn.count > 0
                width: parent.width
                spacing: 14
                MicroLabel { x: 20; text: "01 — Jump back in" }
                ListView {
                    objectName: "jumpBackInRow"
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
                    model: home.jumpBackIn
                    delegate: PressableStyle {
                        required property var item
                        required property int index
                        pressedScale: 1
                        implicitWidth: songCard.width
                        implicitHeight: songCard.height
                        action: function() { home.playJumpBackIn(index) }
                        ArtworkCard {
                            id: songCard
                            title: item.title
                            subtitle: item.artist
                            artworkURL: item.artworkURL
                            key: item.id
                            size: 140
                        }
                    }
                }
            }

            // 02 — Made for you
            Column {
                width: parent.width
                spacing: 14
                MicroLabel { x: 20; text: "02 — Made for you" }
                ListView {
                    objectName: "mixesRow"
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
                    model: home.mixes
                    delegate: PressableStyle {
                        required property var item
                        pressedScale: 1
                        implicitWidth: mixCard.width
                        implicitHeight: mixCard.height
                        action: function() { if (root.navigator) root.navigator.openRoute(DetailRoutes.mix(item)) }
                        MixCard { id: mixCard; mix: item }
                    }
                }
            }

            // The catalogue could not be reached: said once, where its sections would be.
            OutageNotice {
                objectName: "homeFailed"
                visible: home.loadFailed
                width: parent.width
                topPadding: 0
                buttonName: "homeRetry"
                busy: home.isRetrying
                retry: function() { home.retry() }
            }

            // 03 — New releases
            Column {
                visible: home.newReleases.count > 0
                width: parent.width
                spacing: 14
                MicroLabel { x: 20; text: "03 — New releases" }
                ListView {
                    objectName: "newReleasesRow"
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
                    model: home.newReleases
                    delegate: PressableStyle {
                        required property var item
                        pressedScale: 1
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

            // Because you liked …; a search that found nothing (or failed) leaves no section
            // rather than a spinner that never stops.
            Column {
                objectName: "becauseSection"
                visible: home.becauseRows.count > 0 || !home.becauseLoaded
                x: 20
                width: parent.width - 40
                bottomPadding: 20

                SectionHeader {
                    width: parent.width
                    title: home.becauseTitle
                }
                Item { width: 1; height: 8 }

                Repeater {
                    model: home.becauseRows
                    delegate: SongRow {
                        required property var item
                        required property int index
                        width: parent.width
                        song: item
                        showsArtwork: true
                        appState: root.appState
                        player: root.player
                        play: function() { home.playBecause(index) }
                    }
                }

                Item {
                    visible: home.becauseRows.count === 0 && !home.becauseLoaded
                    width: parent.width
                    height: visible ? 60 + becauseSpinner.height : 0
                    Spinner {
                        id: becauseSpinner
                        objectName: "becauseSpinner"
                        anchors.centerIn: parent
                        color: SorvanePalette.textSecondary
                    }
                }
            }
        }

        SorvaneChromePaddingModifier {
            id: chrome
            player: root.player
            visible: false
        }
    }
}
