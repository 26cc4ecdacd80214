#include "DashedOutline.h"

#include "SmoothShapes.h"

#include <QPainter>
#include <QPen>

namespace sorvane {

DashedOutline::DashedOutline(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DashedOutline::shapeChanged, this, [this] { update(); });
}

void DashedOutline::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit shapeChanged();
}

void DashedOutline::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit shapeChanged();
}

void DashedOutline::paint(QPainter *painter)
{
    const qreal line = 1;
    // Inside the bounds: the stroke's centre runs half a line in from the edge.
    const QRectF rect = boundingRect().adjusted(line / 2, line / 2, -line / 2, -line / 2);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPen pen(m_color, line);
    pen.setDashPattern({4, 4});   // in line widths: 4-point dashes and gaps
    pen.setCapStyle(Qt::FlatCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(continuousRoundedRect(rect, m_radius - line / 2));
}

} // namespace sorvane
