import QtQuick
import Sorvane.Design

// A transparent spacer that keeps the end of scrolling content clear of the tab bar and
// mini player: chromeHeight + 12 tall. Use it as a list's footer, or its `padding` as a
// Flickable's bottomMargin. It follows `player.chromeHeight` when a player is given.
Item {
    property QtObject player: null
    property real chromeHeight: 90
    readonly property real padding: (player ? player.chromeHeight : chromeHeight) + 12

    implicitWidth: parent ? parent.width : 0
    implicitHeight: padding
}
