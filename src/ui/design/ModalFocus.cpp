#include "ModalFocus.h"

#include "KeyboardUse.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <functional>

namespace sorvane {

namespace {

// Every active one, oldest first; the window's newest takes its Tab keys. One filter on the
// application sees a window's keys before any item does, so a focused control never moves the
// keyboard out by itself.
QList<QPointer<ModalFocus>> &actives()
{
    static QList<QPointer<ModalFocus>> list;
    return list;
}

class TabKeeper : public QObject {
public:
    static TabKeeper &instance()
    {
        static TabKeeper keeper;
        return keeper;
    }
    void watch(bool on)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || on == m_installed)
            return;
        m_installed = on;
        if (on)
            app->installEventFilter(this);
        else
            app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (!window)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const bool back = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (key->key() != Qt::Key_Tab && !back)
            return false;
        ModalFocus *top = ModalFocus::topmost(window);
        if (!top)
            return false;
        // This filter, installed when a sheet opens, runs before the one that would do it.
        KeyboardUse::putViewsInReadingOrder(window->contentItem());
        top->step(!back);
        return true;
    }

private:
    bool m_installed = false;
};

bool within(const QQuickItem *outer, const QQuickItem *inner)
{
    return outer && inner && (outer == inner || outer->isAncestorOf(inner));
}

// Focus is on nothing the listener can use: nowhere, the window itself, something hidden, what
// just closed, or a scope round the place it should go back to.
bool adrift(QQuickWindow *window, const QQuickItem *closed, const QQuickItem *destination)
{
    const QQuickItem *now = window->activeFocusItem();
    return !now || now == window->contentItem() || !now->isVisible() || within(closed, now)
           || (destination && now->isAncestorOf(destination));
}

// Hands `visit` the Tab stops inside `scope` in order, until it answers false. A bounded walk:
// the chain is a loop over the whole window.
void forEachTabStopIn(QQuickItem *scope, const std::function<bool(QQuickItem *)> &visit)
{
    if (!scope)
        return;
    QSet<QQuickItem *> seen;
    QQuickItem *item = scope;
    for (int i = 0; i < 4000; ++i) {
        item = item->nextItemInFocusChain(true);
        if (!item || item == scope || !scope->isAncestorOf(item) || seen.contains(item) || !visit(item))
            return;
        seen.insert(item);
    }
}

// The first Tab stop inside `scope`, leaving out what lies inside `skip`.
QQuickItem *firstControlIn(QQuickItem *scope, const QQuickItem *skip)
{
    QQuickItem *found = nullptr;
    forEachTabStopIn(scope, [&](QQuickItem *item) {
        if (!within(skip, item) && item->isVisible() && item->isEnabled())
            found = item;
        return !found;
    });
    return found;
}

} // namespace

ModalFocus::ModalFocus(QQuickItem *parent)
    : QQuickItem(parent)
{
    setVisible(false);
}

ModalFocus::~ModalFocus()
{
    // Made and dropped with what it serves (a sheet's content, a dialog in a loader): going
    // while active is closing.
    if (m_active) {
        m_active = false;
        release();
    }
}

QQuickWindow *ModalFocus::targetWindow() const
{
    if (m_target && m_target->window())
        return m_target->window();
    if (window())
        return window();
    return m_window;
}

ModalFocus *ModalFocus::topmost(QQuickWindow *window)
{
    const auto &list = actives();
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it && (*it)->m_target && (*it)->targetWindow() == window && (*it)->m_target->isVisible())
            return *it;
    return nullptr;
}

void ModalFocus::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active) {
        QQuickWindow *window = targetWindow();
        m_window = window;
        QQuickItem *now = window ? window->activeFocusItem() : nullptr;
        if (within(m_target, now))
            now = nullptr;   // it has the keyboard already: whatever opened it is not known
        m_opener = now;
        m_openerAncestors.clear();
        for (QQuickItem *up = now ? now->parentItem() : nullptr; up; up = up->parentItem())
            m_openerAncestors.append(up);
        actives().removeAll(nullptr);
        actives().append(this);
        TabKeeper::instance().watch(true);
        if (m_covering)
            cover();
        emit openedFromChanged();
    } else {
        release();
    }
    emit activeChanged();
}

void ModalFocus::release()
{
    actives().removeAll(this);
    actives().removeAll(nullptr);
    if (actives().isEmpty())
        TabKeeper::instance().watch(false);
    uncover();
    giveBack();
}

void ModalFocus::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    m_target = target;
    applyName();
    emit targetChanged();
}

void ModalFocus::setReturnTo(QQuickItem *item)
{
    if (m_returnTo == item)
        return;
    m_returnTo = item;
    emit returnToChanged();
}

