/*
 * Pure functions behind the browse screens: greeting and date text, generated home mixes, detail
 * subtitles, tint keys, search trimming and matching, fixed colour tables, radio station lists and
 * playback starters. The random choices in shuffled(), shuffle and startStation all go through one
 * replaceable source, so installing a function with setRandomSource makes them predictable. The
 * colour and genre tables are function-local statics, built once on first use and returned by
 * reference. songsFrom turns whatever QML passes into a plain song list before the playback
 * functions see it.
 */
#include "BrowseRules.h"

#include "playback/PlayerController.h"
#include "playback/SongListModel.h"
#include "state/AppState.h"
#include "state/RecordListModel.h"

#include <QJSValue>
#include <algorithm>
#include <QLocale>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>

namespace sorvane::BrowseRules {

// Each range is closed at both ends, so 11 is morning and 12 afternoon; hours 23 and 0–4, and any
// value outside 0–23, fall through to the last line.
QString greeting(int hour)
{
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("Good morning");
    if (hour >= 12 && hour <= 17)
        return QStringLiteral("Good afternoon");
    if (hour >= 18 && hour <= 22)
        return QStringLiteral("Good evening");
    return QStringLiteral("Still up?");
}

QString dateLine(const QDate &date, const QLocale &locale)
{
    // Day and month names come from the locale, so the same date reads differently per language;
    // the middle dot is literal text in the pattern.
    return locale.toString(date, QStringLiteral("dddd · MMMM d"));
}

QString avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("•");
    // A grapheme boundary keeps a base letter with its combining marks, or a surrogate pair,
    // together, so the letter is never half a character; if no positive boundary comes back, one
    // code unit is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QString becauseSeed(const QStringList &genres)
{
    return genres.isEmpty() ? QStringLiteral("Jazz") : genres.first();
}

QString fallbackTerm(const QStringList &genres)
{
    return genres.size() >= 2 ? genres.at(1) : QStringLiteral("indie");
}

QList<Mix> homeMixes(const QStringList &genres, const QList<Song> &recentlyPlayed)
{
    QList<Mix> out;
    // Numerals run 01, 02, … in the order mixes are appended, so a mix's number depends on how
    // many came before it.
    int counter = 1;
    const auto numeral = [&counter] { return QString::asprintf("%02d", counter++); };

    if (!genres.isEmpty()) {
        const QString &first = genres.first();
        out.append(Mix{QStringLiteral("Daily mix"), QStringLiteral("Fresh ") + first.toLower() + QStringLiteral(" picks"),
                       first + QStringLiteral(" essentials"), numeral()});
    }

    // At most two distinct artists, taken newest first; repeats of an artist are skipped without
    // using up a slot, and names compare case-sensitively.
    QStringList seen;
    for (const Song &song : recentlyPlayed) {
        if (seen.size() >= 2)
            break;
        if (seen.contains(song.artist, Qt::CaseSensitive))
            continue;
        seen.append(song.artist);
        out.append(Mix{QStringLiteral("More like ") + song.artist, QStringLiteral("Because you played them"), song.artist,
                       numeral()});
    }

    // Starts at the second genre because the first already made the daily mix, and stops once four
    // mixes exist. Example: genres Jazz, Soul, Pop and recent artists A, A, B give Daily mix 01,
    // More like A 02, More like B 03, Soul mix 04; Pop is left out.
    for (qsizetype i = 1; i < genres.size() && out.size() < 4; ++i) {
        const QString &genre = genres.at(i);
        out.append(Mix{genre + QStringLiteral(" mix"), QStringLiteral("Tuned to your taste"), QStringLiteral("best ") + genre,
                       numeral()});
    }

    // Only reached with no genres and no recent plays; the numerals are written out because the
    // counter was never used.
    if (out.isEmpty()) {
        out.append(Mix{QStringLiteral("Daily mix"), QStringLiteral("Updated today"), QStringLiteral("top hits"), QStringLiteral("01")});
        out.append(Mix{QStringLiteral("Deep focus"), QStringLiteral("Instrumental calm"), QStringLiteral("ambient focus"),
                       QStringLiteral("02")});
    }
    if (out.size() > 4)
        out.resize(4);
    return out;
}

QString albumSummary(const QList<Song> &tracks)
{
    if (tracks.isEmpty())
        return {};
    // Durations are summed as seconds and the minutes truncated, so 119 seconds in total reads as
    // 1 min.
    qint64 seconds = 0;
    for (const Song &song : tracks)
        seconds += song.duration;
    // The word stays plural for one track.
    return QString::number(tracks.size()) + QStringLiteral(" songs · ") + QString::number(seconds / 60) + QStringLiteral(" min");
}

QString albumSubtitle(const AlbumItem &album)
{
    QString out = QStringLiteral("Album · ") + album.artist;
    if (!album.year.isEmpty())
        out += QStringLiteral(" · ") + album.year;
    return out;
}

QString mixSubtitle(const Mix &mix, qsizetype trackCount)
{
    // Zero tracks means the load has not delivered yet or found nothing, so the mix's own line
    // stays until there is a count to show.
    if (trackCount == 0)
        return mix.subtitle;
    return QStringLiteral("Playlist · ") + QString::number(trackCount) + QStringLiteral(" songs");
}

QString artistGenreLine(const ArtistItem &artist)
{
    return artist.genre.isEmpty() ? QStringLiteral("Artist") : artist.genre;
}

QString albumKey(qint64 albumId) { return QStringLiteral("album-") + QString::number(albumId); }
QString artistKey(qint64 artistId) { return QStringLiteral("artist-") + QString::number(artistId); }
// Keyed by title alone, so two mixes with the same title share a tint.
QString mixKey(const Mix &mix) { return QStringLiteral("mix-") + mix.title; }
QString playlistKey(const QUuid &playlistId)
{
    // Upper case without braces, the same form PlaylistDetailModel exposes as its playlist id.
    return QStringLiteral("playlist-") + playlistId.toString(QUuid::WithoutBraces).toUpper();
}

Playlist lookUpPlaylist(const QList<Playlist> &playlists, const QUuid &id)
{
    for (const Playlist &playlist : playlists) {
        if (playlist.id == id)
            return playlist;
    }
    // Keyed by the id asked for, so its tint stays put; never stored.
    Playlist placeholder;
    placeholder.id = id;
    placeholder.name = QStringLiteral("Playlist");
    return placeholder;
}

namespace {
// Tab plus every Unicode space separator (Zs), which takes in no-break spaces; line feed and
// carriage return are not in Zs, so they are never trimmed.
bool isQueryBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }
} // namespace

