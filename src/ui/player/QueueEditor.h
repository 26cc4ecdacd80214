#pragma once

#include "playback/PlayerController.h"
#include "model/Records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// The queue sheet's edits of the player's queue. Rows are positions in the queue (the same song
// may stand in it twice). An edit names the queue revision it was made against: when the queue
// changed in between (the next song started, a song was added), the positions may point at
// other songs, so the edit is dropped rather than applied to the wrong rows.
class QueueEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    explicit QueueEditor(QObject *parent = nullptr);

    QObject *playerObject() const;
    void setPlayer(QObject *player);
    int revision() const { return m_revision; }

    // Moves the songs at `sourceRows` as one block in front of the song at `destination`
    // (the end when it equals the queue's length). False when dropped.
    Q_INVOKABLE bool move(const QList<int> &sourceRows, int destination, int revision);
    // Removes the songs at `rows`. False when dropped.
    Q_INVOKABLE bool remove(const QList<int> &rows, int revision);
    // Appends through the player, which ignores a song already queued.
    Q_INVOKABLE void add(const sorvane::Song &song);

    // Where a row dragged by `offset` (rows of equal height) is dropped, as the destination
    // move() takes: in front of the row that stood there before the move.
    Q_INVOKABLE static int dropDestination(int from, double offset, double rowHeight, int count);
    // The row index a dragged row shows at, for the other rows to make room.
    Q_INVOKABLE static int dropPosition(int from, double offset, double rowHeight, int count);

    // The distinct rows in ascending order, or none when any lies outside 0..count-1.
    static std::optional<QList<int>> checkedRows(const QList<int> &rows, int count);

signals:
    void playerChanged();
    void revisionChanged();

private:
    void bump();

    QPointer<PlayerController> m_player;
    int m_revision = 0;
};

} // namespace sorvane
