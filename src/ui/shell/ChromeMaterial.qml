import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvane.Design

// The translucent "ultra-thin" fill of the floating chrome: a live blur of what lies behind,
// under a thin tint of the theme's surface, clipped to the rounded shape. `backdrop` is the
// item drawn behind the chrome and `backdropOrigin` this fill's top-left corner in its
// coordinates. What shows through never brings the backdrop nearer the chrome's text colours
// than the plain page does: the blurred content is clamped to the page side (no lighter than the
// surface in the dark themes, no darker than the page in the light one), so the labels keep
// their designed contrast over bright artwork. Where effects are not drawn (the software
// renderer) or no backdrop is given, the tint is drawn opaque, as it looks over the plain page.
Item {
    id: root
    property real radius: 24
    property Item backdrop: null
    property point backdropOrigin: Qt.point(0, 0)

    readonly property bool blurred: backdrop !== null && visible && windowShown
                                    && GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown
    // Wide enough a blur that text behind turns into soft colour; the captured area reaches
    // this far past the edges so the blur there is made of real content, not of emptiness.
    readonly property real blurRadius: 40
    readonly property real pad: blurRadius

    readonly property color veil: ThemeManager.isLight
        ? Qt.rgba(1, 1, 1, blurred ? 0.55 : 0.72)
        : Qt.rgba(SorvanePalette.surface.r, SorvanePalette.surface.g, SorvanePalette.surface.b, blurred ? 0.6 : 0.78)
    readonly property color tint: blurred ? veil : Qt.tint(SorvanePalette.background, veil)
    // The limit the blurred content is held to, and which way.
    readonly property color clampColor: ThemeManager.isLight ? SorvanePalette.background : SorvanePalette.surface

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
        sourceComponent: Item {
            // The rounded shape as a mask; wrapped in a plain item so the effect takes it as a
            // layer rather than as the painted item's own texture.
            Item {
                id: shape
                anchors.fill: parent
                visible: false
                SmoothRect {
                    anchors.fill: parent
                    radius: root.radius
                    color: "black"
                }
            }

            Item {
                id: frosted
                anchors.fill: parent
                visible: false

                // The page colour first: the captured area may reach past the page's edges.
                Rectangle {
                    anchors.fill: parent
                    color: SorvanePalette.background
                }
                ShaderEffectSource {
                    id: behind
                    x: -root.pad
                    y: -root.pad
                    width: parent.width + 2 * root.pad
                    height: parent.height + 2 * root.pad
                    sourceItem: root.backdrop
                    sourceRect: Qt.rect(root.backdropOrigin.x - root.pad, root.backdropOrigin.y - root.pad,
                                        width, height)
                    live: true
                    visible: false
                }
                FastBlur {
                    x: -root.pad
                    y: -root.pad
                    width: behind.width
                    height: behind.height
                    source: behind
                    radius: root.blurRadius
                }
            }

            Rectangle {
                id: limit
                anchors.fill: parent
                visible: false
                color: root.clampColor
            }
            Blend {
                id: clamped
                anchors.fill: parent
                visible: false
                source: frosted
                foregroundSource: limit
                mode: ThemeManager.isLight ? "lighten" : "darken"
            }

            OpacityMask {
                anchors.fill: parent
                source: clamped
                maskSource: shape
            }
        }
    }

    SmoothRect {
        objectName: "chromeTint"
        anchors.fill: parent
        radius: root.radius
        color: root.tint
    }
}
