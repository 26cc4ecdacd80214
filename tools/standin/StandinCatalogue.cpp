/*
 * Serves a fixed, in-memory music catalogue of artists, albums, tracks and lyrics, answering in
 * the JSON shapes of several outside services: a search and id-lookup API, a top-albums chart
 * feed, an artist and release-group metadata search, a lyrics service and a video results page.
 * The constructor fills four lists, and every answer is built by scanning them linearly. Entries
 * refer to each other by numeric id, from track to album to artist, and most builders dereference
 * album() and artist() without a null check, so each track's albumId and each album's artistId
 * must name an entry that exists. Returned pointers point into the member lists, so they stay
 * valid only while those lists keep their entries. Artwork addresses are formed under a base URL
 * the caller passes in.
 */
#include "StandinCatalogue.h"

#include "StandinHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace sorvane::standin {
namespace {

// Used when a request has no usable "limit"; kMaxLimit caps any value it does give.
constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 200;

// Reads "limit" from the query. A missing, non-numeric, zero or negative value gives 50, and a
// larger value is cut to 200. For example, limit=500 gives 200 and limit=abc gives 50.
int limitOf(const QList<QPair<QString, QString>> &query)
{
    bool ok = false;
    const int limit = valueOf(query, QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit <= 0)
        return kDefaultLimit;
    return std::min(limit, kMaxLimit);
}

// Lower-cases the text and splits it on runs of whitespace, dropping empty pieces. So "  Blue
// Hour " becomes ["blue", "hour"], and a blank term becomes an empty list.
QStringList wordsOf(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.toLower().split(blanks, Qt::SkipEmptyParts);
}

// True when every word is a substring somewhere in the haystack, in any order. The words must
// already be lower-case, as wordsOf makes them, because only the haystack is lowered here.
bool containsAll(const QStringList &words, const QString &haystack)
{
    // Without this check, std::all_of would return true for an empty range, and a blank search
    // term would match the whole catalogue.
    if (words.isEmpty())
        return false;
    const QString lower = haystack.toLower();
    return std::all_of(words.begin(), words.end(), [&](const QString &w) { return lower.contains(w); });
}

// Stable: the entries whose name holds the whole term come first, as a relevance ranking would.
template <typename T, typename NameOf>
void rankByName(QList<T> &list, const QStringList &words, NameOf nameOf)
{
    // The words are joined again with single spaces, so "blue   hour" is matched as "blue hour".
    // stable_partition keeps the catalogue order inside each of the two groups.
    const QString whole = words.join(QChar(u' '));
    std::stable_partition(list.begin(), list.end(), [&](const T &e) { return nameOf(e).toLower().contains(whole); });
}

// Keeps the first ten characters of an ISO timestamp, so "2021-03-05T08:00:00Z" becomes
// "2021-03-05".
QString dateOnly(const QString &iso) { return iso.left(10); }

// A name-based version-5 UUID, so the same name always yields the same id from run to run.
QString uuidFor(const QString &name)
{
    static const QUuid space(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

// The words of synced lyrics without their time stamps and tags.
QString plainFromSynced(const QString &synced)
{
    // Matches one or more bracketed groups at the start of a line, so "[00:15.90][00:31.90]Rattle,
    // rattle" loses both stamps.
    static const QRegularExpression stamps(QStringLiteral("^(\\[[^\\]]*\\])+"));
    QStringList lines;
    for (const QString &line : synced.split(QChar(u'\n'))) {
        // A line that starts with "[" but not with "[" and a digit is a tag line, and it is
        // dropped whole. Lines with no brackets at all are kept.
        if (line.startsWith(QStringLiteral("[")) && !line.contains(QRegularExpression(QStringLiteral("^\\[\\d"))))
            continue; // [ar:...], [ti:...]
        QString text = line;
        text.remove(stamps);
        lines.append(text.trimmed());
    }
    // Each synced text ends in "\n", so the split leaves a trailing empty line. Only leading and
    // trailing blank lines are removed here, so a timed empty line inside the text, such as
    // "[00:31.20]", stays as a blank line between verses.
    while (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QChar(u'\n'));
}

} // namespace

StandinCatalogue::StandinCatalogue()
{
    // Artist ids are 91xxxxx, album ids 92xxxxx and track ids 93xxxxx. Because the ranges do not
    // overlap, lookup can try an id as a track, then an album, then an artist without ambiguity.
    // The boolean marks a group and becomes "Group" or the person type in the answers.
    m_artists = {
        {9100001, QStringLiteral("Orla Vennick"), QStringLiteral("Pop"), false},
        {9100002, QStringLiteral("The Kettle Moths"), QStringLiteral("Alternative"), true},
        {9100003, QStringLiteral("Juno Marrowfield"), QStringLiteral("Electronic"), false},
        {9100004, QStringLiteral("Saffron Dray Quartet"), QStringLiteral("Jazz"), true},
        // One for each other genre the app offers (its tiles, stations and first-run picks), named
        // as the catalogue names it, so a search for a genre's name finds songs.
        {9100005, QStringLiteral("Harbour Kites"), QStringLiteral("Indie Rock"), true},
        {9100006, QStringLiteral("Pell Quarry"), QStringLiteral("Hip-Hop/Rap"), false},
        {9100007, QStringLiteral("Wrenfield Chamber Players"), QStringLiteral("Classical"), true},
        {9100008, QStringLiteral("Delphine Arbour"), QStringLiteral("R&B/Soul"), false},
        {9100009, QStringLiteral("Bramble Road Singers"), QStringLiteral("Folk"), true},
        {9100010, QStringLiteral("Kessel Grid"), QStringLiteral("Techno"), false},
        {9100011, QStringLiteral("Stillwater Atlas"), QStringLiteral("Ambient"), false},
        {9100012, QStringLiteral("Grave Orchard"), QStringLiteral("Metal"), true},
        {9100013, QStringLiteral("Sol de Aldaya"), QStringLiteral("Latin"), true},
        {9100014, QStringLiteral("Dusty Merriwether"), QStringLiteral("Country"), false},
    };
    // After the id and artist id come the title shown by search, the ISO release date, the title
    // used for release groups, and the release type that release-group filters match. For example,
    // "Paper Crowns - Single" is listed as "Paper Crowns" of type Single.
    m_albums = {
        {9200001, 9100001, QStringLiteral("Glasshouse Weather"), QStringLiteral("2021-03-05T08:00:00Z"),
         QStringLiteral("Glasshouse Weather"), QStringLiteral("Album"), QColor(0x3a7bd5), QColor(0x00d2ff)},
        {9200002, 9100001, QStringLiteral("Small Lights (Deluxe Edition)"), QStringLiteral("2019-10-11T07:00:00Z"),
         QStringLiteral("Small Lights"), QStringLiteral("Album"), QColor(0xf7971e), QColor(0xffd200)},
        {9200003, 9100001, QStringLiteral("Paper Crowns - Single"), QStringLiteral("2022-06-17T07:00:00Z"),
         QStringLiteral("Paper Crowns"), QStringLiteral("Single"), QColor(0xee9ca7), QColor(0xffdde1)},
        {9200004, 9100002, QStringLiteral("Porchlight Static"), QStringLiteral("2018-04-20T07:00:00Z"),
         QStringLiteral("Porchlight Static"), QStringLiteral("Album"), QColor(0x232526), QColor(0x7a8b99)},
        {9200005, 9100003, QStringLiteral("Night Bus Cartography"), QStringLiteral("2022-11-04T08:00:00Z"),
         QStringLiteral("Night Bus Cartography"), QStringLiteral("Album"), QColor(0x41295a), QColor(0x2f0743)},
        {9200006, 9100004, QStringLiteral("Blue Hour Ledger"), QStringLiteral("2016-02-12T08:00:00Z"),
         QStringLiteral("Blue Hour Ledger"), QStringLiteral("Album"), QColor(0x0f2027), QColor(0x2c5364)},
        {9200007, 9100005, QStringLiteral("Low Tide Receivers"), QStringLiteral("2020-08-14T07:00:00Z"),
         QStringLiteral("Low Tide Receivers"), QStringLiteral("Album"), QColor(0x1d4350), QColor(0xa43931)},
        {9200008, 9100006, QStringLiteral("Concrete Almanac"), QStringLiteral("2021-05-21T07:00:00Z"),
         QStringLiteral("Concrete Almanac"), QStringLiteral("Album"), QColor(0x3e5151), QColor(0xdecba4)},
        {9200009, 9100007, QStringLiteral("Three Winter Nocturnes"), QStringLiteral("2017-11-03T08:00:00Z"),
         QStringLiteral("Three Winter Nocturnes"), QStringLiteral("Album"), QColor(0x2c3e50), QColor(0xbdc3c7)},
        {9200010, 9100008, QStringLiteral("Velvet Switchboard"), QStringLiteral("2023-02-10T08:00:00Z"),
         QStringLiteral("Velvet Switchboard"), QStringLiteral("Album"), QColor(0x603813), QColor(0xb29f94)},
        {9200011, 9100009, QStringLiteral("Lantern Hill Hymnal"), QStringLiteral("2015-09-25T07:00:00Z"),
         QStringLiteral("Lantern Hill Hymnal"), QStringLiteral("Album"), QColor(0x5a3f37), QColor(0x2c7744)},
        {9200012, 9100010, QStringLiteral("Warehouse Arithmetic"), QStringLiteral("2019-03-15T08:00:00Z"),
         QStringLiteral("Warehouse Arithmetic"), QStringLiteral("Album"), QColor(0x0b0b0b), QColor(0x0f9b0f)},
        {9200013, 9100011, QStringLiteral("Fog Over Quiet Water"), QStringLiteral("2020-01-17T08:00:00Z"),
         QStringLiteral("Fog Over Quiet Water"), QStringLiteral("Album"), QColor(0x757f9a), QColor(0xd7dde8)},
        {9200014, 9100012, QStringLiteral("Rust Cathedral"), QStringLiteral("2018-10-26T07:00:00Z"),
         QStringLiteral("Rust Cathedral"), QStringLiteral("Album"), QColor(0x200122), QColor(0x6f0000)},
        {9200015, 9100013, QStringLiteral("Mareas de Cobre"), QStringLiteral("2022-07-08T07:00:00Z"),
         QStringLiteral("Mareas de Cobre"), QStringLiteral("Album"), QColor(0xf12711), QColor(0xf5af19)},
        {9200016, 9100014, QStringLiteral("Dust Bowl Postcards"), QStringLiteral("2021-09-10T07:00:00Z"),
         QStringLiteral("Dust Bowl Postcards"), QStringLiteral("Album"), QColor(0x8e6e53), QColor(0xe2c290)},
    };
    // The fields are id, album id, track number, title and length in milliseconds. 9300014 sits
    // out of id order but is track 3 of its album, and tracksOf orders tracks by number, not by
    // id.
    m_tracks = {
        {9300001, 9200001, 1, QStringLiteral("Glasshouse Weather"), 203412},
        {9300002, 9200001, 2, QStringLiteral("Tin Roof Rain"), 187950},
        {9300003, 9200001, 3, QStringLiteral("Northbound Letters"), 241003},
        {9300004, 9200002, 1, QStringLiteral("Small Lights"), 198640},
        {9300005, 9200002, 2, QStringLiteral("Cardboard Moon"), 226318},
        {9300006, 9200003, 1, QStringLiteral("Paper Crowns"), 174500},
        {9300007, 9200004, 1, QStringLiteral("Porchlight Static"), 215999},
        {9300008, 9200004, 2, QStringLiteral("Bicycle Ghosts"), 232470},
        {9300014, 9200004, 3, QStringLiteral("Salt & Cinder"), 199870},
        {9300009, 9200005, 1, QStringLiteral("Night Bus Cartography"), 262080},
        {9300010, 9200005, 2, QStringLiteral("Sodium Lamps"), 245731},
        {9300011, 9200005, 3, QStringLiteral("Last Stop Lullaby"), 289104},
        {9300012, 9200006, 1, QStringLiteral("Blue Hour Ledger"), 318560},
        {9300013, 9200006, 2, QStringLiteral("Copper Kettle Waltz"), 276240},
        {9300015, 9200007, 1, QStringLiteral("Signal Flares"), 224310},
        {9300016, 9200007, 2, QStringLiteral("Coastguard Choir"), 201877},
        {9300017, 9200008, 1, QStringLiteral("Concrete Almanac"), 196420},
        {9300018, 9200008, 2, QStringLiteral("Fire Escape Sonnets"), 183050},
        {9300019, 9200009, 1, QStringLiteral("First Frost Nocturne"), 412600},
        {9300020, 9200009, 2, QStringLiteral("Late Trains Nocturne"), 365240},
        {9300021, 9200010, 1, QStringLiteral("Velvet Switchboard"), 214880},
        {9300022, 9200010, 2, QStringLiteral("Slow Dial Tone"), 238410},
        {9300023, 9200011, 1, QStringLiteral("Lantern Hill"), 192330},
        {9300024, 9200011, 2, QStringLiteral("Hawthorn Round"), 171560},
        {9300025, 9200012, 1, QStringLiteral("Warehouse Arithmetic"), 371250},
        {9300026, 9200012, 2, QStringLiteral("Strobe Theorem"), 402800},
        {9300027, 9200013, 1, QStringLiteral("Fog Over Quiet Water"), 498000},
        {9300028, 9200013, 2, QStringLiteral("Slow Glass"), 455120},
        {9300029, 9200014, 1, QStringLiteral("Rust Cathedral"), 287640},
        {9300030, 9200014, 2, QStringLiteral("Iron Hymn for Crows"), 301920},
        {9300031, 9200015, 1, QStringLiteral("Mareas de Cobre"), 226900},
        {9300032, 9200015, 2, QStringLiteral("Baile en la Azotea"), 208350},
        {9300033, 9200016, 1, QStringLiteral("Dust Bowl Postcards"), 201440},
        {9300034, 9200016, 2, QStringLiteral("Two-Lane Evensong"), 233760},
    };
    // The fields are track id, synced text, plain text and an instrumental flag. 9300005 has only
    // plain text, and 9300012 is instrumental with no text at all.
    m_lyrics = {
        {9300001, QStringLiteral("[ar:Orla Vennick]\n[ti:Glasshouse Weather]\n"
                                 "[00:02.10]Condensation on the window\n"
                                 "[00:05.80]Writing letters with a thumb\n"
                                 "[00:09.40]Every forecast says it's clearing\n"
                                 "[00:13.00]Every forecast says it's come\n"
                                 "[00:16.70]Glasshouse weather, hold me under\n"
                                 "[00:20.30]Warm and fragile, clear and thin\n"
                                 "[00:24.00]If the panes give out in thunder\n"
                                 "[00:27.60]Let the whole sky in\n"
                                 "[00:31.20]\n"
                                 "[00:34.50]Glasshouse weather, glasshouse weather\n"), {}},
        {9300002, QStringLiteral("[00:01.50]Tin roof rain on a Tuesday\n"
                                 "[00:05.00]Counting drops like counting sheep\n"
                                 "[00:08.60]You left the kettle singing\n"
                                 "[00:12.20]I left the promises to keep\n"
                                 "[00:15.90][00:31.90]Rattle, rattle, tin roof rain\n"
                                 "[00:19.40][00:35.40]Play that lullaby again\n"
                                 "[00:23.00]Gutters running like a river\n"
                                 "[00:26.80]Down to where the streetlights wait\n"), {}},
        {9300005, {}, QStringLiteral("Cut a moon from a cereal box\n"
                                     "Hung it up with a paper clip\n"
                                     "You said it looked like the real thing\n"
                                     "If you only squint a bit\n"
                                     "\n"
                                     "Cardboard moon, cardboard moon\n"
                                     "Shine a little for the living room")},
        {9300007, QStringLiteral("[00:03.00]Moths around the porchlight\n"
                                 "[00:06.50]Humming on a dying bulb\n"
                                 "[00:10.00]Radio between the stations\n"
                                 "[00:13.50]Every song we never told\n"
                                 "[00:17.00]Porchlight static\n"
                                 "[00:20.00]Porchlight static\n"
                                 "[00:23.50]Turn it up until it's gold\n"), {}},
        {9300009, QStringLiteral("[00:04.00]Mapping the city by the light it leaves\n"
                                 "[00:09.00]Route thirty-one through the sleeping streets\n"
                                 "[00:14.00]Every window is a town I'll never see\n"
                                 "[00:19.00]Night bus, draw the lines for me\n"
                                 "[00:24.00]\n"
                                 "[00:29.00]Draw the lines for me\n"), {}},
        {9300012, {}, {}, true},
    };
    // Fills in plain text only for entries that have synced text and no plain text of their own.
    // So plain-only and instrumental entries are left as written.
    for (Lyrics &l : m_lyrics)
        if (!l.synced.isEmpty() && l.plain.isEmpty())
            l.plain = plainFromSynced(l.synced);
}

// The same linear scan in each of the three finders: a pointer into the member list, or nullptr
// when no entry has that id.
const StandinCatalogue::Artist *StandinCatalogue::artist(qint64 id) const
{
    for (const Artist &a : m_artists)
        if (a.id == id)
            return &a;
    return nullptr;
}

const StandinCatalogue::Album *StandinCatalogue::album(qint64 id) const
{
    for (const Album &a : m_albums)
        if (a.id == id)
            return &a;
    return nullptr;
}

const StandinCatalogue::Track *StandinCatalogue::track(qint64 id) const
{
    for (const Track &t : m_tracks)
        if (t.id == id)
            return &t;
    return nullptr;
}

// Trims both arguments and compares the title and the artist name case-insensitively and exactly.
// The first match in m_tracks order is returned.
const StandinCatalogue::Track *StandinCatalogue::findTrack(const QString &title, const QString &artistName) const
{
    for (const Track &t : m_tracks) {
        const Artist *a = artist(album(t.albumId)->artistId);
        if (t.title.compare(title.trimmed(), Qt::CaseInsensitive) == 0
            && a->name.compare(artistName.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// Pads the track id to eight digits, so 9300001 becomes "SV-09300001". That is 11 characters, the
// same length as the hashed ids in resultsPageIds.
QString StandinCatalogue::videoId(qint64 trackId)
{
    return QStringLiteral("SV-") + QString::number(trackId).rightJustified(8, QChar(u'0'));
}

// Overwrites the length of every track. Song items, video durations and lyrics records all report
// the new length, and lyricsGet's two-second check then compares against it.
void StandinCatalogue::setSongLength(int milliseconds)
{
    for (Track &t : m_tracks)
        t.milliseconds = milliseconds;
}

// Maps each video id to its length in seconds as a double, so 203412 ms becomes 203.412.
QJsonObject StandinCatalogue::videoDurations() const
{
    QJsonObject out;
    for (const Track &t : m_tracks)
        out.insert(videoId(t.id), t.milliseconds / 1000.0);
    return out;
}

QString StandinCatalogue::artworkUrl(const QString &base, qint64 albumId, int size)
{
    return QStringLiteral("%1/art/%2/%3x%3bb.png").arg(base).arg(albumId).arg(size);
}

QList<const StandinCatalogue::Track *> StandinCatalogue::tracksOf(const Album &a) const
{
    QList<const Track *> out;
    for (const Track &t : m_tracks)
        if (t.albumId == a.id)
            out.append(&t);
    // Orders the album's tracks by track number, whatever their position in m_tracks.
    std::stable_sort(out.begin(), out.end(), [](const Track *x, const Track *y) { return x->number < y->number; });
    return out;
}

QList<const StandinCatalogue::Album *> StandinCatalogue::albumsOf(const Artist &a) const
{
    QList<const Album *> out;
    for (const Album &al : m_albums)
        if (al.artistId == a.id)
            out.append(&al);
    // Newest first, as the catalogue lists an artist's albums.
    std::stable_sort(out.begin(), out.end(), [](const Album *x, const Album *y) { return x->releaseDate > y->releaseDate; });
    return out;
}

// Newest album first, with each album's tracks in number order. lookup cuts this list to the
// limit.
QList<const StandinCatalogue::Track *> StandinCatalogue::songsOf(const Artist &a) const
{
    QList<const Track *> out;
    for (const Album *al : albumsOf(a))
        out += tracksOf(*al);
    return out;
}

QJsonObject StandinCatalogue::songItem(const QString &base, const Track &t) const
{
    // Unchecked dereferences: the track's album and that album's artist must exist. trackCount
    // scans every track once per item, and every song is reported as disc 1 of 1.
    const Album &al = *album(t.albumId);
    const Artist &ar = *artist(al.artistId);
    return {
        {"wrapperType", "track"},
        {"kind", "song"},
        {"artistId", ar.id},
        {"collectionId", al.id},
        {"trackId", t.id},
        {"artistName", ar.name},
        {"collectionName", al.title},
        {"trackName", t.title},
        {"artworkUrl100", artworkUrl(base, al.id, 100)},
        {"releaseDate", al.releaseDate},
        {"trackCount", tracksOf(al).size()},
        {"trackNumber", t.number},
        {"discCount", 1},
        {"discNumber", 1},
        {"trackTimeMillis", t.milliseconds},
        {"primaryGenreName", ar.genre},
        {"country", "USA"},
        {"currency", "USD"},
        {"isStreamable", true},
    };
}

// Returns an empty object for an unknown id. It reuses songItem, then swaps the 100-pixel artwork
// for the 600-pixel size, gives the id as a string, and truncates the duration to whole seconds
// (203412 ms gives 203).
QJsonObject StandinCatalogue::librarySong(const QString &base, qint64 trackId) const
{
    const Track *t = track(trackId);
    if (!t)
        return {};
    const QJsonObject item = songItem(base, *t);
    QString artwork = item.value("artworkUrl100").toString();
    artwork.replace(QLatin1String("100x100bb"), QLatin1String("600x600bb"));
    return {
        {"id", QString::number(item.value("trackId").toInteger())},
        {"title", item.value("trackName")},
        {"artist", item.value("artistName")},
        {"album", item.value("collectionName")},
        {"artworkURL", artwork},
        {"duration", item.value("trackTimeMillis").toInteger() / 1000},
        {"genre", item.value("primaryGenreName")},
        {"artistId", item.value("artistId")},
        {"collectionId", item.value("collectionId")},
    };
}

QJsonObject StandinCatalogue::albumItem(const QString &base, const Album &a) const
{
    const Artist &ar = *artist(a.artistId);
    return {
        {"wrapperType", "collection"},
        {"collectionType", "Album"},
        {"artistId", ar.id},
        {"collectionId", a.id},
        {"artistName", ar.name},
        {"collectionName", a.title},
        {"artworkUrl100", artworkUrl(base, a.id, 100)},
        {"trackCount", tracksOf(a).size()},
        {"releaseDate", a.releaseDate},
        {"primaryGenreName", ar.genre},
        {"country", "USA"},
        {"currency", "USD"},
    };
}

QJsonObject StandinCatalogue::artistItem(const Artist &a) const
{
    return {
        {"wrapperType", "artist"},
        {"artistType", a.isGroup ? "Group" : "Artist"},
        {"artistName", a.name},
        {"artistId", a.id},
        {"primaryGenreName", a.genre},
    };
}

// Exactly one branch runs, chosen by "media" and "entity". Unknown media or entity values give
// resultCount 0 with an empty list, and so does a blank term, because containsAll rejects it.
QJsonObject StandinCatalogue::search(const QString &base, const QList<QPair<QString, QString>> &query) const
{
    const QStringList words = wordsOf(valueOf(query, QStringLiteral("term")));
    const QString media = valueOf(query, QStringLiteral("media"));
    const QString entity = valueOf(query, QStringLiteral("entity"));
    const int limit = limitOf(query);
    QJsonArray results;
    // A missing "media" counts as music.
    const bool music = media.isEmpty() || media == QLatin1String("music") || media == QLatin1String("all");

    // Also taken when "entity" is missing, so a plain term search lists songs.
    if (music && (entity.isEmpty() || entity == QLatin1String("song") || entity == QLatin1String("musicTrack"))) {
        QList<const Track *> found;
        // The genre too: a search for "jazz" lists jazz songs, as genre tiles and stations expect.
        for (const Track &t : m_tracks) {
            const Album &al = *album(t.albumId);
            const Artist &ar = *artist(al.artistId);
            // The haystack joins title, artist, album and genre with spaces. "jazz" matches every
            // Saffron Dray Quartet track through its genre. Words may also span fields, as in
            // "vennick rain", which finds "Tin Roof Rain".
            if (containsAll(words, t.title + u' ' + ar.name + u' ' + al.title + u' ' + ar.genre))
                found.append(&t);
        }
        // Ranking happens before the cut, so a title holding the whole term survives the limit
        // ahead of artist-only or genre-only matches.
        rankByName(found, words, [](const Track *t) { return t->title; });
        for (const Track *t : found.mid(0, limit))
            results.append(songItem(base, *t));
    } else if (music && entity == QLatin1String("album")) {
        QList<const Album *> found;
        for (const Album &al : m_albums)
            if (containsAll(words, al.title + u' ' + artist(al.artistId)->name))
                found.append(&al);
        rankByName(found, words, [](const Album *a) { return a->title; });
        for (const Album *a : found.mid(0, limit))
            results.append(albumItem(base, *a));
    } else if (music && (entity == QLatin1String("musicArtist") || entity == QLatin1String("allArtist"))) {
        // Artist results keep catalogue order and are not ranked.
        QList<const Artist *> found;
        for (const Artist &a : m_artists)
            if (containsAll(words, a.name))
                found.append(&a);
        for (const Artist *a : found.mid(0, limit))
            results.append(artistItem(*a));
    }
    return {{"resultCount", results.size()}, {"results", results}};
}

// Returns nullopt, not an empty result, when "id" is missing or any comma-separated piece is not a
// positive integer. Both "9200001,abc" and "9200001," fail, because the trailing empty piece does
// not parse.
std::optional<QJsonObject> StandinCatalogue::lookup(const QString &base, const QList<QPair<QString, QString>> &query) const
{
    const QString idText = valueOf(query, QStringLiteral("id"));
    if (idText.isEmpty())
        return std::nullopt;
    QList<qint64> ids;
    for (const QString &piece : idText.split(QChar(u','))) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        ids.append(id);
    }
    const QString entity = valueOf(query, QStringLiteral("entity"));
    const int limit = limitOf(query);
    // Any other "entity" value, or none, gives just the looked-up items themselves.
    const bool songs = entity == QLatin1String("song") || entity == QLatin1String("musicTrack");
    const bool albums = entity == QLatin1String("album");

    QJsonArray results;
    // Ids are answered in request order. An id that matches nothing adds nothing, and the limit
    // applies separately to each id's extra songs or albums.
    for (qint64 id : ids) {
        if (const Track *t = track(id)) {
            results.append(songItem(base, *t));
        } else if (const Album *al = album(id)) {
            results.append(albumItem(base, *al));
            // Asking for songs with an album id adds the album's tracks after the album. Albums of
            // an album add nothing.
            if (songs)
                for (const Track *t : tracksOf(*al).mid(0, limit))
                    results.append(songItem(base, *t));
        } else if (const Artist *ar = artist(id)) {
            results.append(artistItem(*ar));
            if (songs)
                for (const Track *t : songsOf(*ar).mid(0, limit))
                    results.append(songItem(base, *t));
            if (albums)
                for (const Album *a : albumsOf(*ar).mid(0, limit))
                    results.append(albumItem(base, *a));
        }
    }
    return QJsonObject{{"resultCount", results.size()}, {"results", results}};
}

// Every id here must name an album in m_albums, since chart dereferences them without a check.
QList<qint64> StandinCatalogue::chartAlbumIds()
{
    // A fixed play ranking, so the shelf has a stable order.
    return {9200005, 9200001, 9200004, 9200003, 9200006, 9200002};
}

// Takes at most `count` albums from the fixed ranking, so the chart never holds more than six. A
// count of zero or less gives an empty list.
QJsonObject StandinCatalogue::chart(const QString &base, const QString &country, int count) const
{
    QJsonArray results;
    for (qint64 id : chartAlbumIds()) {
        if (results.size() >= count)
            break;
        const Album &al = *album(id);
        const Artist &ar = *artist(al.artistId);
        results.append(QJsonObject{
            {"artistName", ar.name},
            {"id", QString::number(al.id)},
            {"name", al.title},
            {"releaseDate", dateOnly(al.releaseDate)},
            {"kind", "albums"},
            {"artistId", QString::number(ar.id)},
            {"artworkUrl100", artworkUrl(base, al.id, 100)},
            {"genres", QJsonArray{QJsonObject{{"name", ar.genre}}}},
        });
    }
    const QJsonObject feed{
        {"title", "Top Albums"},
        {"country", country},
        {"updated", QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date)},
        {"results", results},
    };
    return {{"feed", feed}};
}

// Derived from the artist id, so metadataReleaseGroups can find the artist again by recomputing
// the same id.
QString StandinCatalogue::metadataId(const Artist &artist)
{
    return uuidFor(QStringLiteral("sorvane-standin:artist:%1").arg(artist.id));
}

QJsonObject StandinCatalogue::metadataArtistSearch(const QString &query) const
{
    // The query may be written as a field search: artist:"name".
    QString text = query;
    // Removes a leading "artist:" in any case and then every double quote, so artist:"Orla
    // Vennick" becomes Orla Vennick.
    text.remove(QRegularExpression(QStringLiteral("^\\s*artist:"), QRegularExpression::CaseInsensitiveOption));
    text.remove(QChar(u'"'));
    const QString wanted = text.trimmed();
    const QStringList words = wordsOf(wanted);

    QList<QPair<int, const Artist *>> found;
    for (const Artist &a : m_artists) {
        // An exact case-insensitive name match scores 100, and a name holding every word scores
        // 85. A blank query matches nothing.
        if (a.name.compare(wanted, Qt::CaseInsensitive) == 0)
            found.append({100, &a});
        else if (containsAll(words, a.name))
            found.append({85, &a});
    }
    // The stable sort puts exact matches first and keeps catalogue order within each score.
    std::stable_sort(found.begin(), found.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    QJsonArray artists;
    for (const auto &[score, a] : found)
        artists.append(QJsonObject{
            {"id", metadataId(*a)},
            {"type", a->isGroup ? "Group" : "Person"},
            {"score", score},
            {"name", a->name},
            {"sort-name", a->name},
        });
    return {
        {"created", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {"count", artists.size()},
        {"offset", 0},
        {"artists", artists},
    };
}

// Finds the artist by recomputing each artist's id, and returns nullopt for an id that no artist
// has.
std::optional<QJsonObject> StandinCatalogue::metadataReleaseGroups(const QString &artistId, const QString &type) const
{
    const Artist *found = nullptr;
    for (const Artist &a : m_artists)
        if (metadataId(a) == artistId)
            found = &a;
    if (!found)
        return std::nullopt;
    // "album|single" becomes ["album", "single"] and is compared with each release type
    // lower-cased. An empty type keeps every album.
    const QStringList types = type.toLower().split(QChar(u'|'), Qt::SkipEmptyParts);
    QJsonArray groups;
    // Newest first, inherited from albumsOf. Each group id comes from the album id, so it is the
    // same from run to run.
    for (const Album *al : albumsOf(*found)) {
        if (!types.isEmpty() && !types.contains(al->releaseType.toLower()))
            continue;
        groups.append(QJsonObject{
            {"id", uuidFor(QStringLiteral("sorvane-standin:release-group:%1").arg(al->id))},
            {"title", al->releaseTitle},
            {"primary-type", al->releaseType},
            {"secondary-types", QJsonArray{}},
            {"first-release-date", dateOnly(al->releaseDate)},
            {"disambiguation", ""},
        });
    }
    return QJsonObject{
        {"release-group-count", groups.size()},
        {"release-group-offset", 0},
        {"release-groups", groups},
    };
}

QJsonObject StandinCatalogue::lyricsRecord(const Track &t, const Lyrics &l) const
{
    const Album &al = *album(t.albumId);
    auto textOrNull = [](const QString &s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); };
    // The id is the track id less 9300000, so 9300001 gives 1. Empty text becomes JSON null, so
    // the instrumental entry reports both texts as null.
    return {
        {"id", t.id - 9300000},
        {"name", t.title},
        {"trackName", t.title},
        {"artistName", artist(al.artistId)->name},
        {"albumName", al.title},
        {"duration", t.milliseconds / 1000.0},
        {"instrumental", l.instrumental},
        {"plainLyrics", textOrNull(l.plain)},
        {"syncedLyrics", textOrNull(l.synced)},
    };
}

// Needs an exact title and artist match through findTrack. A track with no entry in m_lyrics also
// gives nullopt.
std::optional<QJsonObject> StandinCatalogue::lyricsGet(const QString &artistName, const QString &trackName,
                                                       std::optional<double> duration) const
{
    const Track *t = findTrack(trackName, artistName);
    if (!t)
        return std::nullopt;
    // The service matches lengths within two seconds.
    if (duration && std::abs(*duration - t->milliseconds / 1000.0) > 2.0)
        return std::nullopt;
    for (const Lyrics &l : m_lyrics)
        if (l.trackId == t->id)
            return lyricsRecord(*t, l);
    return std::nullopt;
}

// Lists only tracks that have a lyrics entry, in m_lyrics order. Unlike search, a blank query
// skips the word filter here, so empty arguments return every entry.
QJsonArray StandinCatalogue::lyricsSearch(const QString &query, const QString &artistName, const QString &trackName) const
{
    const QStringList words = wordsOf(query);
    QJsonArray out;
    for (const Lyrics &l : m_lyrics) {
        const Track &t = *track(l.trackId);
        const Album &al = *album(t.albumId);
        const QString name = artist(al.artistId)->name;
        if (!words.isEmpty() && !containsAll(words, t.title + u' ' + name + u' ' + al.title))
            continue;
        // The track and artist names are trimmed and matched as case-insensitive substrings, not
        // exactly as findTrack does.
        if (!trackName.isEmpty() && !t.title.contains(trackName.trimmed(), Qt::CaseInsensitive))
            continue;
        if (!artistName.isEmpty() && !name.contains(artistName.trimmed(), Qt::CaseInsensitive))
            continue;
        out.append(lyricsRecord(t, l));
    }
    return out;
}

// The lower-cased text means case never changes the ids. The list always has exactly four entries.
QStringList StandinCatalogue::resultsPageIds(const QString &searchText) const
{
    const QString text = searchText.toLower();
    QStringList ids;
    const Track *best = nullptr;
    for (const Track &t : m_tracks) {
        const QString name = artist(album(t.albumId)->artistId)->name.toLower();
        // A track qualifies when both its artist name and its title appear anywhere in the text,
        // and the longest qualifying title wins. With "orla vennick small lights cardboard moon",
        // Cardboard Moon (14 characters) beats Small Lights (12).
        if (text.contains(name) && text.contains(t.title.toLower()) && (!best || t.title.size() > best->title.size()))
            best = &t;
    }
    if (best)
        ids.append(videoId(best->id));
    // Other results: stable per search text, of the same form as real ids.
    for (int i = 0; ids.size() < 4; ++i) {
        const QByteArray digest = QCryptographicHash::hash((text + QString::number(i)).toUtf8(), QCryptographicHash::Sha1);
        // Takes 11 characters of the URL-safe Base64 form of the SHA-1 digest.
        ids.append(QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(11)));
    }
    return ids;
}

} // namespace sorvane::standin
