import QtQuick
import Sorvane.Design

// The detail screens' own back button, at the leading end of their top bar.
IconButton {
    property var dismiss: null

    objectName: "backButton"
    systemName: "chevron.left"
    size: 44
    iconSize: 18
    tint: SorvanePalette.textPrimary
    background: Qt.rgba(SorvanePalette.background.r, SorvanePalette.background.g, SorvanePalette.background.b, 0.4)
    action: function() { if (typeof dismiss === "function") dismiss() }
}
