/*
 * Tests the catalogue client's query building, its mapping of search and look-up answers into
 * songs, albums and artists, its failure handling, title normalising and its one-pass answer
 * decoder, all against a local fake HTTP server. Every fixture test points the service endpoints
 * at that server and answers every GET with the fixture's current `answer`, so a test sets a body
 * first and then calls an operation. Each asynchronous call is turned into a plain return value by
 * `awaitResult`, which waits for the completion callback. The decoder tests call
 * `decodeSearchResponse` directly and need no server.
 */
#include "services/ITunesAPI.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/json/Json.h"

#include "CatalogueAwait.h"
#include "CatalogueFixtures.h"
#include "CatalogueReference.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRandomGenerator>

using namespace sorvane;
using namespace sorvane::test;
using Query = QList<QPair<QString, QString>>;

namespace {

// Fixture shared by the server-backed tests; `server`, `owner` and `answer` live for one test
// only.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Re-pointing the endpoints on every SetUp also undoes any test that changed
        // `Endpoints::current()` itself, such as the base-path and bad-base tests.
        pointEndpointsAt(server.baseUrl());
        // The handler reads `answer` at request time, not when the route is registered, so a test
        // may swap the body between calls without routing again.
        server.routePrefix("GET", "/", [this](const RecordedRequest &) { return answer; });
    }

    // Wraps the given items in a full search answer body and makes it the reply to every later
    // request.
    void answerWith(const QJsonArray &results) { answer = FakeHttpServer::json(catalogueAnswer(results)); }

    // Runs `searchSongs` and blocks until its callback delivers the list; `owner` is the context
    // object the service is tied to.
    QList<Song> songs(const QString &term = "x", int limit = 20)
    {
        return awaitResult<QList<Song>>([&](auto done) { ITunesAPI::searchSongs(term, limit, &owner, done); });
    }

    // Same as `songs` for a single-id look-up; an empty optional means no item in the answer
    // mapped to a song.
    std::optional<Song> lookup(const QString &id)
    {
        return awaitResult<std::optional<Song>>([&](auto done) { ITunesAPI::lookupSong(id, &owner, done); });
    }

    static QStringList titles(const QList<Song> &list)
    {
        QStringList out;
        for (const Song &s : list)
            out.append(s.title);
        return out;
    }

    FakeHttpServer server;
    QObject owner;
    // Starts as a well-formed answer with no results, so a test that sets nothing still gets a
    // valid empty reply.
    FakeResponse answer = FakeHttpServer::json(catalogueAnswer({}));
};

// Takes the object by value and returns a copy without the listed keys, so fixture items can be
// trimmed inside an initializer list.
QJsonObject without(QJsonObject o, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        o.remove(k);
    return o;
}

// Returns a copy with one key set or replaced; nesting two calls sets two keys, as the "Nulls"
// item does.
QJsonObject with(QJsonObject o, const char *key, const QJsonValue &value)
{
    o.insert(key, value);
    return o;
}

} // namespace