void ModalFocus::setCovering(bool covering)
{
    if (m_covering == covering)
        return;
    m_covering = covering;
    if (covering && m_active)
        cover();
    else if (!covering)
        uncover();
    emit coveringChanged();
}

void ModalFocus::setFrame(QQuickItem *frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    emit frameChanged();
}

void ModalFocus::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    applyName();
    emit nameChanged();
}

void ModalFocus::applyName()
{
    if (!m_target || m_name.isEmpty())
        return;
    // The attached property as QML sets it, so the target's node carries the name.
    QQmlProperty(m_target, QStringLiteral("Accessible.name"), qmlContext(this)).write(m_name);
}

QList<QQuickItem *> ModalFocus::controls() const
{
    QList<QQuickItem *> out;
    forEachTabStopIn(m_target, [&](QQuickItem *item) {
        out.append(item);
        return true;
    });
    return out;
}

void ModalFocus::step(bool forward)
{
    QQuickWindow *window = targetWindow();
    if (!window)
        return;
    const QList<QQuickItem *> all = controls();
    if (all.isEmpty())
        return;
    const QQuickItem *now = window->activeFocusItem();
    qsizetype at = -1;
    for (qsizetype i = 0; i < all.size() && at < 0; ++i)
        if (within(all.at(i), now))
            at = i;
    const qsizetype n = all.size();
    const qsizetype next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    all.at(next)->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ModalFocus::focusFirstControl()
{
    QQuickWindow *window = targetWindow();
    if (!m_active || !window)
        return;
    const QList<QQuickItem *> all = controls();
    const QQuickItem *now = window->activeFocusItem();
    for (QQuickItem *control : all)
        if (within(control, now))
            return;
    if (!all.isEmpty())
        all.first()->forceActiveFocus(Qt::TabFocusReason);
}

void ModalFocus::cover()
{
    if (!frame())
        return;
    // Up from the frame, everything painted before it at each level. Other popups in the
    // window's popup layer keep their own rules (a dialog's dimmer sits there too).
    for (QQuickItem *child = frame(); child && child->parentItem(); child = child->parentItem()) {
        QQuickItem *parent = child->parentItem();
        if (parent->inherits("QQuickOverlay"))
            continue;
        const QList<QQuickItem *> siblings = parent->childItems();
        const qsizetype mine = siblings.indexOf(child);
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            QQuickItem *sibling = siblings.at(i);
            if (sibling == child || sibling == this || !sibling->isVisible())
                continue;
            const bool beneath = sibling->z() < child->z() || (sibling->z() == child->z() && i < mine);
            if (!beneath)
                continue;
            sibling->setVisible(false);
            m_hidden.append(sibling);
        }
    }
}

void ModalFocus::uncover()
{
    const auto hidden = std::exchange(m_hidden, {});
    for (const QPointer<QQuickItem> &item : hidden)
        if (item)
            item->setVisible(true);
}

QQuickItem *ModalFocus::destinationIn(QQuickWindow *window, QQuickItem *returnTo, QQuickItem *opener,
                                      const QList<QPointer<QQuickItem>> &ancestors, const QQuickItem *closed, bool nearest)
{
    const auto usable = [&](QQuickItem *item) {
        return item && item->window() == window && item->isVisible() && item->isEnabled() && !within(closed, item);
    };
    if (usable(returnTo))
        return returnTo;
    if (usable(opener))
        return opener;
    if (!nearest)
        return nullptr;
    // The opener went with what it did ("Create" made a new list), or is hidden now: the
    // first control still shown in the nearest part of the screen that remains.
    for (const QPointer<QQuickItem> &up : ancestors) {
        if (!up || up->window() != window || !up->isVisible())
            continue;
        if (QQuickItem *control = firstControlIn(up, closed))
            return control;
    }
    return nullptr;
}

void ModalFocus::giveBack()
{
    QPointer<QQuickWindow> window = targetWindow();
    QPointer<QQuickItem> closed = m_target;
    QPointer<QQuickItem> returnTo = m_returnTo;
    QPointer<QQuickItem> opener = m_opener;
    const QList<QPointer<QQuickItem>> ancestors = m_openerAncestors;
    m_opener = nullptr;
    m_openerAncestors.clear();
    emit openedFromChanged();
    if (!window)
        return;
    // At once when the opener is there to take it; the nearest control only once the turn
    // is over, when what the closing showed again (the opener itself, maybe) is shown, and a
    // popup has handed the keyboard to the window after saying it closed.
    const auto hand = [=](bool nearest) {
        if (!window)
            return;
        QQuickItem *to = destinationIn(window, returnTo, opener, ancestors, closed, nearest);
        if (to && adrift(window, closed, to))
            to->forceActiveFocus(Qt::TabFocusReason);
    };
    hand(false);
    QTimer::singleShot(0, window, [hand] { hand(true); });
}

} // namespace sorvane
