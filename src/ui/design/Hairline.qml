import QtQuick
import QtQuick.Window
import Sorvane.Design

// A separator line in the border colour: half a point where the screen has pixels that fine,
// never less than one device pixel, so it is drawn at every scale and on every renderer.
Rectangle {
    implicitHeight: Math.max(0.5, 1 / Screen.devicePixelRatio)
    color: SorvanePalette.border
}
