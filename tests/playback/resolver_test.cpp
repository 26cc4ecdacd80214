/*
 * Tests VideoResolver, which turns a song into a list of candidate video ids. It first asks the
 * server's candidates endpoint and falls back to scanning a results page when that answer is
 * unusable. Non-empty lists are kept in a size-limited, least-recently-asked-for cache, and every
 * answer reaches a callback through the event loop, tied to an owner QObject. The fixture points
 * all endpoints at a FakeHttpServer and resets the static cache and its limit around each test.
 * The static helpers scanVideoIds and isValidVideoId are tested directly at the end.
 */
#include "playback/VideoResolver.h"
#include "platform/endpoints/Endpoints.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <optional>

// Readable failure output for text values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Exact User-Agent the results-page request must send; the candidates request is checked not to
// send it.
const QByteArray kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36";
// Cookie value expected only on the results-page request; the candidates request must carry no
// Cookie header at all.
const QByteArray kCookie = "CONSENT=YES+cb.20210328-17-p0.en+FX+805";

// Only id, title and artist are set, since requests are built from title and artist and the cache
// is checked by replaying the same song.
Song song(const QString &id, const QString &title = "Title", const QString &artist = "Artist")
{
    Song s;
    s.id = id;
    s.title = title;
    s.artist = artist;
    return s;
}

// A results page with the given ids embedded the way the real page carries them.
QByteArray page(const QStringList &ids)
{
    // Each id becomes a "videoId":"..." pair, the form scanVideoIds matches; the trailing comma
    // after the last entry does not matter because the scan looks for that pattern rather than
    // parsing JSON.
    QByteArray out = "<html><script>var ytInitialData = {\"contents\":[";
    for (const QString &id : ids)
        out += "{\"videoRenderer\":{\"videoId\":\"" + id.toUtf8() + "\",\"title\":\"x\"}},";
    return out + "]};</script></html>";
}

class ResolverTest : public ::testing::Test {
protected:
    // The cache is static and outlives a test, so it is emptied here and again in TearDown.
    void SetUp() override
    {
        pointEndpointsAt(server.baseUrl());
        VideoResolver::clearCache();
    }
    void TearDown() override
    {
        VideoResolver::clearCache();
        // Restores the default limit, so a test that shrinks it does not affect the next one.
        VideoResolver::setCacheLimit(VideoResolver::kCachedSongs);
    }

    void serverAnswers(const QByteArray &body) { server.route("GET", "/api/youtube/candidates", FakeHttpServer::json(body)); }
    void resultsAnswer(const QByteArray &body) { server.route("GET", "/results", FakeHttpServer::text(body)); }

    QStringList resolve(const Song &s) { return resolveFully(s).ids; }

