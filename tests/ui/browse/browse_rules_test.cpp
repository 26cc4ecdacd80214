// The browse screens' rules: mixes, greetings, summaries, stations, query trimming, playlist
// matching, routes, and how the list buttons start playback.
#include "BrowseRules.h"
#include "DetailRoute.h"

#include "PlayerTestPage.h"
#include "TestSupport.h"

#include "state/RecordListModel.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Builds one test song per artist name, in the order given, so a repeated name still yields
// separate songs; the song name comes from the list's size before each append, so they run "s0",
// "s1", "s2".
QList<Song> byArtists(const QStringList &artists)
{
    QList<Song> songs;
    for (const QString &artist : artists) {
        Song s = testSong("s" + QString::number(songs.size()));
        s.artist = artist;
        songs.append(s);
    }
    return songs;
}

// Flattens each mix to "numeral title | subtitle | searchTerm", so a whole list of mixes compares
// as one string list and a failure prints every field of every mix.
QStringList describe(const QList<Mix> &mixes)
{
    QStringList out;
    for (const Mix &m : mixes)
        out.append(m.numeral + " " + m.title + " | " + m.subtitle + " | " + m.searchTerm);
    return out;
}

// A random source that always picks the given index (clamped to the range asked for).
struct FixedRandom {
    // Makes BrowseRules pick the same index every time, with std::min keeping it at most size - 1:
    // pick 2 over five songs gives index 2, over one song gives 0.
    explicit FixedRandom(qsizetype pick)
    {
        BrowseRules::setRandomSource([pick](qsizetype size) { return std::min(pick, size - 1); });
    }
    // Hands BrowseRules an empty function object when the scope ends, so the fixed pick does not
    // carry into later steps of the test.
    ~FixedRandom() { BrowseRules::setRandomSource({}); }
};

} // namespace

// Each row gives the chosen genres, the recently played artists and the mixes expected. The rows
// pin the rules: with nothing known there are two default mixes; the first genre gives the daily
// mix; at most two artists get a "More like" mix; later genres fill in behind them; numbering runs
// from 01. No row has more than four mixes: with genres Jazz, Folk and Soul and artists A, A, B,
// C, Soul is left out.
TEST(HomeMixes, FollowGenresAndHistory)
{
    const struct {
        QStringList genres;
        QStringList recentArtists;
        QStringList expected;
    } cases[] = {
        {{}, {}, {"01 Daily mix | Updated today | top hits", "02 Deep focus | Instrumental calm | ambient focus"}},
        {{}, {"Vela"}, {"01 More like Vela | Because you played them | Vela"}},
        {{"Jazz"}, {}, {"01 Daily mix | Fresh jazz picks | Jazz essentials"}},
        {{"Jazz", "Folk"}, {}, {"01 Daily mix | Fresh jazz picks | Jazz essentials", "02 Folk mix | Tuned to your taste | best Folk"}},
        {{"Jazz", "Folk", "Soul"},
         {"A", "A", "B", "C"},
         {"01 Daily mix | Fresh jazz picks | Jazz essentials", "02 More like A | Because you played them | A",
          "03 More like B | Because you played them | B", "04 Folk mix | Tuned to your taste | best Folk"}},
        {{"Jazz", "Folk", "Soul", "Pop", "Metal"},
         {},
         {"01 Daily mix | Fresh jazz picks | Jazz essentials", "02 Folk mix | Tuned to your taste | best Folk",
          "03 Soul mix | Tuned to your taste | best Soul", "04 Pop mix | Tuned to your taste | best Pop"}},
        // Letter case makes two artists; capitals are lowered only in the daily subtitle.
        {{"R&B Classics"},
         {"abba", "ABBA"},
         {"01 Daily mix | Fresh r&b classics picks | R&B Classics essentials",
          "02 More like abba | Because you played them | abba", "03 More like ABBA | Because you played them | ABBA"}},
    };
    // The streamed genres and artists name the failing row, since the table gives its rows no
    // other label.
    for (const auto &c : cases)
        EXPECT_EQ(describe(BrowseRules::homeMixes(c.genres, byArtists(c.recentArtists))), c.expected)
            << c.genres.join(",").toStdString() << " / " << c.recentArtists.join(",").toStdString();
}

