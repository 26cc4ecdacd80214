import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App
import Sorvane.Design
import Sorvane.Shell

// Shows exactly one top-level screen, chosen from the state, and cross-fades (0.25 s,
// ease-out) when the choice changes. A screen is made anew each time it is switched to and
// dropped when left; changes of the state that leave the choice alone (a like, a play)
// never touch the screen on show.
Item {
    id: root
    readonly property int screen: selector.screen
    readonly property Item currentScreen: stack.currentItem
    // True while a switch cross-fades.
    readonly property bool busy: stack.busy

    RootSelector {
        id: selector
        hasCompletedOnboarding: AppState.hasCompletedOnboarding
        hasPendingVerification: AppState.pendingVerification !== undefined && AppState.pendingVerification !== null
        isLoggedIn: AppState.isLoggedIn
        needsProfileSetup: AppState.needsProfileSetup
        onScreenChanged: root.show(true)
    }

    // Each screen is made from its file when it is switched to, so start-up compiles only the
    // screen it shows.
    function screenFor(screen) {
        switch (screen) {
        case RootScreen.Onboarding: return { file: "../Onboarding/OnboardingFlow.qml", name: "onboardingFlow" }
        case RootScreen.VerifyEmail: return { file: "../Onboarding/VerifyEmailView.qml", name: "verifyEmailView" }
        case RootScreen.Auth: return { file: "../Onboarding/AuthFlow.qml", name: "authFlow" }
        case RootScreen.ProfileSetup: return { file: "../Onboarding/ProfileSetupView.qml", name: "profileSetupView" }
        default: return { file: "MainTabView.qml", name: "" }
        }
    }

    function show(animated) {
        if (!ready)
            return
        // The screen being left takes no more input while it fades out.
        if (stack.currentItem)
            stack.currentItem.enabled = false
        const next = screenFor(selector.screen)
        const properties = next.name ? { objectName: next.name, appState: AppState } : {}
        stack.replace(null, Qt.resolvedUrl(next.file), properties,
                      animated ? StackView.Transition : StackView.Immediate)
    }

    property bool ready: false
    Component.onCompleted: {
        ready = true
        show(false)
    }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.background
    }

    StackView {
        id: stack
        anchors.fill: parent
        // No pointer or key navigation of its own: it only swaps screens.
        focus: true
        replaceEnter: Transition {
            NumberAnimation {
                property: "opacity"; from: 0; to: 1; duration: Motion.quick
                easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut
            }
        }
        replaceExit: Transition {
            NumberAnimation {
                property: "opacity"; from: 1; to: 0; duration: Motion.quick
                easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut
            }
        }
    }

    // "Link copied" after a share, above the floating chrome of the main screen.
    ShareConfirmation {
        bottomInset: stack.currentItem && stack.currentItem.chromeHeight !== undefined
                     ? stack.currentItem.chromeHeight : 0
        topInset: stack.currentItem && stack.currentItem.noticeTop !== undefined ? stack.currentItem.noticeTop : 0
    }
}
