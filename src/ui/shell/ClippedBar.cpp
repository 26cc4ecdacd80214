/*
 * Paints a filled capsule at a rectangle set from QML, cut to the item's own rounded outline. Each
 * setter emits changed only on a real change, and that one signal schedules a repaint.
 */
#include "ClippedBar.h"

#include "SmoothShapes.h"

#include <QPainter>

namespace sorvane {

ClippedBar::ClippedBar(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &ClippedBar::changed, this, [this] { update(); });
}

void ClippedBar::paint(QPainter *painter)
{
    // An empty bar draws nothing at all.
    if (m_bar.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The clip follows the item's bounds, so a bar running past them takes the item's corner shape
    // at its ends.
    painter->setClipPath(continuousRoundedRect(boundingRect(), m_clipRadius));
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    // Using half the bar's height as the radius makes its ends fully round.
    painter->drawPath(continuousRoundedRect(m_bar, m_bar.height() / 2));
}

void ClippedBar::setBar(const QRectF &bar)
{
    if (bar == m_bar)
        return;
    m_bar = bar;
    emit changed();
}

void ClippedBar::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
}

void ClippedBar::setClipRadius(qreal radius)
{
    if (radius == m_clipRadius)
        return;
    m_clipRadius = radius;
    emit changed();
}

} // namespace sorvane
