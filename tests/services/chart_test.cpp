/*
 * Tests the chart, catalogue-lookup and studio-album-title calls of ITunesAPI against a
 * FakeHttpServer, along with the pure helpers they rely on. The Feeds fixture routes four GET
 * paths to lambdas that return mutable FakeResponse fields, so a test reassigns a field and the
 * next request gets the new answer. Helpers wrap each callback API in awaitResult and return its
 * value directly. artistAlbums is expected to call the lookup first and then the artist search and
 * the release-group pages. It narrows the albums by the titles it finds and keeps every album when
 * that filter cannot be built or matches nothing.
 */
#include "services/ITunesAPI.h"

#include "platform/endpoints/Endpoints.h"

#include "CatalogueAwait.h"
#include "CatalogueFixtures.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorvane;
using namespace sorvane::test;
using Query = QList<QPair<QString, QString>>;

namespace {

// The chart test compares the request target to this whole string, so the chart request may add no
// query string to it.
const QString kChartPath = "/api/v2/us/music/most-played/12/albums.json";

// A response that closes the connection without answering, which simulates a transport failure as
// opposed to a bad body.
FakeResponse dropped()
{
    FakeResponse r;
    r.dropConnection = true;
    return r;
}

// Artist-search body whose count always equals the number of artists passed; the created field is
// fixed filler.
QByteArray artistsAnswer(const QJsonArray &artists)
{
    return QJsonDocument(QJsonObject{{"created", "2024-03-01T00:00:00.000Z"}, {"count", artists.size()}, {"artists", artists}})
        .toJson(QJsonDocument::Compact);
}

// One release group per title, with id "g-" plus the title. Because release-group-count equals the
// number of groups, one page holds the whole answer.
QByteArray groupsAnswer(const QStringList &titles)
{
    QJsonArray groups;
    for (const QString &t : titles)
        groups.append(QJsonObject{{"id", "g-" + t}, {"title", t}, {"primary-type", "Album"}});
    return QJsonDocument(QJsonObject{{"release-group-count", groups.size()}, {"release-groups", groups}})
        .toJson(QJsonDocument::Compact);
}

// Builds an AlbumItem with a fixed artist, for the selectAlbums tests, which need no network.
AlbumItem album(qint64 id, const QString &title)
{
    AlbumItem a;
    a.id = id;
    a.title = title;
    a.artist = "Night Owls";
    return a;
}

// Reduces albums to their titles so that expectations compare ordered title lists.
QStringList titlesOf(const QList<AlbumItem> &albums)
{
    QStringList out;
    for (const AlbumItem &a : albums)
        out.append(a.title);
    return out;
}

class Feeds : public ::testing::Test {
protected:
    // Each route captures this and returns the field at request time, not a copy taken here.
    // Reassigning chart, lookup, artists or groups later in a test therefore changes later answers
    // without routing again.
    void SetUp() override
    {
        pointEndpointsAt(server.baseUrl());
        server.route("GET", kChartPath, [this](const RecordedRequest &) { return chart; });
        server.route("GET", "/lookup", [this](const RecordedRequest &) { return lookup; });
        server.route("GET", "/ws/2/artist", [this](const RecordedRequest &) { return artists; });
        server.route("GET", "/ws/2/release-group", [this](const RecordedRequest &) { return groups; });
    }

    // awaitResult starts the call with a completion and waits for it. The fixture-lived owner
    // keeps the result from being dropped.
    QList<AlbumItem> topAlbums(int count = 12)
    {
        return awaitResult<QList<AlbumItem>>([&](auto done) { ITunesAPI::topAlbums(count, &owner, done); });
    }

    // Same call, but Fetched also carries a failed flag, which tells an empty chart apart from a
    // fetch that did not decode.
    ITunesAPI::Fetched<QList<AlbumItem>> topAlbumsFetched()
    {
        return awaitResult<ITunesAPI::Fetched<QList<AlbumItem>>>(
            [&](auto done) { ITunesAPI::topAlbumsFetched(12, &owner, done); });
    }

    // A nullopt result means the title set could not be built; an empty set is a valid answer.
    std::optional<ITunesAPI::TitleSet> studioTitles(const QString &name)
    {
        return awaitResult<std::optional<ITunesAPI::TitleSet>>(
            [&](auto done) { ITunesAPI::studioAlbumTitles(name, &owner, done); });
    }

