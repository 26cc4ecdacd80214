#pragma once

#include "model/Records.h"

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <numeric>

namespace sorvane {

// An ordered list of songs for QML (the player's queue and history). Every edit is reported
// as the rows it touches, never as a reset, so long lists stay cheap to change and views keep
// their scroll position.
class SongListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SongRole = Qt::UserRole + 1, IdRole, TitleRole, ArtistRole, AlbumRole, ArtworkRole, DurationRole };
    Q_ENUM(Role)

    explicit SongListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Song> &songs() const { return m_songs; }
    int count() const { return int(m_songs.size()); }
    bool isEmpty() const { return m_songs.isEmpty(); }
    bool containsId(const QString &id) const;
    Q_INVOKABLE sorvane::Song at(int row) const;

    // Replaces the whole list: the old rows are removed and the new ones inserted.
    void assign(QList<Song> songs);
    void clear();
    void append(const Song &song);
    void prepend(const Song &song);
    Song takeFirst();
    Song takeLast();
    // Reorders in place (a layout change: the same rows, another order).
    template <typename Rng> void shuffle(Rng &&rng);

    // Takes the songs at `sourceRows` out and puts them back, as one block in their present
    // order, in front of the song that stood at `destination` (the end when it equals count).
    // Rows outside the list are ignored.
    Q_INVOKABLE void move(const QList<int> &sourceRows, int destination);
    // Removes the songs at these rows; rows outside the list are ignored.
    Q_INVOKABLE void remove(const QList<int> &rows);

signals:
    void countChanged();

private:
    void moveOne(int from, int to);
    // order[newRow] = oldRow.
    void reorder(const QList<int> &order);

    QList<Song> m_songs;
};

template <typename Rng> void SongListModel::shuffle(Rng &&rng)
{
    if (m_songs.size() < 2)
        return;
    QList<int> order(m_songs.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    reorder(order);
}

} // namespace sorvane
