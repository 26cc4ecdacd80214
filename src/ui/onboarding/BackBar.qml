import QtQuick
import Sorvane.Design
import Sorvane.Onboarding

// The toolbar of a pushed sign-in screen: the chevron back button at its leading edge.
Item {
    id: root
    property var action: null

    implicitHeight: 44

    IconButton {
        objectName: "backButton"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        systemName: "chevron.left"
        size: 44
        iconSize: 18
        tint: SorvanePalette.textPrimary
        background: "transparent"
        action: root.action
    }
}