    // The artist id matches catalogueArtistItem in the default lookup. A nullopt name means no
    // filter is asked for.
    QStringList artistAlbums(const std::optional<QString> &name, int limit = 50)
    {
        return titlesOf(awaitResult<QList<AlbumItem>>(
            [&](auto done) { ITunesAPI::artistAlbums(909253, name, limit, &owner, done); }));
    }

    // Request paths in the order the server recorded them, used to check the order of the calls.
    QStringList paths() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests())
            out.append(r.path);
        return out;
    }

    FakeHttpServer server;
    QObject owner;
    FakeResponse chart = FakeHttpServer::json(chartAnswer({}));
    // Default lookup: one artist and three albums. Albums 1 and 2 share the key "midnight road",
    // so only the first survives selection, which is why the all-albums lists in these tests omit
    // plain "Midnight Road".
    FakeResponse lookup = FakeHttpServer::json(catalogueAnswer({
        catalogueArtistItem(909253, "Night Owls"),
        catalogueAlbumItem(1, "Midnight Road (Deluxe Edition)"),
        catalogueAlbumItem(2, "Midnight Road"),
        catalogueAlbumItem(3, "Live at Dusk"),
    }));
    // Default artist search. The release-group request is expected to name mb-1.
    FakeResponse artists = FakeHttpServer::json(artistsAnswer({QJsonObject{{"id", "mb-1"}, {"name", "Night Owls"}, {"score", 100}},
                                                               QJsonObject{{"id", "mb-2"}, {"name", "Night Owl"}}}));
    // A single group, "Midnight Road", so the filter keeps the Deluxe edition by key and drops
    // "Live at Dusk".
    FakeResponse groups = FakeHttpServer::json(groupsAnswer({"Midnight Road"}));
};

} // namespace

TEST_F(Feeds, TopAlbumsAsksTheChartAndMapsEveryEntryInOrder)
{
    // A removed releaseDate and a null one must both map to an empty year.
    QJsonObject noDate = chartEntry("300", "No Date");
    noDate.remove("releaseDate");
    QJsonObject nullDate = chartEntry("400", "Null Date");
    nullDate.insert("releaseDate", QJsonValue::Null);
    chart = FakeHttpServer::json(chartAnswer({
        chartEntry("1440857781", "Harbour Lights"),
        chartEntry("12a4", "Lettered Id", "Day Owls"),
        noDate,
        nullDate,
        chartEntry("1440857781", "Harbour Lights"), // the feed is taken as it is, repeats included
    }));
    const QList<AlbumItem> albums = topAlbums(12);
    // One request only: the chart is read in a single call, with no paging or follow-up.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, kChartPath.toUtf8());

    // Full expected item for the first entry. It has no track count and no artist id, since the
    // chart does not carry them.
    AlbumItem first;
    first.id = 1440857781;
    first.title = "Harbour Lights";
    first.artist = "Night Owls";
    first.artworkURL = QUrl("https://is1-ssl.mzstatic.example/image/thumb/c/600x600bb.jpg");
    first.year = "2024";
    ASSERT_EQ(albums.size(), 5);
    EXPECT_EQ(albums[0], first);
    // "12a4" is not a decimal number, so its id reads as 0 instead of failing the whole chart.
    EXPECT_EQ(albums[1].id, 0);
    EXPECT_EQ(albums[1].artist, "Day Owls");
    EXPECT_EQ(albums[2].year, "");
    EXPECT_EQ(albums[3].year, "");
    EXPECT_EQ(albums[4], first);
    // Every mapped item leaves trackCount at 0 and artistId empty.
    for (const AlbumItem &a : albums) {
        EXPECT_EQ(a.trackCount, 0);
        EXPECT_FALSE(a.artistId);
    }
}

