#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

class SettingsStore;

// The colour themes, in the order the settings screen lists them. QML spells the cases
// with a capital (SorvaneTheme.Dark); the raw values are also the display texts.
namespace SorvaneTheme {
Q_NAMESPACE
QML_ELEMENT

// A fixed underlying type: QML may hand over any number, and only then is holding one defined.
enum Value : int { Dark, Oled, Light };
Q_ENUM_NS(Value)

enum class ColorScheme { Dark, Light };

// "Dark", "OLED", "Light".
QString rawValue(Value theme);
// Exact match, letter case included; anything else gives nothing.
std::optional<Value> fromRawValue(const QString &text);
QList<Value> allCases();
// The theme with that number; nothing for a number that is not a theme.
std::optional<Value> fromInt(int value);
ColorScheme colorScheme(Value theme);
} // namespace SorvaneTheme

// The one holder of the listener's theme. Every assignment (also of the current theme)
// stores the raw value under "sorvane.theme" and then announces the change.
class ThemeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(sorvane::SorvaneTheme::Value current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    Q_PROPERTY(bool isLight READ isLight NOTIFY currentChanged)
    Q_PROPERTY(QVariantList allThemes READ allThemes CONSTANT)

public:
    static constexpr auto kStoreKey = "sorvane.theme";

    // Reads the stored theme from `store` (the shared store when null); writes nothing.
    // Not default-constructible on purpose: QML must take the shared instance from create().
    explicit ThemeManager(SettingsStore *store, QObject *parent = nullptr);

    // Made on first use, kept for the life of the process.
    static ThemeManager &shared();
    static ThemeManager *create(QQmlEngine *, QJSEngine *);

    SorvaneTheme::Value current() const { return m_current; }
    void setCurrent(SorvaneTheme::Value theme);
    SorvaneTheme::ColorScheme colorScheme() const { return SorvaneTheme::colorScheme(m_current); }

    QString currentName() const { return SorvaneTheme::rawValue(m_current); }
    bool isLight() const { return colorScheme() == SorvaneTheme::ColorScheme::Light; }
    QVariantList allThemes() const;

    // The display text of a theme, for pickers.
    Q_INVOKABLE QString displayText(int theme) const;

    // The theme a stored value stands for: "OLED" and "Light" exactly, anything else Dark.
    static SorvaneTheme::Value themeFromStored(const std::optional<QString> &stored);

signals:
    void currentChanged();

private:
    SettingsStore &store() const;

    SettingsStore *m_store;
    SorvaneTheme::Value m_current;
};

// Qt 6.4 has no colour-scheme preference for a window: the application palette stands in.
// Keeps it light or dark with the accent as highlight, following the manager.
class WindowColorScheme : public QObject {
    Q_OBJECT
public:
    explicit WindowColorScheme(ThemeManager &manager, QObject *parent = nullptr);

    static QPalette paletteFor(SorvaneTheme::Value theme);

private:
    void apply();
    ThemeManager &m_manager;
};

} // namespace sorvane