TEST_F(Catalogue, EachOperationSendsOneRequestWithItsQueryInOrder)
{
    using Start = std::function<void(const QObject *, std::function<void()>)>;
    // `start` hides each operation's result type behind a bare `fin()` call, so one loop can drive
    // operations with different callback signatures.
    struct Case {
        const char *name;
        Start start;
        QString path;
        Query query;
    };
    // The requested count is scaled per operation: 8 artists ask for 16, 10 top songs ask for 20
    // and 50 artist albums ask for 150, while song and album searches send the limit unchanged. A
    // negative limit such as -3 is sent as 0.
    const Case cases[] = {
        {"searchSongs", [](auto o, auto fin) { ITunesAPI::searchSongs("Night Owls", 20, o, [fin](auto) { fin(); }); },
         "/search", {{"term", "Night Owls"}, {"media", "music"}, {"entity", "song"}, {"limit", "20"}}},
        {"searchAlbums", [](auto o, auto fin) { ITunesAPI::searchAlbums("Night Owls", 12, o, [fin](auto) { fin(); }); },
         "/search", {{"term", "Night Owls"}, {"media", "music"}, {"entity", "album"}, {"limit", "12"}}},
        {"searchArtists", [](auto o, auto fin) { ITunesAPI::searchArtists("Night Owls", 8, o, [fin](auto) { fin(); }); },
         "/search", {{"term", "Night Owls"}, {"media", "music"}, {"entity", "musicArtist"}, {"limit", "16"}}},
        {"lookupSong", [](auto o, auto fin) { ITunesAPI::lookupSong("1440857790", o, [fin](auto) { fin(); }); },
         "/lookup", {{"id", "1440857790"}}},
        {"albumTracks", [](auto o, auto fin) { ITunesAPI::albumTracks(1440857781, o, [fin](auto) { fin(); }); },
         "/lookup", {{"id", "1440857781"}, {"entity", "song"}}},
        {"artistTopSongs", [](auto o, auto fin) { ITunesAPI::artistTopSongs(909253, 10, o, [fin](auto) { fin(); }); },
         "/lookup", {{"id", "909253"}, {"entity", "song"}, {"limit", "20"}}},
        {"artistAlbums", [](auto o, auto fin) { ITunesAPI::artistAlbums(909253, std::nullopt, 50, o, [fin](auto) { fin(); }); },
         "/lookup", {{"id", "909253"}, {"entity", "album"}, {"limit", "150"}}},
        {"negative limit", [](auto o, auto fin) { ITunesAPI::searchArtists("a", -3, o, [fin](auto) { fin(); }); },
         "/search", {{"term", "a"}, {"media", "music"}, {"entity", "musicArtist"}, {"limit", "0"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case makes the single-request check below count only the request of
        // this operation.
        server.clearRequests();
        bool finished = false;
        // `finished` is set by the completion callback; the wait fails the case rather than
        // hanging if no callback ever comes.
        c.start(&owner, [&finished] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        ASSERT_EQ(server.requests().size(), 1);
        const RecordedRequest r = server.requests().first();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.queryItems(), c.query);
    }
}

// Checks both the decoded query value and the raw percent-encoded text, because a decoder on the
// server side could hide a wrong encoding.
TEST_F(Catalogue, QueryValuesReachTheServiceAsWritten)
{
    // Raw query text too: "+" must not turn into a blank, "&" and "/" must not split anything.
    const std::pair<const char *, const char *> terms[] = {
        {"R&B", "term=R%26B&"},
        {"C++", "term=C%2B%2B&"},
        {"Simon & Garfunkel", "term=Simon%20%26%20Garfunkel&"},
        {"AC/DC", "term=AC%2FDC&"},
        {"  Beyonc\u00e9 Mixed  ", "term=%20%20Beyonc%C3%A9%20Mixed%20%20&"},
    };
    for (const auto &[term, raw] : terms) {
        server.clearRequests();
        songs(QString::fromUtf8(term));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().query("term"), QString::fromUtf8(term));
        EXPECT_TRUE(server.requests().first().rawQuery().startsWith(raw)) << server.requests().first().rawQuery().data();
    }

    // An id holding "&" or "=" must arrive as one `id` item; "1&entity=album" must not add an
    // `entity` item to the look-up.
    for (const char *id : {"+123", "1&entity=album", "12/34"}) {
        server.clearRequests();
        lookup(id);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().queryItems(), (Query{{"id", id}})) << id;
    }
}

// The catalogue base may end in a path of its own; the operation path is appended after it rather
// than replacing it.
TEST_F(Catalogue, BaseAddressMayCarryAPath)
{
    Endpoints e = Endpoints::current();
    e.itunes = server.baseUrl() + "/catalogue/v1";
    Endpoints::setCurrent(e);
    songs();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, "/catalogue/v1/search");
}

