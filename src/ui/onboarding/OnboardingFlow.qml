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
            ValuePropPage {
                enabled: SwipeView.isCurrentItem
                features: flow.features
                next: function() { flow.advance(2) }
            }
            GenrePickerPage {
                enabled: SwipeView.isCurrentItem
                selection: flow.selection
                genres: flow.genres
                advance: function() { flow.advance(3) }
            }
            NotificationsPage {
                enabled: SwipeView.isCurrentItem
                finish: root.finish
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
