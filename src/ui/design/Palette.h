#pragma once

#include "Theme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The app's colours. The seven theme colours are looked up from the manager's current
// theme on every read; the four fixed colours never change. QML knows it as SorvanePalette:
// QtQuick already has a type named Palette, and Qt 6.4 resolves that clash differently in
// compiled and interpreted bindings.
class Palette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SorvanePalette)
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor border READ border NOTIFY themeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor card READ card NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT)
    Q_PROPERTY(QColor violet READ violet CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor textOnDark READ textOnDark CONSTANT)
    Q_PROPERTY(QColor focus READ focus NOTIFY themeChanged)

public:
    struct ThemeColors {
        QColor background, surface, textTertiary, textPrimary, border, textSecondary, card;
    };
    static ThemeColors colorsFor(SorvaneTheme::Value theme);

    static QColor accent() { return QColor(255, 90, 54); }
    static QColor accentDeep() { return QColor(74, 32, 22); }
    static QColor violet() { return QColor(139, 124, 255); }
    static QColor success() { return QColor(74, 222, 128); }
    // Text on surfaces that stay dark in every theme (genre and station tiles): the dark
    // theme's primary text, whatever theme is current.
    static QColor textOnDark() { return colorsFor(SorvaneTheme::Dark).textPrimary; }

    explicit Palette(ThemeManager &manager, QObject *parent = nullptr);
    static Palette *create(QQmlEngine *, QJSEngine *);

    QColor background() const { return now().background; }
    QColor surface() const { return now().surface; }
    QColor textTertiary() const { return now().textTertiary; }
    QColor textPrimary() const { return now().textPrimary; }
    QColor border() const { return now().border; }
    QColor textSecondary() const { return now().textSecondary; }
    QColor card() const { return now().card; }
    // The keyboard focus ring: the accent where it stands out 3:1 from the theme's background,
    // surface and card, a deeper shade of it on the light theme, where the accent does not.
    static QColor focusFor(SorvaneTheme::Value theme);
    QColor focus() const { return focusFor(m_manager.current()); }

signals:
    void themeChanged();

private:
    ThemeColors now() const { return colorsFor(m_manager.current()); }
    ThemeManager &m_manager;
};

} // namespace sorvane