TEST(ChartEntry, IdReadsAsASignedDecimalOrZero)
{
    // Ids accept one optional sign and ASCII digits within the qint64 range; anything else gives
    // 0. For example, "9223372036854775808" is max + 1 and overflows to 0, while "-0" reads as 0.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const std::pair<const char *, qint64> cases[] = {
        {"1440857781", 1440857781}, {"+42", 42}, {"-7", -7}, {"007", 7}, {"-0", 0},
        {"9223372036854775807", max}, {"-9223372036854775808", min},
        {"9223372036854775808", 0}, {"-9223372036854775809", 0}, {"99999999999999999999", 0},
        {"12a4", 0}, {"", 0}, {"+", 0}, {"-", 0}, {" 12", 0}, {"12 ", 0}, {"1.0", 0}, {"0x1F", 0}, {"+-1", 0},
        {"\u0661\u0662", 0}, // digits of another script
    };
    // Only the id varies between cases; the other RSSItem fields are fixed valid values.
    for (const auto &[id, expected] : cases) {
        ITunesAPI::RSSItem item{QString::fromUtf8(id), "T", "A", "https://a.example/100x100bb.jpg", QString("2024")};
        EXPECT_EQ(ITunesAPI::albumFromChartItem(item).id, expected) << id;
    }
}

TEST_F(Feeds, ChartAnswersThatDoNotDecodeGiveNoAlbums)
{
    // Builds a chart of one good entry plus one altered entry, where Undefined means the key is
    // removed. Expecting no albums at all shows that one bad entry spoils the whole answer, not
    // just itself.
    const auto entryWith = [](const char *key, const QJsonValue &value) {
        QJsonObject e = chartEntry("1", "Harbour Lights");
        if (value.isUndefined())
            e.remove(key);
        else
            e.insert(key, value);
        return chartAnswer({chartEntry("2", "Fine"), e});
    };
    // Cases: a required string removed or null, an id or date of the wrong JSON type, feed shapes
    // without a results array, an array holding a non-object, and a body that is not JSON.
    const QByteArray bodies[] = {
        entryWith("name", QJsonValue::Undefined),
        entryWith("id", QJsonValue::Undefined),
        entryWith("artistName", QJsonValue::Null),
        entryWith("artworkUrl100", QJsonValue::Undefined),
        entryWith("id", 1440857781),
        entryWith("releaseDate", 2024),
        R"({"feed":{}})",
        R"({"feed":{"results":{}}})",
        R"({"feed":{"results":[1]}})",
        R"({"feed":null})",
        R"({"results":[]})",
        "not json",
    };
    // Both entry points are checked on each body: topAlbums gives an empty list, while
    // topAlbumsFetched marks the fetch as failed.
    for (const QByteArray &body : bodies) {
        chart = FakeHttpServer::json(body);
        EXPECT_TRUE(topAlbums().isEmpty()) << body.constData();
        EXPECT_TRUE(topAlbumsFetched().failed) << body.constData();
    }
    // A dropped connection fails the same way a body that does not decode does.
    chart = dropped();
    EXPECT_TRUE(topAlbums().isEmpty());
    EXPECT_TRUE(topAlbumsFetched().failed);

    // A readable chart with status 503 still yields its one entry and is not marked failed.
    chart = FakeHttpServer::json(chartAnswer({chartEntry("2", "Fine")}), 503); // status is not looked at
    EXPECT_EQ(topAlbums().size(), 1);
    EXPECT_FALSE(topAlbumsFetched().failed);

    // An empty chart is the feed's answer, not a failure.
    chart = FakeHttpServer::json(chartAnswer({}));
    // failed is false and the value is empty, which separates a real empty chart from the failures
    // above.
    const auto empty = topAlbumsFetched();
    EXPECT_FALSE(empty.failed);
    EXPECT_TRUE(empty.value.isEmpty());
}

