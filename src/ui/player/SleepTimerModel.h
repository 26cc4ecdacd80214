#pragma once

#include "playback/PlayerController.h"
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The sleep-timer sheet's choices and actions. Each action gives a medium impact, tells the
// player, and asks the presenter to close the sheet (dismissRequested).
class SleepTimerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayer NOTIFY playerChanged)
    // [{label, minutes}] in display order.
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    // A timer runs: the header shows its time and "Cancel timer" is offered.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    struct Option {
        QString label;
        int minutes;
    };

    explicit SleepTimerModel(QObject *parent = nullptr);

    static const QList<Option> &fixedOptions();

    QObject *playerObject() const;
    void setPlayer(QObject *player);
    QVariantList options() const;
    bool running() const;

    Q_INVOKABLE void choose(int minutes);
    Q_INVOKABLE void cancel();

signals:
    void playerChanged();
    void dismissRequested();
    void runningChanged();

private:
    QPointer<PlayerController> m_player;
};

} // namespace sorvane
