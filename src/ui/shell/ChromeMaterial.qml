import QtQuick
import Sorvane.Design

// The translucent "ultra-thin" fill of the floating chrome: the page shows through, dimmed
// towards the theme's surface.
SmoothRect {
    color: ThemeManager.isLight ? Qt.rgba(1, 1, 1, 0.72)
                                : Qt.rgba(SorvanePalette.surface.r, SorvanePalette.surface.g, SorvanePalette.surface.b, 0.78)
}