// Items lacking a title, an artist or an id are dropped (1004 to 1006), while other missing or
// null fields fall back to defaults.
TEST_F(Catalogue, SongsMapWithDefaultsForMissingKeys)
{
    const QJsonObject full = catalogueTrackItem(1001, "Paper Boats");
    answerWith({
        full,
        without(catalogueTrackItem(1002, "Bare"),
                {"collectionName", "primaryGenreName", "trackTimeMillis", "artworkUrl100", "artistId", "collectionId"}),
        with(with(catalogueTrackItem(1003, "Nulls"), "collectionName", QJsonValue::Null), "primaryGenreName", QJsonValue::Null),
        without(catalogueTrackItem(1004, "No title"), {"trackName"}),
        without(catalogueTrackItem(1005, "No artist"), {"artistName"}),
        without(catalogueTrackItem(1006, "No id"), {"trackId"}),
        with(catalogueTrackItem(1007, "Big art"), "artworkUrl100", "https://a.example/x/200x200bb.jpg"),
        with(catalogueTrackItem(1008, "Bad art"), "artworkUrl100", "not an address"),
        with(catalogueTrackItem(1009, "Short"), "trackTimeMillis", 999),
    });
    const QList<Song> result = songs();
    // Six of the nine items survive, in answer order; the dropped ones leave no gap.
    ASSERT_EQ(titles(result), (QStringList{"Paper Boats", "Bare", "Nulls", "Big art", "Bad art", "Short"}));

    Song expected;
    expected.id = "1001";
    expected.title = "Paper Boats";
    expected.artist = "Night Owls";
    expected.album = "Harbour Lights";
    // The expected artwork is the 600x600bb form, while the "Big art" item below keeps its
    // 200x200bb address unchanged, so only the fixture's usual artwork form is rewritten.
    expected.artworkURL = QUrl("https://is1-ssl.mzstatic.example/image/thumb/Music126/v4/3e/5c/aa/1001/source/600x600bb.jpg");
    expected.duration = 215; // 215 999 ms: the rest is dropped
    expected.genre = "Alternative";
    expected.artistId = 909253;
    expected.collectionId = 1440857781;
    EXPECT_EQ(result[0], expected);

    // A song with every optional key removed: text fields take "Unknown Album" and "Unknown", the
    // others stay at their defaults.
    Song bare;
    bare.id = "1002";
    bare.title = "Bare";
    bare.artist = "Night Owls";
    bare.album = "Unknown Album";
    bare.genre = "Unknown";
    EXPECT_EQ(result[1], bare);

    EXPECT_EQ(result[2].album, "Unknown Album");
    EXPECT_EQ(result[2].genre, "Unknown");
    EXPECT_EQ(result[3].artworkURL, QUrl("https://a.example/x/200x200bb.jpg"));
    // Text that does not parse as an address leaves the artwork empty instead of holding an
    // invalid URL.
    EXPECT_FALSE(result[4].artworkURL);
    // 999 ms rounds down to a duration of 0, just as 215999 ms gives 215.
    EXPECT_EQ(result[5].duration, 0);
}

TEST_F(Catalogue, AlbumsAndArtistsMap)
{
    // Albums without an artist or an id are dropped (504, 505), and a track item still yields the
    // album it belongs to, so four albums remain: 501, 502, 503 and 506.
    answerWith({
        catalogueAlbumItem(501, "Harbour Lights"),
        with(without(catalogueAlbumItem(502, "Short Date"), {"trackCount", "artworkUrl100", "artistId"}), "releaseDate", "201"),
        without(catalogueAlbumItem(503, "No Date"), {"releaseDate"}),
        without(catalogueAlbumItem(504, "No Artist"), {"artistName"}),
        without(catalogueAlbumItem(505, "No Id"), {"collectionId"}),
        catalogueTrackItem(506, "A track carries its album too"),
    });
    const QList<AlbumItem> albums =
        awaitResult<QList<AlbumItem>>([&](auto done) { ITunesAPI::searchAlbums("x", 12, &owner, done); });
    ASSERT_EQ(albums.size(), 4);

    AlbumItem first;
    first.id = 501;
    first.title = "Harbour Lights";
    first.artist = "Night Owls";
    first.artworkURL = QUrl("https://is1-ssl.mzstatic.example/image/thumb/a/600x600bb.jpg");
    first.year = "2016";
    first.trackCount = 10;
    first.artistId = 909253;
    EXPECT_EQ(albums[0], first);

    // A release date shorter than four characters is kept as it stands ("201"); a missing date
    // gives an empty year, and missing count, artwork and artist id stay empty.
    EXPECT_EQ(albums[1].year, "201");
    EXPECT_EQ(albums[1].trackCount, 0);
    EXPECT_FALSE(albums[1].artworkURL);
    EXPECT_FALSE(albums[1].artistId);
    EXPECT_EQ(albums[2].year, "");
    // The track item maps to its collection's id and name, not to its own track id and title.
    EXPECT_EQ(albums[3].id, 1440857781);
    EXPECT_EQ(albums[3].title, "Harbour Lights");

    answerWith({
        catalogueArtistItem(1, "Night Owls"),
        without(catalogueArtistItem(2, "No Genre"), {"primaryGenreName"}),
        without(catalogueArtistItem(3, "No Id"), {"artistId"}),
    });
    const QList<ArtistItem> artists =
        awaitResult<QList<ArtistItem>>([&](auto done) { ITunesAPI::searchArtists("x", 8, &owner, done); });
    // The artist without an id is dropped; a missing genre becomes an empty string, not "Unknown"
    // as for songs.
    ASSERT_EQ(artists.size(), 2);
    EXPECT_EQ(artists[0], (ArtistItem{1, "Night Owls", "Rock"}));
    EXPECT_EQ(artists[1], (ArtistItem{2, "No Genre", ""}));
}

