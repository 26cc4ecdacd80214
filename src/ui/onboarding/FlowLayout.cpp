/*
 * Computes the wrapping layout and applies it to a QML item. rows and sizeThatFits measure,
 * placements positions, and FlowLayout passes its children's implicit sizes through both with one
 * width and spacing. Child, size, width and spacing changes schedule a polish; updatePolish then
 * places and sizes the children and sets the implicit height.
 */
#include "FlowLayout.h"

#include <limits>

namespace sorvane {
namespace flow {

QList<Row> rows(std::optional<qreal> width, const QList<QSizeF> &sizes, qreal spacing)
{
    // Without a width the bound is infinite, so the break test below never holds and every item
    // shares one row.
    const qreal maxWidth = width.value_or(std::numeric_limits<qreal>::infinity());
    QList<Row> out;
    qreal x = 0, y = 0, rowHeight = 0;
    for (const QSizeF &size : sizes) {
        // Example, width 100, spacing 10, sizes 60x20, 50x30, 30x10: the second item would end at
        // 120, so row 0 closes with height 20 and row 1 starts at y 30. The third ends at 90 and
        // joins it, giving rows {0, 20} and {30, 30}. x already includes the spacing after the
        // previous item.
        if (x > 0 && x + size.width() > maxWidth) {
            out.append({QPointF(0, y), rowHeight});
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    // The open row is always appended, which is what lets sizeThatFits take constLast.
    out.append({QPointF(0, y), rowHeight});
    return out;
}

QSizeF sizeThatFits(std::optional<qreal> width, const QList<QSizeF> &sizes, qreal spacing)
{
    const Row last = rows(width, sizes, spacing).constLast();
    return {width.value_or(0), last.origin.y() + last.height};
}

QList<QPointF> placements(const QRectF &bounds, const QList<QSizeF> &sizes, qreal spacing)
{
    QList<QPointF> out;
    out.reserve(sizes.size());
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF &size : sizes) {
        if (x > bounds.left() && x + size.width() > bounds.left() + bounds.width()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        out.append({x, y});
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    return out;
}

} // namespace flow

FlowLayout::FlowLayout(QQuickItem *parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

QList<QQuickItem *> FlowLayout::laidOutChildren() const
{
    QList<QQuickItem *> out;
    for (QQuickItem *child : childItems())
        if (!child->inherits("QQuickRepeater"))
            out.append(child);
    return out;
}

void FlowLayout::watch(QQuickItem *child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only width changes affect wrapping, so a new height does not start another pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowLayout::componentComplete()
{
    QQuickItem::componentComplete();
    forceLayout();
}

void FlowLayout::forceLayout() { updatePolish(); }

void FlowLayout::updatePolish()
{
    const QList<QQuickItem *> children = laidOutChildren();
    QList<QSizeF> sizes;
    sizes.reserve(children.size());
    for (QQuickItem *child : children)
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    const QList<QPointF> at = flow::placements(QRectF(0, 0, width(), height()), sizes, m_spacing);
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setPosition(at[i]);
        children[i]->setSize(sizes[i]);
    }
    // Uses the same width and spacing as the placement, so the height reaches the bottom of the
    // last placed row.
    setImplicitHeight(flow::sizeThatFits(width(), sizes, m_spacing).height());
}

} // namespace sorvane