// The hours sample both sides of each boundary: 4 and 5, 11 and 12, 17 and 18, 22 and 23, and
// midnight as 0.
TEST(HomeRules, GreetingSeedAndAvatar)
{
    const struct {
        int hour;
        const char *text;
    } hours[] = {{4, "Still up?"}, {5, "Good morning"}, {11, "Good morning"}, {12, "Good afternoon"}, {17, "Good afternoon"},
                 {18, "Good evening"}, {22, "Good evening"}, {23, "Still up?"}, {0, "Still up?"}};
    for (const auto &h : hours)
        EXPECT_EQ(BrowseRules::greeting(h.hour), h.text) << h.hour;

    // An empty name gives a bullet; otherwise the first letter, upper-cased, including an accented
    // one.
    EXPECT_EQ(BrowseRules::avatarLetter(""), "•");
    EXPECT_EQ(BrowseRules::avatarLetter("mara quist"), "M");
    EXPECT_EQ(BrowseRules::avatarLetter("éva"), "É");
    // The seed is the first chosen genre, or "Jazz" when none is chosen; the fallback term is
    // "indie" with one genre and the second genre when there are two.
    EXPECT_EQ(BrowseRules::becauseSeed({}), "Jazz");
    EXPECT_EQ(BrowseRules::becauseSeed({"Soul", "Pop"}), "Soul");
    EXPECT_EQ(BrowseRules::fallbackTerm({"Soul"}), "indie");
    EXPECT_EQ(BrowseRules::fallbackTerm({"Soul", "Pop"}), "Pop");
    // A fixed date and a US English locale keep the weekday and month names the same on every
    // machine; 4 March 2025 falls on a Tuesday.
    EXPECT_EQ(BrowseRules::dateLine(QDate(2025, 3, 4), QLocale(QLocale::English, QLocale::UnitedStates)), "Tuesday · March 4");
}

