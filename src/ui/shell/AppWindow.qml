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
}
