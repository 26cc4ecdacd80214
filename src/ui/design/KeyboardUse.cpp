/*
 * Decides whether the app is driven by keyboard or by pointer, through one filter on the whole
 * application that the constructor installs. A key press or shortcut override turns `active` on,
 * and a mouse press or touch begin turns it off. The filter never consumes an event. Before a Tab,
 * Backtab or arrow press reaches a window, it reorders the rows of the views on show. Static
 * helpers keep arrow focus moves inside one region.
 */
#include "KeyboardUse.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace sorvane {

KeyboardUse::KeyboardUse(QObject *parent)
    : QObject(parent)
{
    // With no application yet, nothing is installed and `active` stays false.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool KeyboardUse::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only presses sent to the window itself; these reach this filter before the window hands
        // them to an item, so rows are reordered before focus moves.
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:      // buttons step through the chain with the arrows too
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
                putViewsInReadingOrder(window->contentItem());
                break;
            default:
                break;
            }
        }
        // Any key counts, not just navigation keys.
        setActive(true);
        break;
    case QEvent::ShortcutOverride:
        setActive(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setActive(false);
        break;
    default:
        break;
    }
    // Nothing is consumed; the event goes on as usual.
    return QObject::eventFilter(watched, event);
}

void KeyboardUse::putViewsInReadingOrder(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return;
    // Only item views; their rows are children of their contentItem.
    if (item->inherits("QQuickItemView")) {
        if (auto *content = item->property("contentItem").value<QQuickItem *>()) {
            const QList<QQuickItem *> children = content->childItems();
            QList<QQuickItem *> seen = children;
            // Top to bottom, then leading to trailing; what shares a place keeps its order.
            std::stable_sort(seen.begin(), seen.end(), [](const QQuickItem *a, const QQuickItem *b) {
                return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
            });
            // Stacking each row after the one before makes the child order match the sort; rows at
            // y 0, 100, 50 become 0, 50, 100.
            if (seen != children)
                for (qsizetype i = 1; i < seen.size(); ++i)
                    seen[i]->stackAfter(seen[i - 1]);
        }
    }
    // Recurses into every visible child, so views nested in views are reordered too.
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        putViewsInReadingOrder(child);
}

namespace {

QQuickItem *arrowRegionOf(QQuickItem *item)
{
    // Nearest marked item, counting the item itself; two items with no marked ancestor both give
    // null and share a region.
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p->property("arrowRegion").toBool())
            return p;
    return nullptr;
}

} // namespace

bool KeyboardUse::sameArrowRegion(QQuickItem *from, QQuickItem *to)
{
    return from && to && arrowRegionOf(from) == arrowRegionOf(to);
}

void KeyboardUse::stepFocus(QQuickItem *from, bool forward)
{
    QQuickItem *next = from ? from->nextItemInFocusChain(forward) : nullptr;
    // The chain loops, so a lone stop returns itself and nothing moves.
    if (next && next != from && sameArrowRegion(from, next))
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool KeyboardUse::modifierHeld(int modifiers)
{
    // Shift+Up gives true.
    return modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
}

void KeyboardUse::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}

} // namespace sorvane