TEST(DetailRules, TextsAndKeys)
{
    // Makes one song per given length in seconds, named "d0", "d1", and so on.
    const auto withDurations = [](const QList<qint64> &seconds) {
        QList<Song> songs;
        for (qint64 s : seconds)
            songs.append(testSong("d" + QString::number(songs.size()), s));
        return songs;
    };
    // No songs gives an empty summary. 59 seconds shows as 0 min, so minutes are not rounded up,
    // and 200 + 100 = 300 seconds shows as 5 min. The word stays "songs" even for one.
    EXPECT_EQ(BrowseRules::albumSummary({}), "");
    EXPECT_EQ(BrowseRules::albumSummary(withDurations({59})), "1 songs · 0 min");
    EXPECT_EQ(BrowseRules::albumSummary(withDurations({200, 100})), "2 songs · 5 min");

    AlbumItem album;
    album.id = 42;
    album.artist = "Vela Moon";
    EXPECT_EQ(BrowseRules::albumSubtitle(album), "Album · Vela Moon");
    // The year is added as a third part only once it is set.
    album.year = "2019";
    EXPECT_EQ(BrowseRules::albumSubtitle(album), "Album · Vela Moon · 2019");

    const Mix mix{"Deep focus", "Instrumental calm", "ambient focus", "02"};
    // With no songs the mix keeps its own subtitle; with songs it reads as a playlist with its
    // count.
    EXPECT_EQ(BrowseRules::mixSubtitle(mix, 0), "Instrumental calm");
    EXPECT_EQ(BrowseRules::mixSubtitle(mix, 1), "Playlist · 1 songs");
    // An empty genre falls back to "Artist".
    EXPECT_EQ(BrowseRules::artistGenreLine(ArtistItem{1, "A", ""}), "Artist");
    EXPECT_EQ(BrowseRules::artistGenreLine(ArtistItem{1, "A", "Soul"}), "Soul");

    // The playlist key uses the id without braces and in upper case; the mix key uses the mix
    // title.
    const QUuid id = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_EQ(BrowseRules::playlistKey(id), "playlist-1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    EXPECT_EQ(BrowseRules::albumKey(42), "album-42");
    EXPECT_EQ(BrowseRules::artistKey(7), "artist-7");
    EXPECT_EQ(BrowseRules::mixKey(mix), "mix-Deep focus");
}

TEST(DetailRules, PlaylistLookUpFallsBackToAPlaceholderKeyedByTheRequestedId)
{
    Playlist a, b;
    a.name = "A";
    b.name = "B";
    // Two playlists are given, and looking up the second's id returns it by name.
    EXPECT_EQ(BrowseRules::lookUpPlaylist({a, b}, b.id).name, "B");
    const QUuid gone = QUuid::createUuid();
    // An id in neither playlist gives a placeholder instead of failing, with the name "Playlist",
    // no songs and no liked flag.
    const Playlist missing = BrowseRules::lookUpPlaylist({a, b}, gone);
    EXPECT_EQ(missing.name, "Playlist");
    EXPECT_TRUE(missing.songs.isEmpty());
    EXPECT_FALSE(missing.isLikedSongs);
    // Its tint and key are those of the playlist asked for, not of one that never existed.
    EXPECT_EQ(missing.id, gone);
}

// Routes must match in kind and in every field to be equal, and equal routes must hash alike.
TEST(DetailRoutes, EqualOnlyWithTheSameKindAndEveryField)
{
    AlbumItem album;
    album.id = 5;
    album.title = "T";
    AlbumItem sameIdOtherTitle = album;
    sameIdOtherTitle.title = "U";
    const QUuid id = QUuid::createUuid();
    const Mix mix{"M", "S", "term", "01"};

    EXPECT_EQ(DetailRoute::forAlbum(album), DetailRoute::forAlbum(album));
    EXPECT_EQ(qHash(DetailRoute::forAlbum(album)), qHash(DetailRoute::forAlbum(album)));
    // Same album id but a different title is enough to make two routes differ.
    EXPECT_NE(DetailRoute::forAlbum(album), DetailRoute::forAlbum(sameIdOtherTitle));
    // A playlist route made from the id equals one made from the id's text, without braces and in
    // upper case.
    EXPECT_EQ(DetailRoute::forPlaylist(id), DetailRoutes::playlist(id.toString(QUuid::WithoutBraces).toUpper()));
    // Two mixes that differ only in their numeral give different routes.
    EXPECT_NE(DetailRoute::forMix(mix), DetailRoute::forMix(Mix{"M", "S", "term", "02"}));
    // An artist and an album that share id 5 and title "T" still differ by kind.
    EXPECT_NE(DetailRoute::forArtist(ArtistItem{5, "T", ""}), DetailRoute::forAlbum(album));
    // Text that does not parse as an id gives an invalid route.
    EXPECT_FALSE(DetailRoutes::playlist("not an id").isValid());
    EXPECT_EQ(DetailRoute::forMix(mix).kindName(), "mix");
}

TEST(SearchRules, TrimmingAndPlaylistMatching)
{
    // Spaces, tabs, the no-break space and the em space are trimmed from both ends; line breaks at
    // the ends are kept; a query of only spaces becomes empty.
    EXPECT_EQ(BrowseRules::trimmedQuery(QString("  jazz ")), "jazz");
    EXPECT_EQ(BrowseRules::trimmedQuery(QString("\t\u00A0jazz\u2003")), "jazz");
    EXPECT_EQ(BrowseRules::trimmedQuery(QString("\njazz\n")), "\njazz\n");   // line breaks stay
    EXPECT_EQ(BrowseRules::trimmedQuery(QString("   ")), "");

    Playlist liked, rock, other;
    liked.name = "Liked songs";
    liked.isLikedSongs = true;
    rock.name = "Soft ROCK evenings";
    other.name = "Focus";
    const auto names = [](const QList<Playlist> &lists) {
        QStringList out;
        for (const Playlist &p : lists)
            out.append(p.name);
        return out;
    };
    // Matching ignores case: "rock" finds "Soft ROCK evenings".
    EXPECT_EQ(names(BrowseRules::matchingPlaylists({liked, rock, other}, "rock")), QStringList{"Soft ROCK evenings"});
    // "S" occurs somewhere in all three names, so matching is by substring anywhere in the name.
    // The liked playlist is included, and the list's order is kept.
    EXPECT_EQ(names(BrowseRules::matchingPlaylists({liked, rock, other}, "S")),
              (QStringList{"Liked songs", "Soft ROCK evenings", "Focus"}));
}

// Chosen genres come first, then the defaults Jazz, Electronic, Indie, Classical, R&B and Folk,
// skipping a default that was already chosen. In these rows the list stops at eight: three chosen
// plus five defaults drops Folk. The duplicate check is case-sensitive, so "jazz" and "Jazz" both
// appear.
TEST(RadioRules, StationsFromChosenGenresThenDefaults)
{
    const struct {
        QStringList genres;
        QStringList expected;
    } cases[] = {
        {{}, {"Jazz", "Electronic", "Indie", "Classical", "R&B", "Folk"}},
        {{"Pop", "Metal", "Soul"}, {"Pop", "Metal", "Soul", "Jazz", "Electronic", "Indie", "Classical", "R&B"}},
        {{"Jazz", "Folk"}, {"Jazz", "Folk", "Electronic", "Indie", "Classical", "R&B"}},
        {{"jazz"}, {"jazz", "Jazz", "Electronic", "Indie", "Classical", "R&B", "Folk"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BrowseRules::radioStations(c.genres), c.expected) << c.genres.join(",").toStdString();

    // The palette has six entries; the colours checked pin its first and last entries, and the
    // glyph colour of the seventh browse genre.
    ASSERT_EQ(BrowseRules::radioStationPalette().size(), 6);
    EXPECT_EQ(BrowseRules::radioStationPalette().at(0).background, QColor(74, 32, 22));
    EXPECT_EQ(BrowseRules::radioStationPalette().at(5).accent, QColor(169, 143, 208));
    EXPECT_EQ(BrowseRules::browseGenres().at(6).name, "Techno");
    EXPECT_EQ(BrowseRules::browseGenres().at(6).glyph, QColor(245, 244, 242));
}

TEST(ListPlayback, PlayAllAndShuffleButtons)
{
    PlayerRig rig;
    const QList<Song> songs = testSongs(5);

    // An empty list starts nothing.
    BrowseRules::playAll(*rig.player, {});
    EXPECT_FALSE(rig.player->currentSong());
    // With five songs, the first plays and the other four are queued in list order.
    BrowseRules::playAll(*rig.player, songs);
    EXPECT_EQ(rig.player->current().id, "s1");
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"s2", "s3", "s4", "s5"}));

    {
        // Shuffle on: a random song starts and the rest come in the player's random order.
        FixedRandom pick(2);
        // The first shuffle turns shuffle on. The fixed pick starts song index 2, and the queue
        // holds the other four without the song that is playing.
        ASSERT_FALSE(rig.player->shuffleOn());
        BrowseRules::shuffle(*rig.player, songs);
        EXPECT_TRUE(rig.player->shuffleOn());
        EXPECT_EQ(rig.player->queue()->songs().size(), 4);
        EXPECT_FALSE(rig.player->queue()->containsId(rig.player->current().id));
    }
    {
        // Shuffle off again: the rest keep the list's order behind the random song.
        FixedRandom pick(0);   // every swap with index 0: the first element ends up last-moved
        // The second call turns shuffle off again, so the queue is the list in its own order with
        // the playing song taken out.
        BrowseRules::shuffle(*rig.player, songs);
        EXPECT_FALSE(rig.player->shuffleOn());
        QStringList rest = ids(songs);
        rest.removeAll(rig.player->current().id);
        EXPECT_EQ(ids(rig.player->queue()->songs()), rest);
    }
    // An empty list still flips shuffle but starts nothing new.
    const QString before = rig.player->current().id;
    // With an empty list the call still toggles shuffle, here back on, but the song that was
    // playing stays current.
    BrowseRules::shuffle(*rig.player, {});
    EXPECT_TRUE(rig.player->shuffleOn());
    EXPECT_EQ(rig.player->current().id, before);
}

