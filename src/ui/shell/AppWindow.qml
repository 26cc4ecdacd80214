import QtQuick
import QtQuick.Window
import Sorvane.Design

// The app's one window; everything in it is the root view.
Window {
    id: window
    width: 390
    height: 844
    minimumWidth: 320
    minimumHeight: 560
    visible: true
    title: "Sorvane"
    color: SorvanePalette.background

    readonly property alias rootView: rootView

    RootView {
        id: rootView
        anchors.fill: parent
    }

    // The desktop's Quit key quits through the event loop, as the system controls' Quit does,
    // so what is pending is written first; wherever the keyboard is, a field too. Named, not
    // StandardKey.Quit: that is bound only under some desktops' themes, Ctrl+Q under all.
    Shortcut {
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
}
