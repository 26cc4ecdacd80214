import QtQuick
import Sorvane.Design
import Sorvane.Onboarding

// The toolbar of a pushed sign-in screen: the chevron back button at its leading edge, clear
// of the window's top edge by the room the button's focus ring takes.
Item {
    id: root
    property var action: null

    implicitHeight: 8 + 44

    IconButton {
        objectName: "backButton"
        x: 8
        y: 8
        systemName: "chevron.left"
        size: 44
        iconSize: 18
        tint: SorvanePalette.textPrimary
        background: "transparent"
        action: root.action
    }
}