TEST(ListPlayback, StationPlaysARandomSongWithTheRestShuffled)
{
    PlayerRig rig;
    // With no songs, nothing plays.
    BrowseRules::startStation(*rig.player, {});
    EXPECT_FALSE(rig.player->currentSong());

    // With one song, it plays and nothing is queued behind it.
    BrowseRules::startStation(*rig.player, testSongs(1));
    EXPECT_EQ(rig.player->current().id, "s1");
    EXPECT_TRUE(rig.player->queue()->isEmpty());

    const QList<Song> songs = testSongs(25);
    BrowseRules::startStation(*rig.player, songs);
    // The playing song plus the queue, sorted, must equal all 25 ids sorted, so no song may be
    // missing or doubled.
    QStringList heard = ids(rig.player->queue()->songs());
    heard.append(rig.player->current().id);
    heard.sort();
    QStringList all = ids(songs);
    all.sort();
    EXPECT_EQ(heard, all);
}

TEST(ListPlayback, SongsFromWhatQmlHandsOver)
{
    const QList<Song> songs = testSongs(3);
    RecordList<Song> model;
    model.assign(songs);
    // A record-list model passed as a QObject pointer gives back its songs.
    EXPECT_EQ(BrowseRules::songsFrom(QVariant::fromValue(static_cast<QObject *>(&model))), songs);
    // A song list wrapped whole in a QVariant is taken as is.
    EXPECT_EQ(BrowseRules::songsFrom(QVariant::fromValue(songs)), songs);
    QVariantList list;
    for (const Song &s : songs)
        list.append(QVariant::fromValue(s));
    // Entries in a variant list that are not songs are skipped, and the songs keep their order.
    list.append(QStringLiteral("not a song"));
    EXPECT_EQ(BrowseRules::songsFrom(list), songs);
    // An empty QVariant gives an empty list.
    EXPECT_TRUE(BrowseRules::songsFrom(QVariant()).isEmpty());
}
