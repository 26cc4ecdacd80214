/*
 * A list model of catalogue songs for the search tab. search() bumps a serial and asks the
 * catalogue for up to m_limit songs, and the answer is applied only if its serial is still the
 * latest. setResults resets the whole model, and countChanged and isSearchingChanged fire only on
 * real changes.
 */
#include "SongSearchModel.h"

#include "services/ITunesAPI.h"

namespace sorvane {

SongSearchModel::SongSearchModel(QObject *parent) : QAbstractListModel(parent) {}

int SongSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SongSearchModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Song &song = m_songs.at(index.row());
    switch (role) {
    case SongRole: return QVariant::fromValue(song);
    case IdRole: return song.id;
    // The plain display role falls through to the title.
    case Qt::DisplayRole:
    case TitleRole: return song.title;
    case ArtistRole: return song.artist;
    case ArtworkRole: return song.artworkUrlOrEmpty();
    default: return {};
    }
}

QHash<int, QByteArray> SongSearchModel::roleNames() const
{
    return {{SongRole, "song"}, {IdRole, "songId"}, {TitleRole, "title"}, {ArtistRole, "artist"},
            {ArtworkRole, "artworkURL"}};
}

void SongSearchModel::search(const QString &term)
{
    // Bumped even for a blank term, so a search still in flight becomes stale and cannot refill
    // the cleared list.
    const quint64 serial = ++m_serial;
    if (term.trimmed().isEmpty()) {
        setResults({});
        setSearching(false);
        return;
    }
    setSearching(true);
    ITunesAPI::searchSongs(term.trimmed(), m_limit, this, [this, serial](QList<Song> songs) {
        // For example, "a" is serial 1 and "ab" is serial 2. If "a" answers last, 1 != 2, and its
        // answer is dropped.
        if (serial != m_serial)
            return;
        setResults(std::move(songs));
        setSearching(false);
    });
}

Song SongSearchModel::at(int row) const
{
    // An out-of-range row gives a default Song, not an error.
    return (row >= 0 && row < count()) ? m_songs.at(row) : Song();
}

void SongSearchModel::setResults(QList<Song> songs)
{
    const int before = count();
    beginResetModel();
    m_songs = std::move(songs);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void SongSearchModel::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    emit isSearchingChanged();
}

} // namespace sorvane
