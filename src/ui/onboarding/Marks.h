#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

namespace marks {

// The path of an SVG path text (M L H V C S Q T Z, absolute and relative, with implicit
// repeats; arcs are not supported). Nothing when the text cannot be read whole.
std::optional<QPainterPath> parsePathData(QStringView data);

struct Entry {
    QColor color;
    QPainterPath outline; // on a 48 by 48 grid
};

// The four parts of the Google "G" in drawing order: blue, green, yellow, red. Built once.
const QList<Entry> &googleMark();
// The Apple logo on a 24 by 24 grid.
const QPainterPath &appleMark();

// The scale that fits a grid of side `grid` into the top-left square of the given size.
qreal scaleFor(const QSizeF &size, qreal grid);

} // namespace marks

// The drawn Google "G": fills the top-left square of side min(width, height).
class GoogleLogoView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GoogleLogoView(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

// The Apple logo in one colour, fitted like the G.
class AppleLogoView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit AppleLogoView(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void colorChanged();

private:
    QColor m_color = Qt::black;
};

} // namespace sorvane