    // Pumps events until the callback fires; if it never does, the expectation fails and the
    // marker list "<no answer>" is returned so the caller's comparison fails too.
    VideoResolver::Candidates resolveFully(const Song &s)
    {
        std::optional<VideoResolver::Candidates> got;
        VideoResolver::candidates(s, &owner, [&](const VideoResolver::Candidates &found) { got = found; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(QStringList{"<no answer>"});
    }

    // Paths asked for, in order. The network layer resends a GET once when a kept-alive
    // connection drops, so a repeat in a row counts once.
    QStringList paths() const
    {
        QStringList out;
        for (const auto &r : server.requests())
            if (out.isEmpty() || out.last() != r.path)
                out << r.path;
        return out;
    }

    FakeHttpServer server;
    QObject owner;
};

const QString kCandidates = "/api/youtube/candidates";
const QString kResults = "/results";

// A usable server list comes back as given, duplicates and order kept, and the results page is
// never asked for.
TEST_F(ResolverTest, ServerListIsReturnedInOrderWithDuplicatesAndCached)
{
    serverAnswers(R"(["bbbbbbbbbbb","aaaaaaaaaaa","bbbbbbbbbbb"])");
    resultsAnswer(page({"ccccccccccc"}));

    EXPECT_EQ(resolve(song("1")), (QStringList{"bbbbbbbbbbb", "aaaaaaaaaaa", "bbbbbbbbbbb"}));
    EXPECT_EQ(paths(), QStringList{kCandidates});

    // A replay is answered from the cache without any request.
    server.clearRequests();
    EXPECT_EQ(resolve(song("1")), (QStringList{"bbbbbbbbbbb", "aaaaaaaaaaa", "bbbbbbbbbbb"}));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ResolverTest, ServerIdsThatAreNotVideoIdsAreDropped)
{
    // Only the two 11-character entries from the id alphabet survive: "short" has 5 characters,
    // the twelve-a entry has 12, one has spaces, one has a quote and parentheses, and one ends in
    // a non-ASCII letter.
    serverAnswers(R"(["x');alert(1);('","aaaaaaaaaaa","short","aaaaaaaaaaaa","a a a a a a","bbbbbbbbbb-","ccccccccc_é"])");
    EXPECT_EQ(resolve(song("1")), (QStringList{"aaaaaaaaaaa", "bbbbbbbbbb-"}));
    EXPECT_EQ(paths(), QStringList{kCandidates});
}

TEST_F(ResolverTest, UnusableServerAnswerFallsBackToResultsPageWhichIsCached)
{
    // A single non-string element rejects the whole array, unlike invalid string ids, which are
    // dropped one by one; with nothing usable, the results page is fetched and its ids are cached
    // like server ids.
    const struct {
        const char *name;
        std::optional<QByteArray> body; // nothing: the connection drops
    } cases[] = {
        {"empty array", QByteArray("[]")},
        {"not an array", QByteArray(R"({"ids":["aaaaaaaaaaa"]})")},
        {"array with a number", QByteArray(R"(["aaaaaaaaaaa",5])")},
        {"not json", QByteArray("<html>")},
        {"only invalid ids", QByteArray(R"(["x');alert(1);('"])")},
        {"transport failure", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VideoResolver::clearCache();
        server.clearRequests();
        if (c.body) {
            serverAnswers(*c.body);
        } else {
            FakeResponse drop;
            drop.dropConnection = true;
            server.route("GET", kCandidates, drop);
        }
        resultsAnswer(page({"ddddddddddd", "eeeeeeeeeee"}));

        EXPECT_EQ(resolve(song("7")), (QStringList{"ddddddddddd", "eeeeeeeeeee"}));
        EXPECT_EQ(paths(), (QStringList{kCandidates, kResults}));

        server.clearRequests();
        EXPECT_EQ(resolve(song("7")), (QStringList{"ddddddddddd", "eeeeeeeeeee"}));
        EXPECT_EQ(server.requestCount(), 0);
    }
}

// An empty outcome is not cached, so the second call issues both requests again and now finds the
// id.
TEST_F(ResolverTest, EmptyResultIsNotCached)
{
    serverAnswers("[]");
    FakeResponse drop;
    drop.dropConnection = true;
    server.route("GET", kResults, drop);

    EXPECT_EQ(resolve(song("9")), QStringList{});
    EXPECT_EQ(paths(), (QStringList{kCandidates, kResults}));

    // Back online: the same song is asked for again and now resolves.
    server.clearRequests();
    resultsAnswer(page({"fffffffffff"}));
    EXPECT_EQ(resolve(song("9")), QStringList{"fffffffffff"});
    EXPECT_EQ(paths(), (QStringList{kCandidates, kResults}));
}

// A long run of ever new songs keeps only the most recently asked-for songs' lists: the
// least recently asked-for song makes way, a replayed one is kept.
TEST_F(ResolverTest, CacheKeepsOnlyTheMostRecentlyAskedForSongs)
{
    // With a limit of 2: after A and B both are cached; the hit on A makes B the least recent; C
    // then evicts B. A and C replay without requests, while B needs the candidates request again.
    VideoResolver::setCacheLimit(2);
    serverAnswers(R"(["aaaaaaaaaaa"])");
    resolve(song("A"));
    resolve(song("B"));
    resolve(song("A")); // a hit: A is now the most recent
    resolve(song("C")); // makes B go

    server.clearRequests();
    resolve(song("A"));
    resolve(song("C"));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(resolve(song("B")), QStringList{"aaaaaaaaaaa"});
    EXPECT_EQ(paths(), QStringList{kCandidates});
}

TEST_F(ResolverTest, ResultsPageThatIsNotUtf8GivesNothing)
{
    serverAnswers("[]");
    // The trailing 0xFF 0xFE bytes make the body invalid UTF-8, and the whole page is rejected
    // even though it holds a valid id.
    resultsAnswer(page({"aaaaaaaaaaa"}) + "\xff\xfe");
    EXPECT_EQ(resolve(song("1")), QStringList{});
}

// The unreachable flag separates failing to get a usable results page from a real page with no
// videos. A 500 status still yields its ids, while a 503, a dropped or truncated reply, garbage or
// a page lacking the results data all count as unreachable.
TEST_F(ResolverTest, AnUnreachableSiteIsToldApartFromASongWithoutVideo)
{
    FakeResponse dropped;
    dropped.dropConnection = true;
    FakeResponse truncated = FakeHttpServer::text(page({"aaaaaaaaaaa"}), "text/html");
    truncated.truncate = true;
    const struct {
        const char *name;
        FakeResponse results;
        QStringList ids;
        bool unreachable;
    } cases[] = {
        {"results page without videos", FakeHttpServer::text(page({}), "text/html"), {}, false},
        {"ids on an error status are still used", FakeHttpServer::text(page({"bbbbbbbbbbb"}), "text/html", 500),
         {"bbbbbbbbbbb"}, false},
        {"down", FakeHttpServer::text("Service Unavailable", "text/plain", 503), {}, true},
        {"no answer", dropped, {}, true},
        {"cut short", truncated, {}, true},
        {"garbage with status 200", FakeHttpServer::text("<html>\x01\xff\xfe not what you asked for {[\"", "text/html"), {}, true},
        {"a page that is not a results page", FakeHttpServer::text("<html><body>Sign in to the network</body></html>", "text/html"),
         {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VideoResolver::clearCache();
        serverAnswers("[]");
        server.route("GET", kResults, c.results);
        const VideoResolver::Candidates found = resolveFully(song("3"));
        EXPECT_EQ(found.ids, c.ids);
        EXPECT_EQ(found.unreachable, c.unreachable);
    }
}

// Spaces become %20 rather than +, and reserved characters such as / & = + ? # are escaped; é is
// sent as its UTF-8 bytes %C3%A9. The results query is "artist title audio".
TEST_F(ResolverTest, RequestsCarryStrictlyEncodedValuesAndTheTwoHeaders)
{
    const struct {
        QString title, artist;
        QByteArray candidatesQuery, resultsQuery;
    } cases[] = {
        {"Back in Black", "AC/DC", "title=Back%20in%20Black&artist=AC%2FDC",
         "search_query=AC%2FDC%20Back%20in%20Black%20audio"},
        {"R&B = love", "C++", "title=R%26B%20%3D%20love&artist=C%2B%2B", "search_query=C%2B%2B%20R%26B%20%3D%20love%20audio"},
        {"Halo?#", "Beyoncé", "title=Halo%3F%23&artist=Beyonc%C3%A9", "search_query=Beyonc%C3%A9%20Halo%3F%23%20audio"},
    };
    serverAnswers("[]");
    resultsAnswer(page({}));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.artist.toStdString());
        server.clearRequests();
        // A fresh song id each round avoids a cache hit, which would send no requests.
        resolve(song(QString::number(++n), c.title, c.artist));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2);

        EXPECT_EQ(requests[0].target, "/api/youtube/candidates?" + c.candidatesQuery);
        EXPECT_EQ(requests[0].header("Cookie"), QByteArray());
        EXPECT_NE(requests[0].header("User-Agent"), kUserAgent);

        EXPECT_EQ(requests[1].target, "/results?" + c.resultsQuery);
        // Decoding the query must give back the exact artist and title, checking that the encoding
        // round-trips.
        EXPECT_EQ(requests[1].query("search_query"), c.artist + " " + c.title + " audio");
        EXPECT_EQ(requests[1].header("User-Agent"), kUserAgent);
        EXPECT_EQ(requests[1].header("Cookie"), kCookie);
    }
}

TEST_F(ResolverTest, BasesWithAPathAreKept)
{
    // Both bases carry a path prefix, which must stay in front of the request paths rather than be
    // replaced by them.
    Endpoints e = Endpoints::current();
    e.server = server.baseUrl() + "/srv";
    e.youtube = server.baseUrl() + "/yt";
    Endpoints::setCurrent(e);
    server.route("GET", "/srv/api/youtube/candidates", FakeHttpServer::json("[]"));
    server.route("GET", "/yt/results", FakeHttpServer::text(page({"aaaaaaaaaaa"})));
    EXPECT_EQ(resolve(song("1")), QStringList{"aaaaaaaaaaa"});
    EXPECT_EQ(paths(), (QStringList{"/srv/api/youtube/candidates", "/yt/results"}));
}

// Even a cache hit is delivered through the event loop and never inside the call, so deleting the
// owner first must stop the callback.
TEST_F(ResolverTest, CacheHitIsDeliveredLaterAndDroppedWithItsOwner)
{
    serverAnswers(R"(["aaaaaaaaaaa"])");
    resolve(song("1"));

    bool called = false;
    auto *shortLived = new QObject;
    VideoResolver::candidates(song("1"), shortLived, [&](const VideoResolver::Candidates &) { called = true; });
    EXPECT_FALSE(called); // never inline
    delete shortLived;
    // Gives a queued delivery 50 ms of event processing in which it would have run.
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST_F(ResolverTest, PendingRequestIsDroppedWithItsOwner)
{
    // The 200 ms delay keeps the request pending until after the owner is deleted; the 400 ms wait
    // below outlasts the reply.
    FakeResponse slow = FakeHttpServer::json(R"(["aaaaaaaaaaa"])");
    slow.delayMs = 200;
    server.route("GET", kCandidates, slow);
    bool called = false;
    auto *shortLived = new QObject;
    VideoResolver::candidates(song("1"), shortLived, [&](const VideoResolver::Candidates &) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    delete shortLived;
    QTest::qWait(400);
    EXPECT_FALSE(called);
}

// ---- the results-page scan ----

TEST(ScanVideoIds, FollowsThePatternInPageOrder)
{
    // The scan matches the exact bytes "videoId":" followed by 11 id characters and a closing
    // quote, with no whitespace or quote variants. Repeats are collapsed, keeping first-seen
    // order, and a candidate that fails does not hide a later match.
    const struct {
        const char *name;
        QString page;
        QStringList expected;
    } cases[] = {
        {"nothing", "<html></html>", {}},
        {"one", R"(x"videoId":"dQw4w9WgXcQ"y)", {"dQw4w9WgXcQ"}},
        {"same id ten times", QString(R"({"videoId":"aaaaaaaaaaa"},)").repeated(10), {"aaaaaaaaaaa"}},
        {"ten characters", R"("videoId":"aaaaaaaaaa" "videoId":"bbbbbbbbbbb")", {"bbbbbbbbbbb"}},
        {"twelve characters", R"("videoId":"aaaaaaaaaaaa" "videoId":"bbbbbbbbbbb")", {"bbbbbbbbbbb"}},
        {"character outside the set", R"("videoId":"aaaaa.aaaaa" "videoId":"a-b_c0D9Zzz")", {"a-b_c0D9Zzz"}},
        {"space around the colon", R"("videoId" : "aaaaaaaaaaa")", {}},
        {"single quotes", R"('videoId':'aaaaaaaaaaa')", {}},
        {"other key", R"("videoIds":"aaaaaaaaaaa","xvideoId":"bbbbbbbbbbb")", {}},
        {"cut off at the end", R"("videoId":"aaaaaaaaaaa)", {}},
        {"closing quote is the last character", R"("videoId":"aaaaaaaaaaa")", {"aaaaaaaaaaa"}},
        {"non-ASCII around", QString::fromUtf8(R"(é"videoId":"aaaaaaaaaaa"ü"videoId":"ééééééééééé")"), {"aaaaaaaaaaa"}},
        // A failed candidate can hide the start of a real match inside itself.
        {"match inside a near miss", R"("videoId":"videoId":"bbbbbbbbbbb")", {"bbbbbbbbbbb"}},
        // Matches do not overlap: the closing quote of one is not the opening of the next.
        {"back to back", R"("videoId":"aaaaaaaaaaa"videoId":"bbbbbbbbbbb" "videoId":"ccccccccccc")",
         {"aaaaaaaaaaa", "ccccccccccc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VideoResolver::scanVideoIds(c.page), c.expected);
    }
}

TEST(ScanVideoIds, StopsAtSixDistinctIds)
{
    // Each id is "id" plus the index padded to two digits plus underscores, cut to 11, for example
    // 7 gives "id07_______".
    QString page;
    QStringList all;
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("id%1_______").arg(i, 2, 10, QChar('0')).left(11);
        all << id;
        // Each id appears twice, the repeat before the next new one.
        page += QStringLiteral("<a>\"videoId\":\"%1\"</a>{\"videoId\":\"%1\"}").arg(id);
    }
    // Repeats do not count towards the limit, so the first six distinct ids come back in page
    // order even though twelve matches precede the seventh new one.
    EXPECT_EQ(VideoResolver::scanVideoIds(page), all.mid(0, 6));
}

TEST(IsValidVideoId, AcceptsOnlyElevenIdCharacters)
{
    // Valid means exactly 11 characters from letters, digits, underscore and hyphen. The rejected
    // list covers lengths 0, 10 and 12, quotes, a space, a non-ASCII letter and an embedded NUL.
    for (const char *ok : {"dQw4w9WgXcQ", "___________", "-----------", "aZ09_-aZ09_"})
        EXPECT_TRUE(VideoResolver::isValidVideoId(ok)) << ok;
    for (const QString &bad : QStringList{"", "dQw4w9WgXc", "dQw4w9WgXcQQ", "dQw4w9WgXc'", "dQw4w9 gXcQ", "dQw4w9WgXc\"",
                              QString::fromUtf8("dQw4w9WgXcé"), QString("dQw4w9WgXc") + QChar(0)})
        EXPECT_FALSE(VideoResolver::isValidVideoId(bad)) << bad.toStdString();
}

} // namespace
