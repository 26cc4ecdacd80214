import QtQuick
import Sorvane.Design

// Interim radio tab.
TemporaryScreen {
    objectName: "radioTab"
    title: "Radio"
    subtitle: "Stations will be here."
    chromePadded: true
}
