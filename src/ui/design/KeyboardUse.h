#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Whether the listener is driving the app from the keyboard: a key press turns it on, a
// pointer press or touch turns it off. Focus rings show only while it is on, so focus that a
// sheet or screen moves by itself (to its first control) stays unmarked for pointer users.
class KeyboardUse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit KeyboardUse(QObject *parent = nullptr);

    bool active() const { return m_active; }

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setActive(bool active);
    bool m_active = false;
};

} // namespace sorvane
