/*
 * Implements the library's sort orders, name trimming, count text and seeding helpers as free
 * functions. Text sorts run std::stable_sort with TextOrder, a locale collator set to ignore case,
 * so texts that compare equal keep their stored order. Playlists are split so that liked-songs
 * ones always lead. The seeding helpers limit the genres used and keep the first record for each
 * id.
 */
#include "LibraryRules.h"

#include <QSet>

#include <algorithm>

namespace sorvane::LibraryRules {

QStringList sortOrders() { return {kRecentlyAdded, kAlphabetical, kCreator}; }

QStringList filters()
{
    return {QStringLiteral("Playlists"), QStringLiteral("Artists"), QStringLiteral("Albums"),
            QStringLiteral("Downloaded")};
}

// The collator uses the default locale. Case insensitivity is set once here, and every compare
// reuses it.
TextOrder::TextOrder() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }

bool TextOrder::operator()(const QString &a, const QString &b) const { return m_collator.compare(a, b) < 0; }

namespace {

// Takes the list by value and returns a sorted copy. A new TextOrder, and with it a new collator,
// is built on each call.
template <typename T, typename Field>
QList<T> stableSortedBy(QList<T> items, Field field)
{
    const TextOrder before;
    std::stable_sort(items.begin(), items.end(),
                     [&](const T &a, const T &b) { return before(field(a), field(b)); });
    return items;
}

} // namespace

// Stored [A, Liked, B, C] with "Recently added" gives [Liked, C, B, A], and with an unknown order
// gives [Liked, A, B, C]. "Creator" falls to the stored order as well.
QList<Playlist> sortedPlaylists(const QList<Playlist> &playlists, const QString &sort)
{
    QList<Playlist> liked;
    QList<Playlist> others;
    for (const Playlist &p : playlists)
        (p.isLikedSongs ? liked : others).append(p);
    if (sort == kAlphabetical)
        others = stableSortedBy(others, [](const Playlist &p) -> const QString & { return p.name; });
    else if (sort == kRecentlyAdded)
        std::reverse(others.begin(), others.end());
    return liked + others;
}

QList<ArtistItem> sortedArtists(const QList<ArtistItem> &artists, const QString &sort)
{
    if (sort == kAlphabetical)
        return stableSortedBy(artists, [](const ArtistItem &a) -> const QString & { return a.name; });
    return artists;
}

QList<AlbumItem> sortedAlbums(const QList<AlbumItem> &albums, const QString &sort)
{
    if (sort == kAlphabetical)
        return stableSortedBy(albums, [](const AlbumItem &a) -> const QString & { return a.title; });
    if (sort == kCreator)
        return stableSortedBy(albums, [](const AlbumItem &a) -> const QString & { return a.artist; });
    return albums;
}

// Blank means a tab or any Unicode space separator, such as a no-break space. Line breaks are not
// blank and stop the trim, so "\t My list \n" becomes "My list \n".
QString trimmedPlaylistName(const QString &typed)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0, end = typed.size();
    while (begin < end && blank(typed.at(begin)))
        ++begin;
    while (end > begin && blank(typed.at(end - 1)))
        --end;
    return typed.mid(begin, end - begin);
}

// arg() inserts the number with no plural handling, so a count of 1 also reads "songs".
QString songCountText(qsizetype count) { return QStringLiteral("%1 songs").arg(count); }

// ["rock", "pop", "soul"] gives ["rock", "pop"], and a single genre gives just that one. Only an
// empty list gets the two defaults.
QStringList seedGenres(const QStringList &selectedGenres)
{
    if (selectedGenres.isEmpty())
        return {QStringLiteral("indie"), QStringLiteral("jazz")};
    return selectedGenres.mid(0, kSeedGenreCount);
}

namespace {
// A QSet records the ids seen, so each record is kept only on its first appearance and the input
// order is preserved.
template <typename T>
QList<T> firstOfEachId(const QList<T> &records)
{
    QList<T> out;
    QSet<qint64> seen;
    for (const T &record : records)
        if (!seen.contains(record.id)) {
            seen.insert(record.id);
            out.append(record);
        }
    return out;
}
} // namespace

QList<AlbumItem> uniqueSeedAlbums(const QList<AlbumItem> &albums) { return firstOfEachId(albums); }
QList<ArtistItem> uniqueSeedArtists(const QList<ArtistItem> &artists) { return firstOfEachId(artists); }

} // namespace sorvane::LibraryRules
