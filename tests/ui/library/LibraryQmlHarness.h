#pragma once

// The shared QML harness with what the library screens' tests add: text lookups and scrolling
// an item into view.
#include "QmlHarness.h"

#include <algorithm>

namespace sorvane::test {

class LibraryQmlHarness : public QmlHarness {
public:
    explicit LibraryQmlHarness(int width = 390, int height = 844) : QmlHarness(width, height) {}

    // Visible text items showing exactly `text`.
    QList<QQuickItem *> texts(const QString &text) const
    {
        return items([&](QQuickItem *i) {
            return i->isVisible() && i->property("text").toString() == text && i->inherits("QQuickText");
        });
    }

    // Scrolls the flickable that holds `item` so the item is in view.
    void reveal(QQuickItem *item)
    {
        for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto *content = p->property("contentItem").value<QQuickItem *>();
            const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal most = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp<qreal>(y - p->height() / 3, 0, most));
            return;
        }
    }
};

} // namespace sorvane::test
