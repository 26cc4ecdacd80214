import QtQuick
import Sorvane.Design
import Sorvane.Onboarding

// The sign-in flow: a navigation stack starting at the landing, onto which the log-in and
// sign-up screens are pushed. It never leaves by itself: a sign-in changes the state and the
// root view replaces the whole flow. Like every pushed screen, the forms go back on Escape or
// Alt+Left, and the keyboard returns to the link that opened them.
Item {
    id: root
    objectName: "authFlow"
    property var appState
    readonly property alias stack: stack

    function pushLogIn() { stack.push(loginScreen) }
    function pushSignUp() { stack.push(signUpScreen) }

    Rectangle {
        anchors.fill: parent
        color: SorvanePalette.background
    }

    NavigationStack {
        id: stack
        anchors.fill: parent
        initialItem: AuthLandingView {
            appState: root.appState
            signUpAction: root.pushSignUp
            logInAction: root.pushLogIn
        }
    }
    Component {
        id: loginScreen
        LoginView {
            appState: root.appState
            dismiss: function() { stack.pop() }
        }
    }
    Component {
        id: signUpScreen
        SignUpView {
            appState: root.appState
            dismiss: function() { stack.pop() }
        }
    }
}
