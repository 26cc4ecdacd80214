import QtQuick
import Sorvane.Design
import Sorvane.Shell

// The translucent "ultra-thin" fill of the floating chrome: a live blur of what lies behind,
// under a thin tint of the theme's surface, clipped to the rounded shape. `backdrop` is the
// item drawn behind the chrome and `backdropOrigin` this fill's top-left corner in its
// coordinates. What shows through never brings the backdrop nearer the chrome's text colours
// than the plain page does: the blurred content is clamped to the page side (no lighter than the
// surface in the dark themes, no darker than the page in the light one), so the labels keep
// their designed contrast over bright artwork. Where the blur is not drawn (the software
// renderer, a software rasterizer) or no backdrop is given, the tint is drawn opaque, as it
// looks over the plain page.
Item {
    id: root
    property real radius: 24
    property Item backdrop: null
    property point backdropOrigin: Qt.point(0, 0)

    // The live blur is drawn only where OpenGL runs in hardware: the software renderer draws
    // no effects, and on a software rasterizer (llvmpipe) its layers cost more than they give.
    readonly property bool blurred: backdrop !== null && visible && windowShown && renderer.hardwareOpenGL
    readonly property real blurRadius: 40

    readonly property color veil: ThemeManager.isLight
        ? Qt.rgba(1, 1, 1, blurred ? 0.55 : 0.72)
        : Qt.rgba(SorvanePalette.surface.r, SorvanePalette.surface.g, SorvanePalette.surface.b, blurred ? 0.6 : 0.78)
    readonly property color tint: blurred ? veil : Qt.tint(SorvanePalette.background, veil)
    // The limit the blurred content is held to, and which way.
    readonly property color clampColor: ThemeManager.isLight ? SorvanePalette.background : SorvanePalette.surface

    RendererProbe {
        id: renderer
        window: root.Window.window
    }

    // The blur's shaders are built after the window has shown a frame, not on the way to the
    // first one; until then the denser tint stands in.
    property bool windowShown: false
    Connections {
        target: root.Window.window
        enabled: !root.windowShown
        function onFrameSwapped() { root.windowShown = true }
    }

    Loader {
        anchors.fill: parent
        active: root.blurred
        onActiveChanged: if (active && !item)
            setSource(Qt.resolvedUrl("ChromeBlur.qml"), {
                radius: Qt.binding(function() { return root.radius }),
                backdrop: Qt.binding(function() { return root.backdrop }),
                backdropOrigin: Qt.binding(function() { return root.backdropOrigin }),
                blurRadius: Qt.binding(function() { return root.blurRadius }),
                clampColor: Qt.binding(function() { return root.clampColor }),
                lighten: Qt.binding(function() { return ThemeManager.isLight })
            })
    }

    SmoothRect {
        objectName: "chromeTint"
        anchors.fill: parent
        radius: root.radius
        color: root.tint
    }
}
