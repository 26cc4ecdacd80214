import QtQuick
import Sorvane.Design

// An artist without a picture: the initials of `name` on a disc tinted for `tintKey`. The
// initials are drawing, not a name: whatever shows the artist names it.
Rectangle {
    id: root
    property string name
    property string tintKey
    property real size: 56
    property real fontSize: 18

    Accessible.ignored: true
    implicitWidth: size
    implicitHeight: size
    radius: width / 2
    antialiasing: true
    color: TintPair.forKey(tintKey).bg

    Text {
        anchors.centerIn: parent
        text: MusicRules.initials(root.name)
        textFormat: Text.PlainText
        font: Typography.serif(root.fontSize)
        color: TintPair.forKey(root.tintKey).fg
    }
}