// A single read key holding the wrong JSON type, even in an item after a good one, makes both
// search and look-up return nothing rather than a partial list.
TEST_F(Catalogue, OneValueOfAnotherTypeEmptiesTheWholeAnswer)
{
    const QJsonObject good = catalogueTrackItem(1, "Good");
    const std::pair<const char *, QJsonValue> wrong[] = {
        {"trackId", "1"},          {"trackId", 1.5},          {"collectionId", true},
        {"artistId", "909253"},    {"trackName", 7},          {"collectionName", QJsonArray{}},
        {"artistName", QJsonObject{}}, {"artworkUrl100", 100}, {"trackTimeMillis", "215999"},
        {"primaryGenreName", false}, {"releaseDate", 2019},    {"trackCount", "12"},
        {"wrapperType", 1},        {"kind", 2},
    };
    for (const auto &[key, value] : wrong) {
        SCOPED_TRACE(key);
        answerWith({good, with(catalogueTrackItem(2, "Other"), key, value)});
        // The search yields an empty list and the look-up no song, so the good first item is lost
        // as well.
        EXPECT_TRUE(songs().isEmpty());
        EXPECT_FALSE(lookup("1"));
    }
    // Keys the records do not read may hold anything.
    answerWith({good, with(catalogueTrackItem(2, "Other"), "trackPrice", "free")});
    EXPECT_EQ(songs().size(), 2);
}

// The HTTP status is never used to decide success: a 500 with a readable body yields its song, and
// a 503 with an HTML body fails only because the body cannot be decoded.
TEST_F(Catalogue, FailedAnswersGiveNothingAndStatusIsNotLookedAt)
{
    const QByteArray goodBody = catalogueAnswer({catalogueTrackItem(1, "Good")});
    FakeResponse dropped;
    dropped.dropConnection = true;
    FakeResponse truncated = FakeHttpServer::json(goodBody);
    truncated.truncate = true;
    // The plain searches give an empty list for any failure; the fetched ones say which
    // empties were failures and which were real empty answers.
    const struct {
        // The reply the fake server sends for this case; it may drop the connection or cut the
        // body short.
        FakeResponse response;
        // Number of songs expected from the plain search and from album tracks.
        int count;
        // Whether the `Fetched` variants report a failure; only `{"results":[]}` is an empty
        // answer that is not a failure.
        bool failed;
    } cases[] = {
        {FakeHttpServer::json(goodBody, 500), 1, false}, // an error status with a readable body is used
        {FakeHttpServer::json("{}"), 0, true},
        {FakeHttpServer::json(R"({"results":null})"), 0, true},
        {FakeHttpServer::json(R"({"results":{}})"), 0, true},
        {FakeHttpServer::json(R"({"results":[1]})"), 0, true},
        {FakeHttpServer::json(R"([{"results":[]}])"), 0, true},
        {FakeHttpServer::json(R"({"results":[]})"), 0, false},
        {FakeHttpServer::text("<html>busy</html>", "text/html", 503), 0, true},
        {FakeHttpServer::json(goodBody + "x"), 0, true},
        {dropped, 0, true},
        {truncated, 0, true},
    };
    // Each case is run through every search and look-up form, so plain and fetched variants are
    // held to the same decoding and failure rules.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.response.body.left(40).constData());
        answer = c.response;
        EXPECT_EQ(songs().size(), c.count);
        // A song is found exactly when the search also found one, so look-up and search share the
        // same failure rules.
        EXPECT_EQ(lookup("1").has_value(), c.count > 0);
        const auto fetched = awaitResult<ITunesAPI::Fetched<QList<Song>>>(
            [&](auto done) { ITunesAPI::searchSongsFetched("x", 20, &owner, done); });
        EXPECT_EQ(fetched.value.size(), c.count);
        EXPECT_EQ(fetched.failed, c.failed);
        EXPECT_EQ((awaitResult<ITunesAPI::Fetched<QList<AlbumItem>>>(
                       [&](auto done) { ITunesAPI::searchAlbumsFetched("x", 20, &owner, done); }).failed),
                  c.failed);
        EXPECT_EQ((awaitResult<ITunesAPI::Fetched<QList<ArtistItem>>>(
                       [&](auto done) { ITunesAPI::searchArtistsFetched("x", 20, &owner, done); }).failed),
                  c.failed);
        // The look-ups the detail screens load from tell the same apart.
        const auto tracks = awaitResult<ITunesAPI::Fetched<QList<Song>>>(
            [&](auto done) { ITunesAPI::albumTracksFetched(5, &owner, done); });
        EXPECT_EQ(tracks.failed, c.failed);
        EXPECT_EQ(tracks.value.size(), c.count);
        EXPECT_EQ((awaitResult<ITunesAPI::Fetched<QList<Song>>>(
                       [&](auto done) { ITunesAPI::artistTopSongsFetched(5, 10, &owner, done); }).failed),
                  c.failed);
        EXPECT_EQ((awaitResult<ITunesAPI::Fetched<QList<AlbumItem>>>(
                       [&](auto done) { ITunesAPI::artistAlbumsFetched(5, std::nullopt, 50, &owner, done); }).failed),
                  c.failed);
    }

    // A base that is not an address fails before any request: the plain search gives an empty list
    // and the fetched one reports a failure.
    Endpoints e = Endpoints::current();
    e.itunes = "not a base";
    Endpoints::setCurrent(e);
    EXPECT_TRUE(songs().isEmpty());
    EXPECT_TRUE(awaitResult<ITunesAPI::Fetched<QList<Song>>>(
                    [&](auto done) { ITunesAPI::searchSongsFetched("x", 20, &owner, done); }).failed);
}

