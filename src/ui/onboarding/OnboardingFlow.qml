import QtQuick
import QtQml.Models
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Onboarding

// The first run: welcome, values, genres, notifications, paged by swipes and buttons. Every
// exit ("Skip", "I already have an account", both notification buttons) stores the genres
// picked so far and completes onboarding; the root view then moves on.
Rectangle {
    id: root
    objectName: "onboardingFlow"
    property var appState
    readonly property alias model: flow
    readonly property alias pager: pager

    color: SorvanePalette.background

    function finish() { flow.finish(root.appState) }

    // A page that comes on show takes the keyboard on its first control: the page left is
    // disabled, and the keyboard would otherwise be nowhere (nothing read, Tab from nowhere).
    // Once it has slid into place: a focused control scrolls its views to bring it into
    // sight, and the pager would be pulled back from the page it is sliding to.
    property Item pageToFocus: null
    function focusPage(page) {
        pageToFocus = page
        focusPageInPlace()
    }
    function focusPageInPlace() {
        const page = pageToFocus
        if (!page || pager.currentItem !== page || !page.visible) {
            pageToFocus = null
            return
        }
        if (Math.abs(page.x - pager.contentX) > 0.5)
            return
        pageToFocus = null
        // A control of the page keeps it; the page itself holding it (the pager hands it to
        // its current item) is no control.
        const now = Window.activeFocusItem
        for (let p = now ? now.parent : null; p; p = p.parent)
            if (p === page)
                return
        const first = page.nextItemInFocusChain(true)
        for (let p = first ? first.parent : null; p; p = p.parent) {
            if (p === page) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
    // The first page, on show from the start, takes it too.
    Component.onCompleted: Qt.callLater(function() { root.focusPage(pager.currentItem) })
    Connections {
        target: pager
        function onCurrentIndexChanged() { Qt.callLater(root.focusPage, pager.currentItem) }
        function onContentXChanged() {
            if (root.pageToFocus)
                root.focusPageInPlace()
        }
    }

    OnboardingModel { id: flow }

    // Neighbouring pages wait for the window's first frame (or a second, for a window that
    // does not draw at once), so what it needs comes first.
    property bool drawn: false
    Connections {
        target: root.Window.window
        enabled: !root.drawn
        function onFrameSwapped() { root.drawn = true }
    }
    Timer { interval: 1000; running: !root.drawn; onTriggered: root.drawn = true }

    // A page after the first, made from its file when it is on show or next to it (a swipe
    // shows the neighbour as it comes) and kept once made.
    component PageLoader: Loader {
        id: page
        property int index: 0
        property url file
        property var properties: ({})
        readonly property bool current: pager.currentIndex === index
        readonly property bool near: current || root.drawn && Math.abs(pager.currentIndex - index) <= 1
        width: pager.width
        height: pager.height
        // Pages off screen stay out of the keyboard's and screen reader's way.
        enabled: current
        // A neighbour is made between frames, so the first frame waits only for the page it
        // shows; one that comes on show before it is done is finished at once.
        asynchronous: !current
        function make() {
            if (near && !item)
                setSource(file)
        }
        onNearChanged: make()
        Component.onCompleted: make()
        // Given once made: a load that is finished at once (the page came on show first)
        // would drop properties handed to setSource.
        onLoaded: {
            // Off show until the pager says otherwise, so a page comes on show with its data.
            const told = item.onScreen !== undefined
            if (told)
                item.onScreen = false
            for (const name in properties)
                item[name] = properties[name]
            if (told)
                item.onScreen = Qt.binding(() => page.current)
            // Came on show before it was made.
            if (current)
                Qt.callLater(root.focusPage, page)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            Item { Layout.fillWidth: true }
            TextLink {
                objectName: "skipButton"
                text: "Skip"
                font: OnboardingUi.sans(14, Font.Medium)
                color: SorvanePalette.textSecondary
                action: root.finish
            }
        }

        // One page a swipe, snapping to the nearest.
        ListView {
            id: pager
            objectName: "pager"
            // Paged by its buttons from the keyboard; the pager itself takes no focus.
            activeFocusOnTab: false
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: 0
            highlightMoveDuration: 250
            maximumFlickVelocity: 4 * width
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: flow.page
            onCurrentIndexChanged: flow.page = currentIndex

            model: ObjectModel {
                WelcomePage {
                    width: pager.width
                    height: pager.height
                    enabled: pager.currentIndex === 0
                    onScreen: pager.currentIndex === 0
                    getStarted: function() { flow.advance(1) }
                    haveAccount: root.finish
                }
                PageLoader {
                    index: 1
                    file: Qt.resolvedUrl("ValuePropPage.qml")
                    properties: ({ features: flow.features, next: function() { flow.advance(2) } })
                }
                PageLoader {
                    index: 2
                    file: Qt.resolvedUrl("GenrePickerPage.qml")
                    properties: ({ selection: flow.selection, genres: flow.genres,
                                   advance: function() { flow.advance(3) } })
                }
                PageLoader {
                    index: 3
                    file: Qt.resolvedUrl("NotificationsPage.qml")
                    properties: ({ finish: root.finish })
                }
            }
        }

        PageDots {
            objectName: "pageDots"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 24
            count: flow.pageCount
            current: flow.page
        }
    }
}
