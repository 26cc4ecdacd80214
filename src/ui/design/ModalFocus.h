#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The keyboard rule of whatever opens over the app: a sheet, a dialog, a menu. While `active`:
// Tab and Shift+Tab walk the target's own controls in a loop and never reach what lies beneath
// (the newest active one holds the keyboard); while also `covering`, everything painted beneath
// the target is hidden, so nothing the listener cannot see is a Tab stop or a showing node. When
// no longer active, the keyboard goes back to the control that had it when it became active
// (`returnTo` instead, when set), or, when that control is gone or hidden, to the first control
// still shown round where it was. `name` becomes the target's accessible name.
class ModalFocus : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QQuickItem *returnTo READ returnTo WRITE setReturnTo NOTIFY returnToChanged)
    Q_PROPERTY(bool covering READ covering WRITE setCovering NOTIFY coveringChanged)
    // All of what opens, backdrop included, when more than the target: what is painted beneath
    // it is what it covers.
    Q_PROPERTY(QQuickItem *frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QQuickItem *openedFrom READ openedFrom NOTIFY openedFromChanged)

public:
    explicit ModalFocus(QQuickItem *parent = nullptr);
    ~ModalFocus() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    QQuickItem *returnTo() const { return m_returnTo; }
    void setReturnTo(QQuickItem *item);
    bool covering() const { return m_covering; }
    void setCovering(bool covering);
    QQuickItem *frame() const { return m_frame ? m_frame.data() : m_target.data(); }
    void setFrame(QQuickItem *frame);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QQuickItem *openedFrom() const { return m_opener; }

    // The target's Tab stops in order.
    Q_INVOKABLE QList<QQuickItem *> controls() const;
    // Moves the keyboard to the next (or previous) of the target's controls, round the ends.
    Q_INVOKABLE void step(bool forward);
    // Puts the keyboard on the target's first control unless one of its controls has it.
    Q_INVOKABLE void focusFirstControl();

    // The newest active one in the window, which Tab keys go to.
    static ModalFocus *topmost(QQuickWindow *window);

signals:
    void activeChanged();
    void targetChanged();
    void returnToChanged();
    void coveringChanged();
    void frameChanged();
    void nameChanged();
    void openedFromChanged();

private:
    QQuickWindow *targetWindow() const;
    // Stops holding the keyboard: Tab keys go back to the window, what was covered shows, and
    // the keyboard returns.
    void release();
    void cover();
    void uncover();
    void giveBack();
    static QQuickItem *destinationIn(QQuickWindow *window, QQuickItem *returnTo, QQuickItem *opener,
                                     const QList<QPointer<QQuickItem>> &ancestors, const QQuickItem *closed, bool nearest);
    void applyName();

    bool m_active = false;
    bool m_covering = false;
    QString m_name;
    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;   // where it was active, kept for closing once unparented
    QPointer<QQuickItem> m_returnTo;
    QPointer<QQuickItem> m_frame;
    QPointer<QQuickItem> m_opener;
    QList<QPointer<QQuickItem>> m_openerAncestors;   // nearest first
    QList<QPointer<QQuickItem>> m_hidden;
};

} // namespace sorvane
