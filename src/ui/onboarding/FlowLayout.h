#pragma once

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// A wrapping row layout: items keep their implicit size and go left to right, and an item
// whose right edge would pass the available width starts the next row. The first item of a
// row always stays in it, however wide. Items of a row share its top edge.
namespace flow {

struct Row {
    QPointF origin; // x is always 0
    qreal height = 0;
    bool operator==(const Row &) const = default;
};

// The rows for a width (none: unbounded, so everything fits one row). Always at least one
// row, of height 0 when there are no items.
QList<Row> rows(std::optional<qreal> width, const QList<QSizeF> &sizes, qreal spacing);
// The proposed width (0 without one) and the height down to the end of the last row.
QSizeF sizeThatFits(std::optional<qreal> width, const QList<QSizeF> &sizes, qreal spacing);
// The top-left corner of each item inside `bounds`.
QList<QPointF> placements(const QRectF &bounds, const QList<QSizeF> &sizes, qreal spacing);

} // namespace flow

// The QML container for the walk above: its children (Repeaters excepted) are placed at
// their implicit sizes within its width, and its implicit height follows.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

    // Lays the children out now rather than before the next frame.
    Q_INVOKABLE void forceLayout();

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    QList<QQuickItem *> laidOutChildren() const;
    void watch(QQuickItem *child);

    qreal m_spacing = 0;
};

} // namespace sorvane
