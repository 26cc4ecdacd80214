/*
 * Holds the colour tables behind the Palette singleton. colorsFor maps a theme to its seven
 * colours, and the object forwards the theme manager's change so that QML reads them again.
 */
#include "Palette.h"

namespace sorvane {

Palette::ThemeColors Palette::colorsFor(SorvaneTheme::Value theme)
{
    switch (theme) {
    case SorvaneTheme::Oled:
        return {QColor(0, 0, 0), QColor(20, 20, 20), QColor(110, 109, 116), QColor(245, 244, 242),
                QColor(26, 26, 26), QColor(166, 165, 172), QColor(10, 10, 10)};
    case SorvaneTheme::Light:
        return {QColor(245, 244, 242), QColor(234, 233, 230), QColor(158, 157, 163), QColor(26, 26, 29),
                QColor(216, 215, 212), QColor(107, 106, 112), QColor(255, 255, 255)};
    case SorvaneTheme::Dark:
        // Dark uses the return below, as does any value the switch does not list.
        break;
    }
    return {QColor(11, 11, 13), QColor(31, 31, 36), QColor(110, 109, 116), QColor(245, 244, 242),
            QColor(42, 42, 48), QColor(166, 165, 172), QColor(22, 22, 26)};
}

QColor Palette::focusFor(SorvaneTheme::Value theme)
{
    // Only the light theme trades the accent for a deeper shade; the other themes keep the accent.
    return theme == SorvaneTheme::Light ? QColor(204, 60, 30) : accent();
}

Palette::Palette(ThemeManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    // This forwarding is what makes every property marked NOTIFY themeChanged refresh when the
    // theme changes.
    connect(&manager, &ThemeManager::currentChanged, this, &Palette::themeChanged);
}

Palette *Palette::create(QQmlEngine *, QJSEngine *)
{
    return new Palette(ThemeManager::shared());   // owned by the engine
}

} // namespace sorvane
