/*
 * Validates queue edits made in QML and passes them to the player. Every change the queue model
 * reports bumps a revision counter, and move and remove are refused unless the caller passes the
 * current revision, so rows chosen before a change are not applied after it. Row lists are checked
 * against the live count, then sorted and deduplicated. The static drop helpers turn a drag offset
 * into a row index.
 */
#include "QueueEditor.h"

#include "playback/PlayerController.h"
#include "playback/SongListModel.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

QueueEditor::QueueEditor(QObject *parent) : QObject(parent) {}

QObject *QueueEditor::playerObject() const
{
    return m_player;
}

void QueueEditor::setPlayer(QObject *object)
{
    auto *player = qobject_cast<PlayerController *>(object);
    if (player == m_player)
        return;
    // Cuts the old queue's signals so its later changes no longer bump this editor's revision.
    if (m_player)
        disconnect(m_player->queue(), nullptr, this, nullptr);
    m_player = player;
    if (m_player) {
        SongListModel *queue = m_player->queue();
        connect(queue, &QAbstractItemModel::rowsInserted, this, &QueueEditor::bump);
        connect(queue, &QAbstractItemModel::rowsRemoved, this, &QueueEditor::bump);
        connect(queue, &QAbstractItemModel::rowsMoved, this, &QueueEditor::bump);
        connect(queue, &QAbstractItemModel::layoutChanged, this, &QueueEditor::bump);
        connect(queue, &QAbstractItemModel::modelReset, this, &QueueEditor::bump);
        // Even an edit that keeps the rows in place invalidates revisions taken earlier.
        connect(queue, &QAbstractItemModel::dataChanged, this, &QueueEditor::bump);
    }
    emit playerChanged();
    // Also bumped on a new player, so a revision taken against the previous player's queue is
    // refused.
    bump();
}

void QueueEditor::bump()
{
    ++m_revision;
    emit revisionChanged();
}

std::optional<QList<int>> QueueEditor::checkedRows(const QList<int> &rows, int count)
{
    QList<int> out = rows;
    // One out-of-range row rejects the whole list rather than being dropped alone.
    for (int r : out) {
        if (r < 0 || r >= count)
            return std::nullopt;
    }
    std::sort(out.begin(), out.end());
    // For example, {3, 1, 3} with count 4 becomes {1, 3}. An empty list passes here and is refused
    // by the callers.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int QueueEditor::dropPosition(int from, double offset, double rowHeight, int count)
{
    if (count <= 0 || from < 0 || from >= count)
        return from;
    // Rounds to the nearest whole row: from row 2, an offset of 70 with row height 50 gives 1.4,
    // so one step to row 3. A non-positive height or a non-finite offset moves nothing.
    const double steps = rowHeight > 0 && std::isfinite(offset) ? std::round(offset / rowHeight) : 0;
    // Clamped to the first and last row, so a drag past either end lands there.
    return int(std::clamp<double>(from + steps, 0, count - 1));
}

int QueueEditor::dropDestination(int from, double offset, double rowHeight, int count)
{
    const int position = dropPosition(from, offset, rowHeight, count);
    // Moving down needs one past the target, because move() counts the destination before the
    // dragged rows leave; for example, from row 1 to position 3 gives destination 4.
    return position > from ? position + 1 : position;
}

bool QueueEditor::move(const QList<int> &sourceRows, int destination, int revision)
{
    if (!m_player || revision != m_revision)
        return false;
    const int count = m_player->queue()->count();
    const auto rows = checkedRows(sourceRows, count);
    // A destination equal to count means the end of the queue.
    if (!rows || rows->isEmpty() || destination < 0 || destination > count)
        return false;
    m_player->moveQueue(*rows, destination);
    return true;
}

bool QueueEditor::remove(const QList<int> &rows, int revision)
{
    if (!m_player || revision != m_revision)
        return false;
    const auto checked = checkedRows(rows, m_player->queue()->count());
    if (!checked || checked->isEmpty())
        return false;
    m_player->removeFromQueue(*checked);
    return true;
}

void QueueEditor::add(const Song &song)
{
    // With no player or an invalid song, nothing happens and nothing is reported back.
    if (m_player && song.isValid())
        m_player->addToQueue(song);
}

} // namespace sorvane
