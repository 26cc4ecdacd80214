import QtQuick
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// The signed-in listener's screen: the selected tab's root, the floating bottom chrome (mini
// player over the tab bar), the hidden player host and the now-playing cover.
Item {
    id: root
    objectName: "mainTabView"

    property int tab: AppTab.Home
    property bool showNowPlaying: false
    readonly property bool hasSong: PlayerController.current.isValid
    readonly property Item tabRoot: tabRoots.count > tab && tabRoots.itemAt(tab) ? tabRoots.itemAt(tab).item : null
    readonly property alias miniPlayer: miniPlayer
    readonly property alias tabBar: tabBar
    // What the chrome's material blurs: the tab screens, which the chrome floats over.
    readonly property Item chromeBackdrop: tabArea
    // The bottom chrome's height as laid out: the tab bar, and the mini player with its gap
    // while a song is current.
    readonly property real chromeHeight: tabBar.height + (hasSong ? miniPlayer.height + chrome.spacing : 0)
    // Over now playing, short notices sit at this height from the top rather than at the bottom.
    readonly property real noticeTop: showNowPlaying && nowPlayingCover.content ? nowPlayingCover.content.noticeTop : 0

    // Choosing another tab leaves the current one at its root screen, as if new: its pushed
    // screens are gone, its lists at their start, its own state (a query, a filter) cleared.
    // The root itself is kept and reset, so a switch only shows what is already made. Choosing
    // the selected tab changes nothing.
    function selectTab(tab) {
        if (tab !== root.tab)
            returnToRoot(tabRoot)
        root.tab = tab
    }
    function returnToRoot(stack) {
        if (!stack)
            return
        while (stack.depth > 1)
            stack.pop(true)
        if (typeof stack.returnToRoot === "function")
            stack.returnToRoot()
        rewind(stack.currentItem)
    }
    // Every scrolling view under `item` back at its start, with no flick left running.
    function rewind(item) {
        if (!item)
            return
        if (typeof item.cancelFlick === "function") {
            item.cancelFlick()
            if (typeof item.positionViewAtBeginning === "function") {
                item.positionViewAtBeginning()
            } else {
                item.contentX = item.originX
                item.contentY = item.originY
            }
        }
        const children = item.children
        for (let i = 0; i < children.length; ++i)
            rewind(children[i])
    }
    function focusTabScreen() {
        if (tabRoot && typeof tabRoot.focusCurrent === "function")
            tabRoot.focusCurrent()
    }

    // Ctrl+F or "/" from anywhere: the search tab's field, with the keyboard in it.
    function focusSearch() {
        showNowPlaying = false
        selectTab(AppTab.Search)
        if (tabRoot && typeof tabRoot.focusSearch === "function")
            tabRoot.focusSearch()
    }

    // The screen holds the keyboard, so keys no control takes end up here: Space plays and
    // pauses (a focused button or field takes its own Space first).
    focus: true
    Keys.onSpacePressed: (event) => {
        event.accepted = hasSong
        if (hasSong)
            PlayerController.togglePlayPause()
    }
    // Keys typed after leaving a tab must not land in a field that went out of sight with it.
    onTabChanged: Qt.callLater(function() {
        const item = Window.activeFocusItem
        if (item && !item.visible)
            root.forceActiveFocus()
    })
    // A closing popup hands the keyboard to the window itself; the screen takes it back so its
    // keys keep working.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            Qt.callLater(function() {
                if (root.Window.activeFocusItem === root.Window.contentItem && root.visible)
                    root.forceActiveFocus()
            })
        }
    }
    Shortcut {
        sequences: ["Ctrl+F", "/"]
        onActivated: root.focusSearch()
    }

    // Written on every change, without animation of its own.
    onChromeHeightChanged: PlayerController.chromeHeight = chromeHeight
    Component.onCompleted: PlayerController.chromeHeight = chromeHeight

    // 1. The tab roots. Each is made from its file the first time its tab is selected and
    //    then kept (only the selected one shown) and reset when left (selectTab), so start-up
    //    compiles only the tab it draws and coming back shows what is already made.
    Item {
        id: tabArea
        anchors.fill: parent
        // The strip at the bottom the chrome floats over: a focused control that a scrolling
        // view brings into sight stops above it (FocusRing).
        readonly property real floatingChromeHeight: root.chromeHeight
        // Under the settled now-playing cover nothing of the tabs is shown: no Tab stop and no
        // screen-reader node for what the listener cannot see.
        visible: !nowPlayingCover.covering

        Repeater {
            id: tabRoots
            model: ["../Browse/HomeTab.qml", "../Browse/SearchTab.qml", "../Library/LibraryTab.qml",
                    "../Browse/RadioTab.qml", "../Library/ProfileTab.qml"]
            delegate: Loader {
                required property string modelData
                required property int index
                readonly property bool selected: index === root.tab
                anchors.fill: parent
                visible: selected
                // A hidden tab keeps no keyboard focus, so typing never lands in it.
                focus: selected
                function make() {
                    if (selected && !item)
                        setSource(Qt.resolvedUrl(modelData), { appState: AppState, player: PlayerController })
                }
                onSelectedChanged: make()
                Component.onCompleted: make()
            }
        }
    }

    // 2. The bottom chrome, floating over the tab screens.
    Item {
        id: chrome
        readonly property real spacing: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.chromeHeight
        // Under the open now-playing cover the chrome and its live blur are not drawn.
        visible: !nowPlayingCover.covering

        MiniPlayer {
            id: miniPlayer
            x: 16
            width: parent.width - 32
            // Slides up from below the window's bottom edge while fading in, and leaves the
            // same way; the way out is measured as if a song were current, so it starts and
            // ends off screen whichever way the chrome's height just jumped.
            readonly property real awayY: tabBar.height + chrome.spacing + height + 20
            y: root.hasSong ? 0 : awayY
            opacity: root.hasSong ? 1 : 0
            visible: root.hasSong || opacity > 0.01
            enabled: root.hasSong && !root.showNowPlaying
            song: PlayerController.current
            backdrop: root.chromeBackdrop
            backdropOrigin: Qt.point(chrome.x + x, chrome.y + y)
            onExpand: root.showNowPlaying = true
            Behavior on y {
                SpringAnimation { spring: Motion.chrome.spring; damping: Motion.chrome.damping; epsilon: 0.25 }
            }
            Behavior on opacity {
                SpringAnimation { spring: Motion.chrome.spring; damping: Motion.chrome.damping; epsilon: Motion.chrome.epsilon }
            }
        }

        TabBarView {
            id: tabBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            selection: root.tab
            backdrop: root.chromeBackdrop
            backdropOrigin: Qt.point(chrome.x + x, chrome.y + y)
            onTabTapped: (tab, byKeys) => {
                root.selectTab(tab)
                // From the keyboard, the chosen screen takes it on its first control (once the
                // tab's root is made and shown).
                if (byKeys)
                    Qt.callLater(root.focusTabScreen)
            }
        }
    }

    // 3. The hidden player host: 1 x 1 point, nearly transparent, taking no touches.
    HiddenPlayerHost {
        objectName: "hiddenPlayerHost"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: 1
        height: 1
        opacity: 0.02
        enabled: false
        player: PlayerController
    }

    // The now-playing screen, full screen over everything while open.
    NowPlayingCover {
        id: nowPlayingCover
        anchors.fill: parent
        open: root.showNowPlaying
        onDismissed: root.showNowPlaying = false
    }
}
