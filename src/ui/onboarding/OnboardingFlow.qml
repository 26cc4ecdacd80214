import QtQuick
import QtQuick.Controls.Basic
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

    OnboardingModel { id: flow }

    component PageLoader: Loader {
        readonly property bool near: SwipeView.isCurrentItem || SwipeView.isNextItem || SwipeView.isPreviousItem
        property bool made: false
        onNearChanged: if (near) made = true
        active: near || made
        enabled: SwipeView.isCurrentItem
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

        SwipeView {
            id: pager
            objectName: "pager"
            // Paged by its buttons from the keyboard; the pager itself takes no focus.
            activeFocusOnTab: false
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: flow.page
            onCurrentIndexChanged: flow.page = currentIndex

            WelcomePage {
                // Pages off screen stay out of the keyboard's and screen reader's way.
                enabled: SwipeView.isCurrentItem
                getStarted: function() { flow.advance(1) }
                haveAccount: root.finish
            }
            // The other pages are made when they are next to the one on show (a swipe shows
            // the neighbour as it comes), not all at start-up, and are kept once made.
            PageLoader {
                sourceComponent: ValuePropPage {
                    features: flow.features
                    next: function() { flow.advance(2) }
                }
            }
            PageLoader {
                sourceComponent: GenrePickerPage {
                    selection: flow.selection
                    genres: flow.genres
                    advance: function() { flow.advance(3) }
                }
            }
            PageLoader {
                sourceComponent: NotificationsPage {
                    finish: root.finish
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
