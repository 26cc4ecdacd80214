#pragma once

#include <QObject>

class QQuickItem;
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Whether the listener is driving the app from the keyboard: a key press turns it on, a
// pointer press or touch turns it off. Focus rings show only while it is on, so focus that a
// sheet or screen moves by itself (to its first control) stays unmarked for pointer users.
// It also keeps lists and grids walkable: before a key that walks the focus chain reaches a
// window, the rows of every list and grid on show are put in the order they are seen.
class KeyboardUse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit KeyboardUse(QObject *parent = nullptr);

    bool active() const { return m_active; }

    // Whether an arrow may move the keyboard from `from` to `to`: both lie in one part of the
    // window that arrows keep to. Such a part is the nearest item round a control that says it
    // is one (`arrowRegion: true`: the tab bar, the mini player), else the screen's content.
    Q_INVOKABLE static bool sameArrowRegion(QQuickItem *from, QQuickItem *to);
    // The keyboard from `from` to the control after (or before) it in Tab order, when that lies
    // in the same region; else it stays.
    Q_INVOKABLE static void stepFocus(QQuickItem *from, bool forward);
    // Whether Ctrl, Alt, Shift or Meta is held with a key: such an arrow moves nothing and is
    // passed on.
    Q_INVOKABLE static bool modifierHeld(int modifiers);

    // Puts the rows of every list and grid shown under `item` in the order they are seen, top
    // to bottom, then leading to trailing: a list adds a row it makes again (scrolling back)
    // or moves after all the others, and Tab follows the order of the children, so it would
    // jump past that row.
    Q_INVOKABLE static void putViewsInReadingOrder(QQuickItem *item);

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setActive(bool active);
    bool m_active = false;
};

} // namespace sorvane