TEST_F(Feeds, StudioTitlesAskForTheArtistThenItsAlbumGroups)
{
    // Titles are expected to be trimmed (spaces and line break), lowercased and de-duplicated. "
    // Midnight Road \n" and "Midnight Road" both become "midnight road", so three groups give two
    // titles.
    groups = FakeHttpServer::json(groupsAnswer({" Midnight Road \n", "LIVE AT DUSK", "Midnight Road"}));
    const auto titles = studioTitles("Simon & Garfunkel");
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, (ITunesAPI::TitleSet{"midnight road", "live at dusk"}));

    // The artist search comes first, since its id is needed by the release-group request.
    ASSERT_EQ(paths(), (QStringList{"/ws/2/artist", "/ws/2/release-group"}));
    const RecordedRequest search = server.requests()[0];
    const RecordedRequest release = server.requests()[1];
    // The raw query encodes the space as %20 and the ampersand as %26. The decoded items therefore
    // give back the name whole, as one value.
    EXPECT_EQ(search.queryItems(), (Query{{"query", "Simon & Garfunkel"}, {"fmt", "json"}}));
    EXPECT_EQ(search.rawQuery(), "query=Simon%20%26%20Garfunkel&fmt=json");
    // Release groups are asked for as type album, 100 per page starting at offset 0, in JSON.
    EXPECT_EQ(release.queryItems(),
              (Query{{"artist", "mb-1"}, {"type", "album"}, {"limit", "100"}, {"offset", "0"}, {"fmt", "json"}}));
    // Both requests carry the same fixed User-Agent header.
    for (const RecordedRequest &r : server.requests())
        EXPECT_EQ(r.header("User-Agent"), "Sorvane/1.1.0 ( support@sorvane.app )");

    // Names holding "/", "+", "&", "=" or "?" must each round-trip as one query value and must not
    // add or split items.
    for (const char *name : {"AC/DC", "C++", "R&B", "+123", "name=x?y"}) {
        server.clearRequests();
        studioTitles(name);
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().first().queryItems(), (Query{{"query", name}, {"fmt", "json"}})) << name;
    }

    // An artist id is a value like any other: it cannot add query items.
    artists = FakeHttpServer::json(artistsAnswer({QJsonObject{{"id", "mb-1&type=single"}}}));
    server.clearRequests();
    studioTitles("x");
    // Search and release groups: the odd id still leads to exactly one group request, holding the
    // whole id as its artist value.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].queryItems(),
              (Query{{"artist", "mb-1&type=single"}, {"type", "album"}, {"limit", "100"}, {"offset", "0"}, {"fmt", "json"}}));
}

TEST_F(Feeds, StudioTitlesReadEveryPageOfAlbumGroups)
{
    // `total` groups, "Album n"; the studio album the listener misses sits on the second page.
    int total = 130;
    bool failSecondPage = false;
    // Replaces the fixture's group route. It captures total and failSecondPage by reference, so
    // later assignments change the pages. A page serves indices from offset up to min(total,
    // offset + limit), and index 120 is "Midnight Road".
    server.route("GET", "/ws/2/release-group", [&](const RecordedRequest &r) {
        const int offset = r.query("offset").toInt();
        const int limit = r.query("limit").toInt();
        if (failSecondPage && offset > 0) {
            FakeResponse dropped;
            dropped.dropConnection = true;
            return dropped;
        }
        QJsonArray groups;
        for (int i = offset; i < std::min(total, offset + limit); ++i)
            groups.append(QJsonObject{{"id", QString::number(i)}, {"title", i == 120 ? "Midnight Road" : "Album " + QString::number(i)}});
        return FakeHttpServer::json(QJsonDocument(QJsonObject{{"release-group-count", total}, {"release-groups", groups}})
                                        .toJson(QJsonDocument::Compact));
    });

    auto titles = studioTitles("Night Owls");
    ASSERT_TRUE(titles);
    // With total 130 and limit 100, offset 0 gives 100 groups and offset 100 gives 30. That makes
    // 129 distinct "album n" titles plus "midnight road", 130 in all.
    EXPECT_EQ(titles->size(), 130);
    EXPECT_TRUE(titles->contains("midnight road"));
    const auto pages = server.requestsTo("/ws/2/release-group");
    ASSERT_EQ(pages.size(), 2);
    // The second page starts where the first page's 100 groups ended.
    EXPECT_EQ(pages[1].query("offset"), "100");

    // A page that fails spoils the set: a partial one would drop the albums it lacks.
    failSecondPage = true;
    EXPECT_FALSE(studioTitles("Night Owls"));

    // A count far beyond reason is read only up to a bound.
    failSecondPage = false;
    total = 100000;
    server.clearRequests();
    // total 100000 would take 1000 pages of 100.
    titles = studioTitles("Night Owls");
    ASSERT_TRUE(titles);
    // Reading is expected to stop after 10 pages, 1000 groups, and still return a set rather than
    // nullopt.
    EXPECT_EQ(server.requestsTo("/ws/2/release-group").size(), 10);
}

