#pragma once

// Reading colours out of pictures: the contrast of two colours, and how a keyboard focus ring
// (a FocusRing item) shows in a grab of its window.
#include "QmlHarness.h"
#include "TestSupport.h"
#include "Theme.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sorvane::test {

// WCAG relative luminance and contrast ratio of two opaque colours.
inline double luminance(const QColor &c)
{
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A ring as drawn: on each side (at its middle, clear of the corners) the pixel in the middle of
// its stroke, and the contrast of that pixel with what lies just outside and just inside the
// stroke there. `drawn` counts the sides whose stroke shows the ring's colour: four for a ring
// drawn whole, fewer where something cut it off.
struct RingReading {
    int drawn = 0;
    double weakest = 1e9;   // the lowest contrast with the ring's surroundings on a drawn side
    QString sides;          // what was read, for a failure's message
};

inline RingReading readRing(const QImage &picture, const QQuickItem *ring)
{
    RingReading out;
    // Under QT_SCALE_FACTOR the grab has more pixels than points, whatever ratio it states.
    const qreal dpr = qreal(picture.width()) / ring->window()->width();
    const QRectF r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const qreal stroke = ring->property("border").value<QObject *>()->property("width").toReal();
    const QColor colour = ring->property("border").value<QObject *>()->property("color").value<QColor>();
    const auto at = [&](qreal x, qreal y) {
        const QPoint p(int(std::floor(x * dpr)), int(std::floor(y * dpr)));
        return QRect(QPoint(0, 0), picture.size()).contains(p) ? picture.pixelColor(p) : QColor();
    };
    const auto near = [](const QColor &a, const QColor &b) {
        return a.isValid() && std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40
               && std::abs(a.blue() - b.blue()) <= 40;
    };
    // Each side: where its edge is, and which way is inward.
    const struct {
        const char *name;
        QPointF edge;
        QPointF inward;
    } sides[] = {{"top", {r.center().x(), r.top()}, {0, 1}},
                 {"bottom", {r.center().x(), r.bottom()}, {0, -1}},
                 {"left", {r.left(), r.center().y()}, {1, 0}},
                 {"right", {r.right(), r.center().y()}, {-1, 0}}};
    for (const auto &side : sides) {
        const auto along = [&](qreal depth) {
            const QPointF p = side.edge + side.inward * depth;
            return at(p.x(), p.y());
        };
        const QColor ink = along(stroke / 2);
        const QColor outside = along(-2.5);
        const QColor inside = along(stroke + 1.5);
        out.sides += QStringLiteral("%1: %2 between %3 and %4; ").arg(QLatin1String(side.name), ink.name(),
                                                                      outside.name(), inside.name());
        if (!near(ink, colour) || !outside.isValid() || !inside.isValid())
            continue;
        ++out.drawn;
        out.weakest = std::min({out.weakest, contrast(ink, outside), contrast(ink, inside)});
    }
    return out;
}

// Whether the keyboard is on something the listener sees: a control shown and inside its window.
inline bool showsInWindow(const QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->window())
        return false;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.intersects(QRectF(0, 0, item->window()->width(), item->window()->height()));
}

// Whether the item lies whole inside its window: nothing of it cut by the window's edges.
inline bool wholeInWindow(const QQuickItem *item)
{
    if (!item || !item->window())
        return false;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, item->window()->width(), item->window()->height()).contains(box);
}

// The focus ring drawn for `item`: the first one in its visual tree (a control's own ring, or one
// in its background).
inline QQuickItem *focusRingOf(QQuickItem *item)
{
    if (!item)
        return nullptr;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == QLatin1String("focusRing"))
            return child;
        if (QQuickItem *found = focusRingOf(child))
            return found;
    }
    return nullptr;
}

// In each theme, the ring of the focused control shows, drawn whole, and stands out 3:1 or more
// from what is round it (once the theme's colours have settled). Each picture is kept as
// <artifacts>/<shot>-<theme>-x<scale>.png. The theme is Dark again after.
inline void expectRingShowsInEveryTheme(QQuickItem *ring, const QString &shot)
{
    ASSERT_TRUE(ring);
    QQuickWindow *window = ring->window();
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        SCOPED_TRACE(SorvaneTheme::rawValue(theme).toStdString());
        ThemeManager::shared().setCurrent(theme);
        QImage picture;
        RingReading read;
        const auto clear = [&] {
            picture = window->grabWindow();
            read = readRing(picture, ring);
            return read.drawn == 4 && read.weakest >= 3.0;
        };
        waitUntil(clear, 3000);
        picture.save(QmlHarness::artifactPath(QStringLiteral("%1-%2-x%3.png")
                                                  .arg(shot, SorvaneTheme::rawValue(theme), qEnvironmentVariable("QT_SCALE_FACTOR", "1"))));
        EXPECT_TRUE(ring->isVisible());
        EXPECT_EQ(read.drawn, 4) << read.sides.toStdString();
        EXPECT_GE(read.weakest, 3.0) << read.sides.toStdString();
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// `control` given the keyboard in a run of keys (Tab on, Shift+Tab back), as a listener at the
// keyboard gives it: its ring shows whole inside the window and stands out in every theme.
inline void expectWholeRingByKeys(QQuickItem *control, const QString &shot)
{
    ASSERT_TRUE(control && control->window());
    QQuickWindow *window = control->window();
    control->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(window->activeFocusItem(), control);
    QQuickItem *ring = focusRingOf(control);
    ASSERT_TRUE(ring && ring->isVisible());
    EXPECT_TRUE(wholeInWindow(ring)) << "the ring reaches past the window's edge";
    expectRingShowsInEveryTheme(ring, shot);
}

} // namespace sorvane::test