// Names are compared after trimming and ignoring case ("Night Owls", " night owls\n" and "NIGHT
// OWLS" collapse into id 1), but inner spacing still counts, so "Night  Owls" stays. A nameless
// artist is dropped, and only then is the list cut to the limit.
TEST_F(Catalogue, ArtistsAreDeduplicatedByNameThenTrimmedToTheLimit)
{
    answerWith({
        catalogueArtistItem(1, "Night Owls"),
        catalogueArtistItem(2, " night owls\n"),
        catalogueArtistItem(3, "Night  Owls"),
        without(catalogueArtistItem(4, "Nameless"), {"artistName"}),
        catalogueArtistItem(5, "NIGHT OWLS"),
        catalogueArtistItem(6, "Day Owls"),
    });
    const auto search = [&](int limit) {
        QList<qint64> ids;
        for (const ArtistItem &a :
             awaitResult<QList<ArtistItem>>([&](auto done) { ITunesAPI::searchArtists("owls", limit, &owner, done); }))
            ids.append(a.id);
        return ids;
    };
    EXPECT_EQ(search(8), (QList<qint64>{1, 3, 6}));
    // With limit 2 the third distinct artist (6) is cut; the limit applies to de-duplicated
    // artists, not to raw items.
    EXPECT_EQ(search(2), (QList<qint64>{1, 3}));
    EXPECT_EQ(search(0), QList<qint64>{});
}

