import QtQuick
import QtQuick.Layouts
import Sorvane.Design
import Sorvane.Library

// Stands in for the detail screens: names what was opened and goes back.
Item {
    id: root
    objectName: "detailPlaceholder"
    property var route: ({})
    property QtObject appState: null
    property QtObject player: null
    property var navigator: null

    readonly property string heading: {
        if (!route)
            return ""
        if (route.kind === "album")
            return route.album ? route.album.title : ""
        if (route.kind === "artist")
            return route.artist ? route.artist.name : ""
        return "Playlist"
    }

    Rectangle { anchors.fill: parent; color: SorvanePalette.background }

    IconButton {
        x: 8
        y: 0
        systemName: "chevron.left"
        size: 44
        iconSize: 18
        tint: SorvanePalette.textPrimary
        action: function() { if (root.navigator) root.navigator.back() }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 8

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.heading
            textFormat: Text.PlainText
            font: Typography.title
            color: SorvanePalette.textPrimary
            elide: Text.ElideRight
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.route && root.route.kind ? root.route.kind : ""
            textFormat: Text.PlainText
            font: Typography.caption
            color: SorvanePalette.textSecondary
        }
    }
}