TEST_F(Feeds, StudioTitlesFailQuietly)
{
    struct Case {
        const char *name;
        FakeResponse artists;
        FakeResponse groups;
        std::optional<ITunesAPI::TitleSet> expected;
    };
    // The good defaults are kept so that each case can pair one broken response with a working
    // one.
    const FakeResponse goodArtists = artists;
    const FakeResponse goodGroups = groups;
    // Any unusable artist answer (no match, wrong shape, wrong type, not JSON, dropped) gives
    // nullopt, and so does any unusable group answer. No groups gives an empty set, and an error
    // status with a readable body is still read.
    const Case cases[] = {
        {"unknown artist", FakeHttpServer::json(artistsAnswer({})), goodGroups, std::nullopt},
        {"no artists key", FakeHttpServer::json(R"({"count":0})"), goodGroups, std::nullopt},
        {"artists of another type", FakeHttpServer::json(R"({"artists":{}})"), goodGroups, std::nullopt},
        {"artist without id", FakeHttpServer::json(R"({"artists":[{"name":"x"}]})"), goodGroups, std::nullopt},
        {"artist id a number", FakeHttpServer::json(R"({"artists":[{"id":5}]})"), goodGroups, std::nullopt},
        {"artist search not json", FakeHttpServer::text("<html>rate limited</html>", "text/html", 503), goodGroups, std::nullopt},
        {"artist search dropped", dropped(), goodGroups, std::nullopt},
        {"no release groups key", goodArtists, FakeHttpServer::json(R"({"count":0})"), std::nullopt},
        {"group without title", goodArtists, FakeHttpServer::json(R"({"release-groups":[{"id":"g"}]})"), std::nullopt},
        {"group title a number", goodArtists, FakeHttpServer::json(R"({"release-groups":[{"title":1}]})"), std::nullopt},
        {"groups dropped", goodArtists, dropped(), std::nullopt},
        {"no groups", goodArtists, FakeHttpServer::json(groupsAnswer({})), ITunesAPI::TitleSet{}},
        {"error status, readable body", goodArtists, FakeHttpServer::json(groupsAnswer({"A"}), 500), ITunesAPI::TitleSet{"a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        artists = c.artists;
        groups = c.groups;
        EXPECT_EQ(studioTitles("Night Owls"), c.expected);
    }
}

TEST(AlbumSelection, NarrowsToTheSetOrFallsBackToAllAlbums)
{
    const QList<AlbumItem> albums = {album(1, "Midnight Road (Deluxe Edition)"), album(2, "Midnight Road"),
                                     album(3, "Live at Dusk")};
    const QStringList all = {"Midnight Road (Deluxe Edition)", "Live at Dusk"};
    // Pure selection, with no network. A set entry matches either an album's key (here the title
    // without its parenthesised part) or its whole lowercased title. A later album with a repeated
    // key is dropped.
    struct Case {
        const char *name;
        std::optional<ITunesAPI::TitleSet> set;
        QStringList expected;
    };
    // An absent set, an empty set and a set matching nothing all fall back to every album. The
    // fallback still drops the repeated "Midnight Road".
    const Case cases[] = {
        {"key match, repeat dropped", ITunesAPI::TitleSet{"midnight road"}, {"Midnight Road (Deluxe Edition)"}},
        {"both match", ITunesAPI::TitleSet{"midnight road", "live at dusk"}, all},
        {"no set", std::nullopt, all},
        {"empty set", ITunesAPI::TitleSet{}, all},
        {"nothing matches", ITunesAPI::TitleSet{"elsewhere"}, all},
        {"plain title only", ITunesAPI::TitleSet{"midnight road (deluxe edition)"}, {"Midnight Road (Deluxe Edition)"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titlesOf(ITunesAPI::selectAlbums(albums, c.set)), c.expected) << c.name;

    // A plain title that holds " - " passes although its key is cut short.
    const QList<AlbumItem> dashed = {album(4, "Songs - Live"), album(5, "Songs")};
    // Only the dashed album is expected back; "Songs" is not kept.
    EXPECT_EQ(titlesOf(ITunesAPI::selectAlbums(dashed, ITunesAPI::TitleSet{"songs - live"})), QStringList{"Songs - Live"});
}

TEST_F(Feeds, ArtistAlbumsNarrowToStudioAlbumsAfterTheLookup)
{
    // The lookup runs first, and the filter's two requests follow it, using the name given.
    EXPECT_EQ(artistAlbums(QString("Night Owls")), QStringList{"Midnight Road (Deluxe Edition)"});
    EXPECT_EQ(paths(), (QStringList{"/lookup", "/ws/2/artist", "/ws/2/release-group"}));
    EXPECT_EQ(server.requests()[1].query("query"), "Night Owls");
}

TEST_F(Feeds, ArtistAlbumsKeepEveryAlbumWhenTheFilterCannotHelp)
{
    const QStringList all = {"Midnight Road (Deluxe Edition)", "Live at Dusk"};
    const FakeResponse goodArtists = artists;
    const FakeResponse goodGroups = groups;
    struct Case {
        const char *name;
        FakeResponse artists;
        FakeResponse groups;
    };
    const Case cases[] = {
        {"unknown artist", FakeHttpServer::json(artistsAnswer({})), goodGroups},
        {"artist search fails", dropped(), goodGroups},
        {"groups fail", goodArtists, dropped()},
        {"no groups", goodArtists, FakeHttpServer::json(groupsAnswer({}))},
        {"no group matches", goodArtists, FakeHttpServer::json(groupsAnswer({"Elsewhere"}))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        artists = c.artists;
        groups = c.groups;
        EXPECT_EQ(artistAlbums(QString("Night Owls")), all);
    }

    // No name: no filter and no request for it.
    server.clearRequests();
    // No name means no filter: only the lookup is requested and every album is kept.
    EXPECT_EQ(artistAlbums(std::nullopt), all);
    EXPECT_EQ(paths(), QStringList{"/lookup"});

    // An empty name is still a name; a failed look-up still asks.
    artists = goodArtists;
    groups = goodGroups;
    lookup = dropped();
    server.clearRequests();
    // The lookup fails, so there are no albums, but the empty name still drives the search (query
    // "") and the group request.
    EXPECT_EQ(artistAlbums(QString("")), QStringList{});
    // (The network layer may resend a GET whose kept-alive connection closed unanswered.)
    ASSERT_GE(paths().size(), 3);
    // Retries may add extra requests, so only the first path and the last two paths are checked.
    EXPECT_EQ(paths().first(), "/lookup");
    EXPECT_EQ(paths().mid(paths().size() - 2), (QStringList{"/ws/2/artist", "/ws/2/release-group"}));
    EXPECT_EQ(server.requestsTo("/ws/2/artist").first().queryItems(), (Query{{"query", ""}, {"fmt", "json"}}));
}

TEST_F(Feeds, ArtistAlbumsTrimToTheCallersLimit)
{
    QJsonArray many;
    for (int i = 0; i < 80; ++i)
        many.append(catalogueAlbumItem(i, QStringLiteral("Album %1").arg(i)));
    many.append(catalogueAlbumItem(99, "Album 3 (Deluxe)"));
    lookup = FakeHttpServer::json(catalogueAnswer(many));
    // 81 albums: "Album 3 (Deluxe)" repeats the key of "Album 3" and is dropped, and the remaining
    // 80 are cut to the first 50.
    const QStringList albums = artistAlbums(std::nullopt, 50);
    EXPECT_EQ(albums.size(), 50);
    EXPECT_EQ(albums.first(), "Album 0");
    // For a caller limit of 50, the lookup is expected to be asked for 150 entries.
    EXPECT_EQ(server.requests().first().query("limit"), "150");

    // The default group "Midnight Road" matches none of these titles, so the fallback list is cut
    // to the single first album.
    EXPECT_EQ(artistAlbums(QString("Night Owls"), 1), QStringList{"Album 0"}); // nothing matches: all, trimmed
    EXPECT_EQ(artistAlbums(std::nullopt, 0), QStringList{});
}

TEST_F(Feeds, ArtistAlbumsForAnOwnerThatIsGoneAreDropped)
{
    // The screen goes away while the filter's first request is still out.
    artists.delayMs = 200;
    // A raw pointer is needed because the owner is deleted while the filter's search is held by
    // the 200 ms delay.
    auto *screen = new QObject;
    bool called = false;
    ITunesAPI::artistAlbums(909253, QString("Night Owls"), 50, screen, [&called](const QList<AlbumItem> &) { called = true; });
    // The owner is deleted only once the search request has reached the server, so the call is
    // really in flight.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/ws/2/artist").size() == 1; }));
    delete screen;
    // The wait is longer than the 200 ms delay. If it ran, the callback would have fired and the
    // group request would have been sent; the test expects neither.
    QTest::qWait(400);
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.requestsTo("/ws/2/release-group").isEmpty());
}
