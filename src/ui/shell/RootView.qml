import QtQuick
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
    readonly property alias currentScreen: screens.current
    // True while a switch cross-fades.
    readonly property bool busy: fade.running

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
        // A switch still fading ends at once: its leaving screen goes now.
        fade.complete()
        const leaving = screens.current
        // The screen being left takes no more input while it fades out.
        if (leaving)
            leaving.enabled = false
        const next = screenFor(selector.screen)
        const component = Qt.createComponent(Qt.resolvedUrl(next.file))
        const properties = next.name ? { objectName: next.name, appState: AppState } : {}
        // Made at its size, so nothing in it is laid out for an empty box first.
        properties.width = screens.width
        properties.height = screens.height
        properties.opacity = animated && leaving ? 0 : 1
        const entering = component.createObject(screens, properties)
        if (!entering) {
            console.warn("RootView: " + component.errorString())
            return
        }
        entering.width = Qt.binding(() => screens.width)
        entering.height = Qt.binding(() => screens.height)
        entering.focus = true
        screens.current = entering
        // The first screen of a run too: the keyboard goes to its first control (or the main
        // view's title), not to the screen's own item, which is no control and no node.
        Qt.callLater(root.focusScreen, entering)
        if (!leaving)
            return
        if (!animated) {
            leaving.destroy()
            return
        }
        fadeIn.target = entering
        fadeOut.target = leaving
        fade.start()
    }

    // A switched-to screen takes the keyboard on its first control, so a screen reader says
    // where the listener is and Tab starts inside it: the screen's own item is no control and
    // no node. The main view gives it to its tab's title, which a reader says and which takes
    // no key itself, so Space still plays and pauses there; Tab goes on to the first control.
    // A screen that placed the keyboard itself (a form, on its first field) keeps it.
    function focusScreen(screen) {
        if (!screen || screen !== screens.current)
            return
        if (typeof screen.focusTabScreen === "function") {
            const title = ShellRules.firstHeading(screen.tabRoot)
            if (title)
                title.forceActiveFocus(Qt.TabFocusReason)
            else
                screen.focusTabScreen()
            return
        }
        const now = Window.activeFocusItem
        if (now && now !== screen && within(screen, now))
            return
        const first = screen.nextItemInFocusChain(true)
        if (first && within(screen, first))
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    function within(outer, inner) {
        for (let p = inner ? inner.parent : null; p; p = p.parent)
            if (p === outer)
                return true
        return false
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

    // The screens, the current one holding the keyboard, below any notice that stays.
    FocusScope {
        id: screens
        property Item current: null
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: accountOnDevice.bottom
        anchors.bottom: parent.bottom
        focus: true
    }

    // An account made on this device alone is said above whatever screen shows. It stays until
    // the listener acts on it, so it takes its own place at the top and the screen moves down
    // under it: floating, it would cover the screen's title and top controls.
    Loader {
        id: accountOnDevice
        objectName: "accountOnDeviceLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: item ? item.implicitHeight : 0
        active: AppState.isAccountOnDeviceOnly
        source: active ? Qt.resolvedUrl("../Onboarding/AccountOnDeviceNotice.qml") : ""
        onLoaded: item.appState = AppState
    }

    // Cross-fades fadeIn's target in over fadeOut's, which goes when the fade ends.
    ParallelAnimation {
        id: fade
        NumberAnimation {
            id: fadeIn
            property: "opacity"; from: 0; to: 1; duration: Motion.quick
            easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut
        }
        NumberAnimation {
            id: fadeOut
            property: "opacity"; from: 1; to: 0; duration: Motion.quick
            easing.type: Easing.Bezier; easing.bezierCurve: Motion.easeOut
        }
        onFinished: {
            if (fadeOut.target)
                fadeOut.target.destroy()
            fadeIn.target = null
            fadeOut.target = null
        }
    }

    // Said once, at start, when the settings file or the account store was found damaged: the
    // listener otherwise finds the app signed out and back at its welcome page with no reason
    // given. Both in one notice when both were. Below the first screens' top row (Skip), so it
    // hides nothing the listener may want meanwhile.
    Loader {
        id: settingsNotice
        readonly property string text: [SettingsNotice.text,
                                        AppState.accountStoreWasDamaged
                                            ? "Sorvane's accounts were damaged and have been reset. Sign in again." : ""]
                                       .filter(sentence => sentence !== "").join(". ")
        active: text !== ""
        Component.onCompleted: {
            if (!active)
                return
            setSource(Qt.resolvedUrl("../Design/Notice.qml"), {
                objectName: "settingsNotice", capsuleName: "settingsNoticeCapsule", text: text,
                symbolName: SettingsNotice.text !== "" ? "gearshape" : "person.fill",
                symbolColor: SorvanePalette.textSecondary, topInset: 56, showMs: 6000 })
            item.show()
        }
    }

    // "Link copied" after a share, above everything. Made at the first share, so start-up
    // does not load the popup layer it is drawn in.
    Loader {
        id: shareNotice
        onLoaded: {
            item.bottomInset = Qt.binding(() => screens.current && screens.current.chromeHeight !== undefined
                                                ? screens.current.chromeHeight : 0)
            // The screen's own top, plus the place a notice that stays takes above it.
            item.topInset = Qt.binding(() => screens.current && screens.current.noticeTop > 0
                                             ? screens.y + screens.current.noticeTop : 0)
        }
        Connections {
            target: ShareSheet
            enabled: !shareNotice.item
            function onDidShare() {
                shareNotice.setSource(Qt.resolvedUrl("../Design/ShareConfirmation.qml"))
                shareNotice.item.show()
            }
        }
    }
}
