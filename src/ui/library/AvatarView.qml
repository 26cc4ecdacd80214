import QtQuick
import Sorvane.Design
import Sorvane.Library

// The listener's round avatar: the picture when there is one, else the initial on a
// deep-accent disc (also while the picture loads and when it fails).
// The whole is drawing: the initial is no name, the screen names the listener.
Item {
    id: root
    Accessible.ignored: true
    property string urlString
    property string initial
    property real size: 96
    readonly property bool hasAddress: urlString.length > 0 && MusicRules.isLoadableImageUrl(urlString)
    readonly property bool showsPicture: hasAddress && picture.status === PhaseImage.Ready

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: SorvanePalette.accentDeep
    }

    Text {
        objectName: "avatarInitial"
        anchors.centerIn: parent
        visible: !root.showsPicture
        text: root.initial
        textFormat: Text.PlainText
        font: LibraryStyle.serif(root.size * 0.4)
        color: SorvanePalette.accent
    }

    PhaseImage {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        source: root.hasAddress ? root.urlString : ""
        radius: width / 2
    }
}
