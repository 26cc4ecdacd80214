/*
 * Checks the plain model records: the playlist summary line, the initials helper, and the JSON
 * coding of songs, playlists, albums and artists. Each coding test writes a value with toJson,
 * reads it back with fromJson and compares, then changes one key to see which reads are refused; a
 * refused read is an empty result, tested as false.
 */
#include "model/Records.h"
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace sorvane;

namespace {
// Fills only the six fields that the minimal coding test counts as keys; artworkURL, artistId and
// collectionId keep their defaults unless a test sets them.
Song songOf(qint64 seconds, const QString &id = "1")
{
    Song s;
    s.id = id;
    s.title = "T";
    s.artist = "A";
    s.album = "Al";
    s.duration = seconds;
    s.genre = "Pop";
    return s;
}
} // namespace

TEST(Playlist, SummaryLine)
{
    struct Case { QList<qint64> durations; const char *expected; };
    // Minutes are cut, not rounded: 1000 + 1000 + 1599 = 3599 s is 59.98 min and shows 59, 3600 s
    // turns into 1 hr 0 min, and 7325 s is 2 hr with 125 s left, so 2 min.
    const Case cases[] = {
        {{}, "Playlist \u00B7 0 songs \u00B7 0 min"},
        {{200}, "Playlist \u00B7 1 songs \u00B7 3 min"},
        {{1000, 1000, 1599}, "Playlist \u00B7 3 songs \u00B7 59 min"},
        {{1000, 1000, 1600}, "Playlist \u00B7 3 songs \u00B7 1 hr 0 min"},
        {{3000, 3000, 1325}, "Playlist \u00B7 3 songs \u00B7 2 hr 2 min"},
    };
    for (const Case &c : cases) {
        Playlist p;
        for (qint64 d : c.durations)
            p.songs.append(songOf(d));
        EXPECT_EQ(p.summaryLine(), QString::fromUtf8(c.expected));
    }
}

TEST(Initials, Table)
{
    // First letters of the first two words, upper-cased; tabs split words as spaces do, blank
    // input gives nothing, and the sharp s upper-cases to two letters, so that word start yields
    // "SS".
    const std::pair<const char *, const char *> cases[] = {
        {"", ""}, {"   ", ""}, {"madonna", "M"}, {"first second third", "FS"},
        {"  two   spaces  ", "TS"}, {"a\tb c", "AC"}, {"\u00DFtra x", "SSX"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(initials(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(SongCoding, MinimalSongHasSixKeysAndRoundTrips)
{
    const Song s = songOf(100);
    const QJsonObject o = s.toJson();
    EXPECT_EQ(o.size(), 6);
    EXPECT_EQ(Song::fromJson(o), s);
}

TEST(SongCoding, OptionalsAndEscapedSlashes)
{
    Song s = songOf(5);
    s.artworkURL = QUrl("https://a.example/x/100x100bb.jpg");
    s.artistId = 42;
    s.collectionId = 7;
    // The compact writer escapes each slash with a backslash; the standard parser reads that back,
    // so the song still compares equal.
    const QByteArray text = json::compactWithEscapedSlashes(QJsonDocument(s.toJson()));
    EXPECT_TRUE(text.contains("https:\\/\\/a.example\\/x\\/100x100bb.jpg"));
    EXPECT_EQ(Song::fromJson(QJsonDocument::fromJson(text).object()), s);
}

TEST(SongCoding, ReadingRules)
{
    QJsonObject base = songOf(5).toJson();
    QJsonObject nullArt = base;
    nullArt.insert("artworkURL", QJsonValue::Null);
    // A null artworkURL reads as no artwork rather than as a failure, unlike a missing genre or a
    // duration sent as a string.
    auto read = Song::fromJson(nullArt);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->artworkURL);

    QJsonObject noGenre = base;
    noGenre.remove("genre");
    EXPECT_FALSE(Song::fromJson(noGenre));

    QJsonObject wrongType = base;
    wrongType.insert("duration", "5");
    EXPECT_FALSE(Song::fromJson(wrongType));

    QJsonArray list{base, noGenre};
    // fromJsonArray fails the whole list on one bad entry, while readEach keeps the good ones and
    // counts what it dropped.
    EXPECT_FALSE(fromJsonArray<Song>(list));
    int dropped = 0;
    auto kept = readEach<Song>(list, &dropped);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1);
    EXPECT_EQ(dropped, 1);
}

TEST(SongIdentity, EqualityCoversEveryField)
{
    Song a = songOf(5), b = songOf(5);
    // Same id, other collectionId: equality compares every field, not the id alone.
    b.collectionId = 9;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(qHash(a), qHash(songOf(5)));
}

TEST(PlaylistCoding, UuidCaseAndRoundTrip)
{
    Playlist p;
    p.name = "Mine";
    p.songs = {songOf(1)};
    QJsonObject o = p.toJson();
    // Written as an upper-case UUID without braces; a lower-case one is accepted on reading and
    // written upper-case again.
    EXPECT_EQ(o.value("id").toString(), p.id.toString(QUuid::WithoutBraces).toUpper());
    o.insert("id", o.value("id").toString().toLower());
    auto back = Playlist::fromJson(o);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    EXPECT_EQ(back->toJson().value("id").toString(), p.idText());

    o.insert("id", "not-a-uuid");
    EXPECT_FALSE(Playlist::fromJson(o));
}

// A whole library's playlist decodes in slices; it comes back whole and in order, and one bad
// song anywhere makes the playlist unreadable as a whole, as with a short one.
TEST(PlaylistCoding, LibrarySizedPlaylistRoundTripsInOrder)
{
    Playlist p;
    p.name = "Liked songs";
    p.isLikedSongs = true;
    for (int i = 0; i < 10001; ++i)
        p.songs.append(songOf(i, QString::number(i)));
    QJsonObject o = p.toJson();
    auto back = Playlist::fromJson(o);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);

    // Breaks the first, middle and last of the 10001 songs in turn.
    for (qsizetype at : {qsizetype(0), qsizetype(5000), qsizetype(10000)}) {
        QJsonArray songs = o.value("songs").toArray();
        songs.replace(at, QJsonObject{{"id", "broken"}});
        QJsonObject bad = o;
        bad.insert("songs", songs);
        EXPECT_FALSE(Playlist::fromJson(bad)) << at;
    }
}

TEST(AlbumCoding, RoundTripAndRequiredKeys)
{
    AlbumItem a;
    a.id = 12;
    a.title = "X";
    a.artist = "Y";
    // An empty year and a zero track count are values like any other; only dropping the key makes
    // the read fail.
    a.year = "";
    a.trackCount = 0;
    EXPECT_EQ(AlbumItem::fromJson(a.toJson()), a);
    QJsonObject o = a.toJson();
    o.remove("year");
    EXPECT_FALSE(AlbumItem::fromJson(o));
    ArtistItem ar{3, "N", ""};
    EXPECT_EQ(ArtistItem::fromJson(ar.toJson()), ar);
}
