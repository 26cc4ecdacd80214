import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App
import Sorvane.Design
import Sorvane.Onboarding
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

    function componentFor(screen) {
        switch (screen) {
        case RootScreen.Onboarding: return onboarding
        case RootScreen.VerifyEmail: return verifyEmail
        case RootScreen.Auth: return auth
        case RootScreen.ProfileSetup: return profileSetup
        default: return mainTabs
        }
    }

    function show(animated) {
        if (!ready)
            return
        // The screen being left takes no more input while it fades out.
        if (stack.currentItem)
            stack.currentItem.enabled = false
        stack.replace(null, componentFor(selector.screen), {},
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

    Component { id: onboarding; OnboardingFlow { objectName: "onboardingFlow"; appState: AppState } }
    Component { id: verifyEmail; VerifyEmailView { objectName: "verifyEmailView"; appState: AppState } }
    Component { id: auth; AuthFlow { objectName: "authFlow"; appState: AppState } }
    Component { id: profileSetup; ProfileSetupView { objectName: "profileSetupView"; appState: AppState } }
    Component { id: mainTabs; MainTabView {} }
}
