/*
 * Converts the theme enum to and from its stored text and numbers. ThemeManager holds the chosen
 * theme: it reads the theme from the settings store when built and writes it back on each
 * assignment. WindowColorScheme follows the manager's currentChanged signal and rebuilds the
 * application palette from the theme's Palette colours. QML reaches the same process-wide manager
 * through create().
 */
#include "Theme.h"

#include "Palette.h"
#include "platform/settings/SettingsStore.h"

#include <QGuiApplication>
#include <QJSEngine>

namespace sorvane {

namespace SorvaneTheme {
QString rawValue(Value theme)
{
    // There is no default branch: Dark breaks out to the final return. That return also answers
    // for any number outside the enum, so a stray value reads as "Dark".
    switch (theme) {
    case Oled: return QStringLiteral("OLED");
    case Light: return QStringLiteral("Light");
    case Dark: break;
    }
    return QStringLiteral("Dark");
}

std::optional<Value> fromRawValue(const QString &text)
{
    for (Value v : allCases()) {
        if (rawValue(v) == text)
            return v;
    }
    return std::nullopt;
}

QList<Value> allCases() { return {Dark, Oled, Light}; }

std::optional<Value> fromInt(int value)
{
    // Relies on Dark and Light being the lowest and highest of the contiguous values 0..2; 3 or -1
    // give nothing.
    if (value < Dark || value > Light)
        return std::nullopt;
    return Value(value);
}

ColorScheme colorScheme(Value theme)
{
    return theme == Light ? ColorScheme::Light : ColorScheme::Dark;
}
} // namespace SorvaneTheme

ThemeManager::ThemeManager(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_current(themeFromStored(this->store().stringValue(kStoreKey)))
{
}

ThemeManager &ThemeManager::shared()
{
    static ThemeManager *instance = new ThemeManager(nullptr);   // never released, like the app's other shared objects
    return *instance;
}

ThemeManager *ThemeManager::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take ownership of the returned singleton and could delete
    // it, while the process-wide instance must outlive every engine.
    ThemeManager *m = &shared();
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
}

SorvaneTheme::Value ThemeManager::themeFromStored(const std::optional<QString> &stored)
{
    // An unknown text such as "oled" also ends up as Dark.
    const auto theme = SorvaneTheme::fromRawValue(stored.value_or(QStringLiteral("Dark")));
    return theme.value_or(SorvaneTheme::Dark);
}

void ThemeManager::setCurrent(SorvaneTheme::Value theme)
{
    // A number outside the enum, e.g. 7, becomes Dark, and "Dark" is what gets stored.
    theme = SorvaneTheme::fromInt(theme).value_or(SorvaneTheme::Dark);   // a stray number from QML
    m_current = theme;
    store().setString(kStoreKey, SorvaneTheme::rawValue(theme));
    emit currentChanged();
}

QVariantList ThemeManager::allThemes() const
{
    QVariantList out;
    for (auto v : SorvaneTheme::allCases())
        out.append(int(v));
    return out;
}

QString ThemeManager::displayText(int theme) const
{
    const auto value = SorvaneTheme::fromInt(theme);
    return value ? SorvaneTheme::rawValue(*value) : QString();
}

SettingsStore &ThemeManager::store() const
{
    // Looked up on each call, so a manager built with a null store always uses the shared one.
    return m_store ? *m_store : SettingsStore::shared();
}

WindowColorScheme::WindowColorScheme(ThemeManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    connect(&manager, &ThemeManager::currentChanged, this, &WindowColorScheme::apply);
    // Applied once here so the palette matches the stored theme before any change is announced.
    apply();
}

void WindowColorScheme::apply()
{
    QGuiApplication::setPalette(paletteFor(m_manager.current()));
}

QPalette WindowColorScheme::paletteFor(SorvaneTheme::Value theme)
{
    const Palette::ThemeColors c = Palette::colorsFor(theme);
    const bool light = SorvaneTheme::colorScheme(theme) == SorvaneTheme::ColorScheme::Light;
    QPalette p;
    // The two-argument setColor sets a role in every colour group, so the Disabled overrides at
    // the end must come after these.
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.textPrimary);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.card);
    p.setColor(QPalette::Text, c.textPrimary);
    p.setColor(QPalette::PlaceholderText, c.textTertiary);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.textPrimary);
    p.setColor(QPalette::ToolTipBase, c.card);
    p.setColor(QPalette::ToolTipText, c.textPrimary);
    p.setColor(QPalette::BrightText, light ? QColor(Qt::black) : QColor(Qt::white));
    p.setColor(QPalette::Light, light ? QColor(Qt::white) : c.border.lighter(130));
    p.setColor(QPalette::Midlight, c.border);
    p.setColor(QPalette::Mid, c.border);
    p.setColor(QPalette::Dark, c.textSecondary);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, Palette::accent());
    p.setColor(QPalette::HighlightedText, c.background);
    p.setColor(QPalette::Link, Palette::accent());
    p.setColor(QPalette::LinkVisited, Palette::accent());
    p.setColor(QPalette::Disabled, QPalette::Text, c.textTertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.textTertiary);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.textTertiary);
    return p;
}

} // namespace sorvane