// `normalizedTitle` lowercases and trims, drops bracketed parts in round or square brackets
// wherever they stand, and drops release markers after " - ".
TEST(NormalizedTitle, Table)
{
    // The table also pins down that " - ep" goes even when it starts a longer word ("deep - epic"
    // gives "deep ic"), and that an inner line break survives while outer blanks go.
    const std::pair<const char *, const char *> cases[] = {
        {"Morning Tide (Deluxe Edition)", "morning tide"},
        {"  Paper Boats - Single ", "paper boats"},
        {"Song [Remastered] (Live)", "song"},
        {"Blue (Remix) - EP", "blue"},
        {"deep - epic", "deep ic"},
        {"Glass House", "glass house"},
        {"Glass House - Single", "glass house"},
        {"Harbour (Deluxe)", "harbour"},
        {"Harbour [Deluxe Edition]", "harbour"},
        {"(Remastered)Intro", "intro"},
        {"Live [2019] (Acoustic)", "live"},
        {"A-Side - B-Side", "a-side"},
        {"\tLine\nBreaks (Remaster)\n", "line\nbreaks"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ITunesAPI::normalizedTitle(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Only track items count; the artist item and the item marked as a collection are skipped. The
// three titles that normalise to "glass house" keep only the first, and the limit is applied after
// that.
TEST_F(Catalogue, ArtistTopSongsKeepTracksOnePerTitle)
{
    answerWith({
        catalogueArtistItem(909253, "Night Owls"),
        catalogueTrackItem(1, "Glass House"),
        with(catalogueTrackItem(2, "Not a track"), "wrapperType", "collection"),
        catalogueTrackItem(3, "Glass House - Single"),
        catalogueTrackItem(4, "glass house (Live)"),
        catalogueTrackItem(5, "Harbour"),
        catalogueTrackItem(6, "Lanterns"),
    });
    const auto top = [&](int limit) {
        return titles(awaitResult<QList<Song>>([&](auto done) { ITunesAPI::artistTopSongs(909253, limit, &owner, done); }));
    };
    EXPECT_EQ(top(10), (QStringList{"Glass House", "Harbour", "Lanterns"}));
    EXPECT_EQ(top(2), (QStringList{"Glass House", "Harbour"}));
}

// Album tracks keep only items whose wrapper is a track; a collection wrapper or a missing wrapper
// drops the item even though it holds track keys.
TEST_F(Catalogue, AlbumTracksKeepOnlyTrackItems)
{
    answerWith({
        catalogueAlbumItem(501, "Harbour Lights"),
        with(catalogueTrackItem(1, "Collection with track keys"), "wrapperType", "collection"),
        without(catalogueTrackItem(2, "No wrapper"), {"wrapperType"}),
        catalogueTrackItem(3, "One"),
        catalogueTrackItem(4, "One"), // same title stays: album tracks are not de-duplicated
    });
    const QList<Song> tracks =
        awaitResult<QList<Song>>([&](auto done) { ITunesAPI::albumTracks(501, &owner, done); });
    EXPECT_EQ(titles(tracks), (QStringList{"One", "One"}));
}

// The look-up returns the first item that maps to a song and does not check the wrapper type: item
// 1 lacks a title, so item 2, marked as a collection, is returned.
TEST_F(Catalogue, LookupTakesTheFirstItemThatIsASong)
{
    answerWith({
        without(catalogueTrackItem(1, "No title"), {"trackName"}),
        with(catalogueTrackItem(2, "Second"), "wrapperType", "collection"), // no wrapper test here
        catalogueTrackItem(3, "Third"),
    });
    const auto song = lookup("2");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->id, "2");

    answerWith({catalogueAlbumItem(501, "Harbour Lights"), catalogueArtistItem(1, "Night Owls")});
    // An answer holding only an album and an artist has no item that maps to a song, so nothing is
    // returned.
    EXPECT_FALSE(lookup("501"));
}

// Plain song searches apply neither title de-duplication nor the limit: three items come back for
// a limit of 2.
TEST_F(Catalogue, SearchesReturnEveryMappedItemWithoutDeduplicating)
{
    answerWith({catalogueTrackItem(1, "Same"), catalogueTrackItem(2, "Same"), catalogueTrackItem(3, "Same - Single")});
    EXPECT_EQ(titles(songs("same", 2)), (QStringList{"Same", "Same", "Same - Single"}));
}

TEST_F(Catalogue, ResultsForAnOwnerThatIsGoneAreDropped)
{
    // The delay keeps the reply pending while the owner is deleted at about 30 ms; the 400 ms wait
    // gives a late callback time to fire if it were going to.
    answer.delayMs = 150;
    auto *screen = new QObject;
    bool called = false;
    ITunesAPI::searchSongs("x", 20, screen, [&called](const QList<Song> &) { called = true; });
    // Both a plain search and an artist-albums call with a name are covered, and neither callback
    // may run once their owner is gone.
    ITunesAPI::artistAlbums(1, QString("Night Owls"), 50, screen, [&called](const QList<AlbumItem> &) { called = true; });
    QTest::qWait(30);
    delete screen;
    QTest::qWait(400);
    EXPECT_FALSE(called);
}

// The one-pass decoder must read exactly what a JSON document says. A reference built on Qt's
// document reader checks it over generated answers full of nulls, wrong types, escapes and
// unknown nested values.

TEST(SearchAnswerDecoding, AgreesWithADocumentReader)
{
    // Every key the decoder reads is listed, split by the type the records expect, so each
    // generated item covers all of them.
    const char *textKeys[] = {"wrapperType", "kind", "trackName", "collectionName", "artistName", "artworkUrl100",
                              "primaryGenreName", "releaseDate"};
    const char *intKeys[] = {"trackId", "collectionId", "artistId", "trackTimeMillis", "trackCount"};
    const QJsonValue texts[] = {"plain", "", "quote \" back\\slash / tab\t nl\n", QString::fromUtf8("\u00e9\u4e2d\U0001F3B5"),
                                QString(QChar(0x01)), "100x100bb"};
    // Includes a value beyond 2^53, fractions, an out-of-range double and negative zero, which
    // make the number rules differ.
    const QJsonValue numbers[] = {0, -1, 1440857790, qint64(9007199254740993LL), 1.0, 2.5, 1e300, -0.0, 1e15};
    const QJsonValue others[] = {true, false, QJsonArray{1, "a", QJsonArray{}}, QJsonObject{{"x", QJsonObject{{"y", 1}}}}};

    // A fixed seed keeps the 400 generated answers the same on every run, so a failing body can be
    // reproduced from the printed text.
    QRandomGenerator random(20240301);
    int decoded = 0;
    for (int round = 0; round < 400; ++round) {
        QJsonArray results;
        const int n = random.bounded(4);
        for (int k = 0; k < n; ++k) {
            QJsonObject item;
            // Mostly absent, null or well-typed, so that both readers often succeed.
            const auto pick = [&](const char *key, bool integer) {
                // Out of 30 rolls: 4 leave the key absent, 3 write null, 1 writes a value of the
                // wrong kind and the remaining 22 write a value from the key's own list.
                const int roll = random.bounded(30);
                if (roll < 4)
                    return;
                if (roll < 7)
                    item.insert(key, QJsonValue::Null);
                else if (roll == 7)
                    item.insert(key, random.bounded(2) ? others[random.bounded(4)] : (integer ? texts[0] : numbers[0]));
                else
                    item.insert(key, integer ? numbers[random.bounded(9)] : texts[random.bounded(6)]);
            };
            for (const char *key : textKeys)
                pick(key, false);
            for (const char *key : intKeys)
                pick(key, true);
            // Every item also carries an unread "extra" key holding a nested or odd value, which
            // the decoder must skip without failing.
            item.insert("extra", others[random.bounded(4)]);
            results.append(item);
        }
        // About one round in twenty appends a non-object entry to `results`, which the reference
        // is expected to treat like any other item.
        if (random.bounded(20) == 0)
            results.append(others[random.bounded(4)]);
        // Compact and indented output are chosen at random so whitespace handling is exercised
        // between every token.
        const QByteArray body = QJsonDocument(QJsonObject{{"resultCount", n}, {"results", results}}).toJson(
            random.bounded(2) ? QJsonDocument::Compact : QJsonDocument::Indented);
        const auto expected = referenceDecode(body);
        decoded += expected.has_value();
        // `sameItems` compares item lists and also agreement on failure, so a body the reference
        // rejects must be rejected by the decoder too.
        ASSERT_TRUE(sameItems(ITunesAPI::decodeSearchResponse(body), expected)) << body.constData();
    }
    // Without this floor, a generator that mostly produced rejected answers could pass while only
    // testing failure paths.
    EXPECT_GT(decoded, 20); // the generator must exercise successful decodes too
}

TEST(SearchAnswerDecoding, RejectsMalformedText)
{
    const QByteArray good = catalogueAnswer({catalogueTrackItem(1, "Good \\ \"quoted\" \u00e9")});
    // The body is checked valid first, so the prefix loop below proves that truncation alone makes
    // it fail.
    ASSERT_TRUE(ITunesAPI::decodeSearchResponse(good));
    // Every cut of a valid answer is malformed.
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        ASSERT_FALSE(ITunesAPI::decodeSearchResponse(good.left(cut))) << cut;

    // Malformed cases include trailing commas, a missing colon, bad numbers, literals and escapes,
    // a raw control character, invalid byte sequences, an out-of-range number, trailing text,
    // single quotes, an empty body and a bare null.
    const char *bodies[] = {
        R"({"results":[],})",       R"({"results":[1,]})",        R"({"results" []})",
        R"({"results":[{"a":01}]})", R"({"results":[{"a":1.}]})",  R"({"results":[{"a":-}]})",
        R"({"results":[{"a":tru}]})", R"({"results":[{"a":"\x"}]})", R"({"results":[{"a":"\u12G4"}]})",
        "{\"results\":[{\"a\":\"\t\"}]}", "{\"results\":[{\"a\":\"\xC3\x28\"}]}", "{\"results\":[{\"a\":\"\xED\xA0\x80\"}]}",
        "{\"results\":[{\"a\":\"\xC0\x80\"}]}", R"({"results":[{"a":1e400}]})", R"({"results":[]} {})",
        R"({'results':[]})",        "",                            "null",
    };
    for (const char *body : bodies)
        EXPECT_FALSE(ITunesAPI::decodeSearchResponse(body)) << body;

    // Six hundred nested arrays under an unread key must still be refused, so nesting depth is
    // limited even for values the decoder skips.
    std::string deep = R"({"results":[{"x":)" + std::string(600, '[') + std::string(600, ']') + "}]}";
    EXPECT_FALSE(ITunesAPI::decodeSearchResponse(QByteArray::fromStdString(deep)));

    // Escaped keys and values read like plain ones; a repeated key counts by its last value.
    const auto items = ITunesAPI::decodeSearchResponse(
        R"({"results":[{"track\u0049d":5,"trackName":"A\u00e9\ud83c\udfb5","artistName":"x","trackId":6}]})");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1);
    // The first key is an escaped spelling of trackId, so it and the later plain trackId are one
    // key, and the last value, 6, wins.
    EXPECT_EQ(items->first().trackId, 6);
    // A surrogate pair written as two escapes must join into one code point, not two replacement
    // characters.
    EXPECT_EQ(items->first().trackName, QString::fromUtf8("A\u00e9\U0001F3B5"));
}

// Beyond 2^53 only integer text says a whole number exactly: "9007199254740993.0" arrives as
// ...992, so an id written that way is refused rather than read as another id.
TEST(SearchAnswerDecoding, AWholeNumberThatMayHaveBeenRoundedIsRefused)
{
    // Returns nothing when the answer is refused, otherwise the decoded trackId (itself optional);
    // that is why the checks compare against a nested optional.
    const auto trackId = [](const char *number) {
        const auto items = ITunesAPI::decodeSearchResponse(QByteArray(R"({"results":[{"trackId":)") + number + "}]}");
        return items ? std::optional(items->first().trackId) : std::nullopt;
    };
    EXPECT_EQ(trackId("9007199254740993"), std::optional<std::optional<qint64>>(9007199254740993LL));
    // Text with a fraction is accepted only while its value stays below 2^53, so
    // 9007199254740991.0 is read and 9007199254740992.0 is refused.
    EXPECT_EQ(trackId("9007199254740991.0"), std::optional<std::optional<qint64>>(9007199254740991LL));
    EXPECT_EQ(trackId("9007199254740992.0"), std::nullopt);
    EXPECT_EQ(trackId("9007199254740993.0"), std::nullopt);
    // Exponent text is refused even though it names a whole number, because its value lies beyond
    // 2^53.
    EXPECT_EQ(trackId("9300E14"), std::nullopt);
}

// U+FEFF is a character like any other inside a string: kept wherever it stands, and a key that
// carries one is another key.
TEST(SearchAnswerDecoding, KeepsAZeroWidthNoBreakSpaceWhereverItStands)
{
    // Each case places raw or escaped U+FEFF before, after or around other text inside a string
    // value; none of them may be stripped.
    const QString bom(QChar(0xFEFF));
    const struct {
        const char *name;
        QString expected;
    } cases[] = {
        {"\xEF\xBB\xBFOpens", bom + "Opens"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFTwice", bom + bom + "Twice"},
        {"Ends\xEF\xBB\xBF", "Ends" + bom},
        {"\\u00e9\xEF\xBB\xBF" "After an escape", QString::fromUtf8("\u00e9") + bom + "After an escape"},
        {"\xEF\xBB\xBF\\u00e9", bom + QString::fromUtf8("\u00e9")},
        {"\\ufeffEscaped", bom + "Escaped"},
    };
    for (const auto &c : cases) {
        const auto items = ITunesAPI::decodeSearchResponse(QByteArray(R"({"results":[{"trackName":")") + c.name + R"("}]})");
        ASSERT_TRUE(items && items->size() == 1) << c.name;
        EXPECT_EQ(items->first().trackName, c.expected) << c.name;
    }

    // With U+FEFF at the start of the key it is a different key, so the item carries no trackName
    // at all.
    const auto items = ITunesAPI::decodeSearchResponse("{\"results\":[{\"\xEF\xBB\xBFtrackName\":\"x\"}]}");
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_FALSE(items->first().trackName);
}
