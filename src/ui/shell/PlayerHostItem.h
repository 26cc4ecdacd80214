#pragma once

#include "playback/HiddenPlayerHost.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

class PlayerController;

// The hidden player host as the main tab view places it: given the player, it shows the
// player's bridge.
class PlayerHostItem : public HiddenPlayerHost {
    Q_OBJECT
    QML_NAMED_ELEMENT(HiddenPlayerHost)
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayer NOTIFY playerChanged)
public:
    explicit PlayerHostItem(QQuickItem *parent = nullptr);

    QObject *playerObject() const;
    void setPlayer(QObject *player);

signals:
    void playerChanged();

private:
    QPointer<PlayerController> m_player;
};

} // namespace sorvane
