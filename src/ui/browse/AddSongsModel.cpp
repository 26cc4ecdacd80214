/*
 * Searches songs for a typed query, lists the results and marks the ones already picked. setQuery
 * restarts a single-shot debounce timer whose timeout runs startSearch. A serial, advanced by each
 * new query and by retry, makes the answers of older searches be dropped. A query shorter than two
 * visible characters after trimming clears the list without searching.
 */
#include "AddSongsModel.h"

#include "services/ITunesAPI.h"

#include <QTextBoundaryFinder>

namespace sorvane {

namespace {

// Tabs and Unicode space separators count as outer blanks, but newlines do not, so trimmedQuery
// keeps them.
bool isOuterBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

AddSongsModel::AddSongsModel(QObject *parent) : QAbstractListModel(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &AddSongsModel::startSearch);
}

int AddSongsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant AddSongsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_results.size())
        return {};
    const Song &song = m_results.at(index.row());
    switch (role) {
    case SongRole: return QVariant::fromValue(song);
    case SongIdRole: return song.id;
    case Qt::DisplayRole:
    case TitleRole: return song.title;
    case ArtistRole: return song.artist;
    case ArtworkRole: return song.artworkUrlOrEmpty();
    case IsAddedRole: return m_addedIDs.contains(song.id);
    default: return {};
    }
}

QHash<int, QByteArray> AddSongsModel::roleNames() const
{
    return {{SongRole, "song"},         {SongIdRole, "songId"},      {TitleRole, "title"},
            {ArtistRole, "artist"},     {ArtworkRole, "artworkURL"}, {IsAddedRole, "isAdded"}};
}

QString AddSongsModel::trimmedQuery(const QString &query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && isOuterBlank(query.at(start)))
        ++start;
    while (end > start && isOuterBlank(query.at(end - 1)))
        --end;
    return query.mid(start, end - start);
}

int AddSongsModel::visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Counts grapheme clusters, so "é" written as e plus a combining accent counts as 1, and an
    // empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void AddSongsModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();

    // Whatever was waiting or running belongs to the old text.
    m_debounce.stop();
    // Advancing the serial makes the callback of any search still running return without touching
    // the results.
    ++m_serial;
    m_inFlight = false;
    setFailed(false);

    // A query such as "a " trims to "a", whose length is 1, so the list is emptied and no request
    // goes out.
    if (visibleLength(trimmedQuery(m_query)) < 2) {
        setResults({});
        return;
    }
    m_debounce.start();
}

void AddSongsModel::startSearch()
{
    const quint64 serial = m_serial;
    m_inFlight = true;
    ITunesAPI::searchSongsFetched(trimmedQuery(m_query), searchLimit, this,
                                  [this, serial](ITunesAPI::Fetched<QList<Song>> songs) {
                                      // An answer from before the latest setQuery or retry is
                                      // ignored, so a slow reply cannot replace newer results.
                                      if (serial != m_serial)
                                          return;
                                      m_inFlight = false;
                                      setFailed(songs.failed);
                                      setResults(std::move(songs.value));
                                  });
}

void AddSongsModel::retry()
{
    if (visibleLength(trimmedQuery(m_query)) < 2)
        return;
    m_debounce.stop();
    ++m_serial;
    setFailed(false);
    startSearch();
}

void AddSongsModel::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit searchFailedChanged();
}

void AddSongsModel::setResults(QList<Song> songs)
{
    if (songs.size() > searchLimit)
        songs.resize(searchLimit);
    // Empty replacing empty emits nothing.
    if (songs.isEmpty() && m_results.isEmpty())
        return;
    // A reset with the same size still refreshes every row, but countChanged goes out only when
    // the size differs.
    const bool countChanges = songs.size() != m_results.size();
    beginResetModel();
    m_results = std::move(songs);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void AddSongsModel::pick(int row)
{
    if (row < 0 || row >= m_results.size())
        return;
    const Song song = m_results.at(row);
    emit picked(song);
    // picked is emitted on every pick, even for a song already added; only the first pick marks
    // the song as added.
    if (m_addedIDs.contains(song.id))
        return;
    m_addedIDs.insert(song.id);
    // Every row that shares the picked id has its IsAddedRole refreshed, not just the row that was
    // picked.
    for (int r = 0; r < m_results.size(); ++r) {
        if (m_results.at(r).id == song.id)
            emit dataChanged(index(r), index(r), {IsAddedRole});
    }
}

} // namespace sorvane