QString trimmedQuery(const QString &query)
{
    qsizetype begin = 0, end = query.size();
    // Example: a tab, two spaces, "rock", a space and a line break lose the three leading blanks,
    // but the trailing scan stops at the line break, leaving "rock", a space and the line break.
    // An all-blank query ends with begin meeting end and yields an empty string.
    while (begin < end && isQueryBlank(query.at(begin)))
        ++begin;
    while (end > begin && isQueryBlank(query.at(end - 1)))
        --end;
    return query.mid(begin, end - begin);
}

QList<Playlist> matchingPlaylists(const QList<Playlist> &playlists, const QString &term)
{
    // Both sides are lower-cased by the default locale's rules; an empty term is contained in
    // every name, so it returns every playlist.
    const QLocale locale;
    const QString needle = locale.toLower(term);
    QList<Playlist> out;
    for (const Playlist &playlist : playlists) {
        if (locale.toLower(playlist.name).contains(needle))
            out.append(playlist);
    }
    return out;
}

namespace {
// Splits a 0xRRGGBB value into its red, green and blue bytes; alpha stays fully opaque.
QColor rgb(quint32 value) { return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff); }
} // namespace

const QList<BrowseGenre> &browseGenres()
{
    // Built once on first call; every caller gets a reference to this same list.
    static const QList<BrowseGenre> genres = {
        {QStringLiteral("Jazz"), rgb(0x4A2016), rgb(0xFF5A36)},
        {QStringLiteral("Electronic"), rgb(0x2E2A4A), rgb(0x8B7CFF)},
        {QStringLiteral("Indie"), rgb(0x23303B), rgb(0x7FA3BC)},
        {QStringLiteral("Classical"), rgb(0x33261F), rgb(0xC99B7F)},
        {QStringLiteral("R&B"), rgb(0x1F3128), rgb(0x7FBF9A)},
        {QStringLiteral("Folk"), rgb(0x2E2436), rgb(0xA98FD0)},
        {QStringLiteral("Techno"), rgb(0x1F1F24), rgb(0xF5F4F2)},
        {QStringLiteral("Ambient"), rgb(0x16161A), rgb(0xA6A5AC)},
    };
    return genres;
}

