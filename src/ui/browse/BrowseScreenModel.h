#pragma once

#include "model/Records.h"
#include "playback/PlayerController.h"
#include "state/AppState.h"
#include "state/RecordListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// What every browse screen's model shares: the state and the player it was handed (the shell
// passes the app's own), and the row actions of its track rows.
class BrowseScreenModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(sorvane::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(sorvane::PlayerController *player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit BrowseScreenModel(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    PlayerController *player() const { return m_player; }
    void setPlayer(PlayerController *player);

    // The track rows' menu items.
    Q_INVOKABLE void toggleLike(const sorvane::Song &song);
    Q_INVOKABLE void addToQueue(const sorvane::Song &song);
    Q_INVOKABLE bool isLiked(const sorvane::Song &song) const;

signals:
    void appStateChanged();
    void playerChanged();

protected:
    // Called after the state changed (also to none); the previous one's connections are gone.
    virtual void stateAttached() {}
    // Plays `songs[row]` with the whole list as the queue; rows outside the list do nothing.
    void playFrom(const QList<Song> &songs, int row);

    QPointer<AppState> m_state;
    QPointer<PlayerController> m_player;
};

} // namespace sorvane
