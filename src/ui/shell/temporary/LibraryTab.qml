import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

// Interim library tab.
TemporaryScreen {
    objectName: "libraryTab"
    title: "Library"
    subtitle: "Your playlists, albums and artists will be here."
    chromePadded: true
}
