#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// A capsule drawn inside this item and cut to the item's own continuous rounded shape: the
// mini player's progress bar, whose right end runs past the row at high progress and whose
// ends meet the row's rounded bottom corners.
class ClippedBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF bar READ bar WRITE setBar NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal clipRadius READ clipRadius WRITE setClipRadius NOTIFY changed)
public:
    explicit ClippedBar(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QRectF bar() const { return m_bar; }
    void setBar(const QRectF &bar);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal clipRadius() const { return m_clipRadius; }
    void setClipRadius(qreal radius);

signals:
    void changed();

private:
    QRectF m_bar;
    QColor m_color = Qt::white;
    qreal m_clipRadius = 0;
};

} // namespace sorvane
