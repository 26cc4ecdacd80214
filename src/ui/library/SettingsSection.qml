import QtQuick
import QtQuick.Layouts
import Sorvane.Design

// A settings section: its small title over a card holding the rows.
ColumnLayout {
    id: root
    property string title
    default property alias rows: card.content

    Layout.fillWidth: true
    spacing: 10

    MicroLabel { text: root.title }
    SettingsCard { id: card }
}
