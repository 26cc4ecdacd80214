/*
 * Holds an ordered list of songs and exposes it to item views as rows with named roles. Every edit
 * wraps its change to m_songs in the matching begin/end notification and emits countChanged when
 * the row count changes. A move of several rows is turned into a full permutation and applied by
 * reorder as one layout change, which also remaps persistent indexes. A move of a single row goes
 * through moveOne as a plain row move. Removal is split into contiguous runs.
 */
#include "playback/SongListModel.h"

#include <algorithm>

namespace sorvane {

SongListModel::SongListModel(QObject *parent) : QAbstractListModel(parent) {}

int SongListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only at the root, so any valid parent has none.
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_songs.size())
        return {};
    const Song &song = m_songs.at(index.row());
    switch (role) {
    case SongRole: return QVariant::fromValue(song);
    case IdRole: return song.id;
    // DisplayRole falls through to TitleRole, so views without custom roles show the title.
    case Qt::DisplayRole:
    case TitleRole: return song.title;
    case ArtistRole: return song.artist;
    case AlbumRole: return song.album;
    case ArtworkRole: return song.artworkUrlOrEmpty();
    case DurationRole: return song.duration;
    default: return {};
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const
{
    return {{SongRole, "song"},   {IdRole, "songId"},        {TitleRole, "title"},      {ArtistRole, "artist"},
            {AlbumRole, "album"}, {ArtworkRole, "artworkURL"}, {DurationRole, "duration"}};
}

bool SongListModel::containsId(const QString &id) const
{
    return std::any_of(m_songs.cbegin(), m_songs.cend(), [&](const Song &s) { return s.id == id; });
}

Song SongListModel::at(int row) const
{
    // An out-of-range row yields a default Song instead of failing.
    return row >= 0 && row < m_songs.size() ? m_songs.at(row) : Song();
}

void SongListModel::assign(QList<Song> songs)
{
    // Clearing first reports the old rows as removed before the new ones are inserted; with empty
    // input the model simply ends empty.
    clear();
    if (songs.isEmpty())
        return;
    beginInsertRows({}, 0, int(songs.size()) - 1);
    m_songs = std::move(songs);
    endInsertRows();
    emit countChanged();
}

void SongListModel::clear()
{
    if (m_songs.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_songs.size()) - 1);
    m_songs.clear();
    endRemoveRows();
    emit countChanged();
}

void SongListModel::append(const Song &song)
{
    const int row = int(m_songs.size());
    beginInsertRows({}, row, row);
    m_songs.append(song);
    endInsertRows();
    emit countChanged();
}

void SongListModel::prepend(const Song &song)
{
    beginInsertRows({}, 0, 0);
    m_songs.prepend(song);
    endInsertRows();
    emit countChanged();
}

Song SongListModel::takeFirst()
{
    // On an empty list a default Song is returned and no signal is emitted.
    if (m_songs.isEmpty())
        return {};
    beginRemoveRows({}, 0, 0);
    Song song = m_songs.takeFirst();
    endRemoveRows();
    emit countChanged();
    return song;
}

Song SongListModel::takeLast()
{
    if (m_songs.isEmpty())
        return {};
    const int row = int(m_songs.size()) - 1;
    beginRemoveRows({}, row, row);
    Song song = m_songs.takeLast();
    endRemoveRows();
    emit countChanged();
    return song;
}

void SongListModel::reorder(const QList<int> &order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newRowOf inverts order: order {2,0,1} gives newRowOf {1,2,0}. This relies on order holding
    // every row exactly once.
    QList<int> newRowOf(order.size());
    QList<Song> reordered;
    reordered.reserve(order.size());
    for (int row = 0; row < order.size(); ++row) {
        newRowOf[order[row]] = row;
        reordered.append(m_songs.at(order[row]));
    }
    m_songs = std::move(reordered);
    // Persistent indexes still carry old row numbers; mapping each through newRowOf keeps
    // selections on the same song.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(this->index(newRowOf[index.row()]));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Moves one row so that it ends at index `to` of the resulting list.
void SongListModel::moveOne(int from, int to)
{
    if (from == to)
        return;
    // The model API names the row it goes in front of, counted before the move.
    const int before = to > from ? to + 1 : to;
    beginMoveRows({}, from, from, {}, before);
    m_songs.move(from, to);
    endMoveRows();
}

void SongListModel::move(const QList<int> &sourceRows, int destination)
{
    const int n = int(m_songs.size());
    if (destination < 0 || destination > n)
        return;
    QList<int> rows;
    for (int r : sourceRows)
        if (r >= 0 && r < n)
            rows.append(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;

    if (rows.size() == 1) {
        const int from = rows.first();
        // destination counts rows before the move, so a source above it shifts the target down by
        // one: from 1, destination 4 ends at index 3.
        moveOne(from, from < destination ? destination - 1 : destination);
        return;
    }
    // Several rows: one layout change for the whole edit. The moved rows keep their order and
    // land where the destination was, counted among the rows that stay.
    QList<int> order;
    order.reserve(n);
    // insertAt counts moved rows above destination, so destination - insertAt is the slot among
    // kept rows. Rows {1,3}, destination 4, n 5: kept 0,2,4, and the block goes before old row 4,
    // giving order {0,2,1,3,4}.
    const int insertAt = int(std::lower_bound(rows.cbegin(), rows.cend(), destination) - rows.cbegin());
    int kept = 0;
    for (int row = 0, r = 0; row < n; ++row) {
        if (r < rows.size() && rows[r] == row) {
            ++r;
            continue;
        }
        if (kept++ == destination - insertAt)
            order.append(rows);
        order.append(row);
    }
    // When destination equals the count, no kept row reaches the slot, so the block goes last.
    if (order.size() < n)
        order.append(rows);
    reorder(order);
}

void SongListModel::remove(const QList<int> &rows)
{
    const int n = int(m_songs.size());
    QList<int> valid;
    for (int r : rows)
        if (r >= 0 && r < n)
            valid.append(r);
    if (valid.isEmpty())
        return;
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    // Contiguous runs go in one step each, from the bottom so the rows above keep their index.
    int end = int(valid.size()) - 1;
    while (end >= 0) {
        int start = end;
        // start walks back over consecutive rows: valid {2,3,4,7} removes 7 first, then 2 to 4.
        while (start > 0 && valid[start - 1] == valid[start] - 1)
            --start;
        beginRemoveRows({}, valid[start], valid[end]);
        m_songs.remove(valid[start], valid[end] - valid[start] + 1);
        endRemoveRows();
        end = start - 1;
    }
    // A single countChanged is emitted after all runs are gone.
    emit countChanged();
}

} // namespace sorvane