const QList<StationColors> &radioStationPalette()
{
    static const QList<StationColors> palette = {
        {rgb(0x4A2016), rgb(0xFF5A36)}, {rgb(0x2E2A4A), rgb(0x8B7CFF)}, {rgb(0x23303B), rgb(0x7FA3BC)},
        {rgb(0x33261F), rgb(0xC99B7F)}, {rgb(0x1F3128), rgb(0x7FBF9A)}, {rgb(0x2E2436), rgb(0xA98FD0)},
    };
    return palette;
}

const QStringList &radioDefaultGenres()
{
    static const QStringList genres = {QStringLiteral("Jazz"), QStringLiteral("Electronic"), QStringLiteral("Indie"),
                                       QStringLiteral("Classical"), QStringLiteral("R&B"), QStringLiteral("Folk")};
    return genres;
}

QStringList radioStations(const QStringList &genres)
{
    // The chosen genres keep their order and any duplicates; each default is appended in its own
    // order when its exact text is absent, so lower-case "jazz" still lets "Jazz" in. Example:
    // Jazz, Soul gives Jazz, Soul, Electronic, Indie, Classical, R&B, Folk.
    QStringList out = genres;
    for (const QString &genre : radioDefaultGenres()) {
        if (!out.contains(genre, Qt::CaseSensitive))
            out.append(genre);
    }
    // Eight or fewer are left as they are; nine or more are cut to the first eight, so earlier
    // entries win over later ones.
    if (out.size() >= 9)
        out.resize(8);
    return out;
}

namespace {
RandomIndex &randomSource()
{
    // A function-local static so setRandomSource can replace it at any time; while it holds an
    // empty function, the system generator is used.
    static RandomIndex source;
    return source;
}
} // namespace

void setRandomSource(RandomIndex source) { randomSource() = std::move(source); }

qsizetype randomIndex(qsizetype size)
{
    // Sizes of 0 or 1, and negatives, give 0 without touching either source, so a one-item shuffle
    // consumes no random value.
    if (size <= 1)
        return 0;
    if (randomSource())
        return std::clamp<qsizetype>(randomSource()(size), 0, size - 1);
    // bounded() returns a value in [0, size), uniform over that range.
    return qsizetype(QRandomGenerator::system()->bounded(quint64(size)));
}

void playAll(PlayerController &player, const QList<Song> &songs)
{
    if (songs.isEmpty())
        return;
    player.play(songs.first(), songs, true);
}

void shuffle(PlayerController &player, const QList<Song> &songs)
{
    // Shuffle flips even when the list is empty, so the button always toggles the mode.
    player.toggleShuffle();
    if (songs.isEmpty())
        return;
    player.play(shuffled(songs).first(), songs, true);
}

void startStation(PlayerController &player, const QList<Song> &songs)
{
    // Two independent shuffles: one picks the first song, the other orders the queue, so the
    // starting song sits at a random place in that queue.
    const QList<Song> pick = shuffled(songs);
    if (pick.isEmpty())
        return;
    player.play(pick.first(), shuffled(songs), true);
}

void toggleLikeAction(AppState &state, const Song &song) { state.toggleLike(song); }

QList<Song> songsFrom(const QVariant &value)
{
    // An exact QList<Song> is returned as it is, before any other check.
    if (value.metaType() == QMetaType::fromType<QList<Song>>())
        return value.value<QList<Song>>();
    // Objects are recognised only as a song record list or a SongListModel; any other object,
    // including a null one, gives no songs.
    if (value.metaType().flags() & QMetaType::PointerToQObject) {
        QObject *object = value.value<QObject *>();
        if (auto *records = dynamic_cast<RecordList<Song> *>(object))
            return records->items();
        if (auto *queue = qobject_cast<SongListModel *>(object))
            return queue->songs();
        return {};
    }
    QVariantList list;
    // A JavaScript array arrives wrapped as QJSValue and is unwrapped to a variant list; other
    // sequences convert directly.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        list = value.value<QJSValue>().toVariant().toList();
    else if (value.canConvert<QVariantList>())
        list = value.toList();
    QList<Song> out;
    // Elements that are not Song values are skipped, so a mixed array yields only its songs, in
    // their order; a value that converts to no list gives an empty result.
    for (const QVariant &element : std::as_const(list)) {
        if (element.metaType() == QMetaType::fromType<Song>())
            out.append(element.value<Song>());
    }
    return out;
}

} // namespace sorvane::BrowseRules
