#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// A rounded rectangle (continuous corners) outlined with a 1-point dashed line inside its
// bounds: 4-point dashes, 4-point gaps. The add-songs tile.
class DashedOutline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
public:
    explicit DashedOutline(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

signals:
    void shapeChanged();

private:
    QColor m_color = Qt::gray;
    qreal m_radius = 12;
};

} // namespace sorvane
