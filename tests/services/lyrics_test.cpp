/*
 * Exercises LyricsService through table tests: parseLRC turning LRC text into time-sorted
 * LyricLine lists, choose picking synced and plain lyrics from one LRCLib track record, and fetch
 * making a get request and, when that fails, a search request against a FakeHttpServer. The
 * fixture routes both server paths per case, clears recorded requests between cases and counts
 * them afterwards, so each case checks both the result and how many requests were made. TearDown
 * restores the built-in endpoints and resets the timeout, so settings made by one test do not
 * reach the next.
 */
#include "services/LyricsService.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "platform/endpoints/Endpoints.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorvane;
using sorvane::test::FakeHttpServer;
using sorvane::test::FakeResponse;

namespace {

using Lines = QList<LyricLine>;

Lines parse(const char *text) { return LyricsService::parseLRC(QString::fromUtf8(text)); }

// Renders parsed lines as (id, time, "text") tuples for failure messages; std::to_string prints a
// floating time with six decimals, so 12.34 shows as 12.340000.
std::string show(const Lines &lines)
{
    std::string out;
    for (const LyricLine &l : lines)
        out += "(" + std::to_string(l.id) + ", " + std::to_string(l.time) + ", \"" + l.text.toStdString() + "\") ";
    return out;
}

} // namespace

TEST(ParseLRC, Table)
{
    const QString nines(308, u'9');   // finite as minutes, infinite once turned into seconds
    const QString huge(400, u'9');    // not finite even as read
    struct Case {
        QString text;
        Lines expected;
    };
    // In the first case, two stamps on one line each produce a line with the same text. Ids follow
    // the order the stamps are read (0 and 1 for Hello, 2 for mid), while the output is sorted by
    // time: 12.34, then 30, then 62.5 for [01:02.5]. A space after a stamp ends the run of stamps,
    // so a later [01:02.5] stays in the text. [1:75] gives 60 + 75 = 135 seconds, and trailing
    // whitespace, U+3000 included, is trimmed.
    const Case cases[] = {
        {"[00:12.34][01:02.5]Hello\n[00:30]mid", {{0, 12.34, "Hello"}, {2, 30, "mid"}, {1, 62.5, "Hello"}}},
        {"[00:12.34] [01:02.5]Hello", {{0, 12.34, "[01:02.5]Hello"}}},
        {"[00:05]", {{0, 5, ""}}},
        {"[1:75]x", {{0, 135, "x"}}},
        {"[00:01] \t x \u3000 ", {{0, 1, "x"}}},
        {"[00:20.00]b\n[00:10.00]a\n[00:10.00]c", {{1, 10, "a"}, {2, 10, "c"}, {0, 20, "b"}}},
        // Not stamps: tags, a leading blank, a third field, a bare decimal point, an empty text.
        {"[ar:Someone]\n[offset:500]\n [00:01]lead\n[01:02:03]x\n[01:02.]y\n\n", {}},
        // Non-ASCII digits match the pattern but give no time; the stamp is still consumed.
        {"[\u0660\u0661:\u0660\u0662][00:03]z", {{0, 3, "z"}}},
        // Windows and old Mac line ends end lines too.
        {"[00:02]b\r\n[00:01]a\r[00:03]c\r\n", {{1, 1, "a"}, {0, 2, "b"}, {2, 3, "c"}}},
        // Stamps too long to be a time are dropped; the rest of the line still counts.
        {"[" + huge + ":00]x\n[" + nines + ":00][00:04]y", {{0, 4, "y"}}},
        {"[00:" + huge + "]x", {}},
        {"", {}},
    };
    // The failure message prints at most 60 characters of input, which keeps the 308- and
    // 400-digit cases readable.
    for (const Case &c : cases) {
        const Lines got = LyricsService::parseLRC(c.text);
        EXPECT_EQ(got, c.expected) << c.text.left(60).toStdString() << "\n got: " << show(got);
    }
}

TEST(ParseLRC, IdsNumberProducedLinesAndSortingIsStable)
{
    QString text;
    // Lines whose index divides by 3 get 00:01 and the rest get 00:02, which makes many ties; l0
    // is at 00:01 with id 0, so it must come first.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("[00:%1]l%2\n").arg(i % 3 == 0 ? 1 : 2).arg(i);
    const Lines lines = LyricsService::parseLRC(text);
    ASSERT_EQ(lines.size(), 50);
    // Within equal times the ids must rise, which holds only if ids follow input order and the
    // sort keeps tied lines in that order.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ASSERT_LE(lines[i - 1].time, lines[i].time);
        if (lines[i - 1].time == lines[i].time)
            EXPECT_LT(lines[i - 1].id, lines[i].id);
    }
    EXPECT_EQ(lines.first().text, "l0");
}

TEST(LyricsChoose, Table)
{
    using Track = LyricsService::LRCLibTrack;
    const Lines one = {{0, 1, "a"}};
    struct Case {
        Track track;
        std::optional<LyricsResult> expected;
    };
    // A record whose synced text parses to at least one line keeps those lines and its plain text
    // as given, even when that is null or empty. Synced text with no stamps yields no synced
    // lines, and the record then counts only if its plain text is non-empty: a blank " \n" still
    // counts, an empty string gives nothing.
    const Case cases[] = {
        {{"[00:01]a", "plain"}, LyricsResult{one, "plain"}},
        {{"[00:01]a", std::nullopt}, LyricsResult{one, std::nullopt}},
        {{"[00:01]a", ""}, LyricsResult{one, ""}},
        {{"no stamps", "plain"}, LyricsResult{std::nullopt, "plain"}},
        {{"", " \n"}, LyricsResult{std::nullopt, " \n"}},
        {{"no stamps", ""}, std::nullopt},
        {{std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LyricsService::choose(c.track), c.expected) << c.track.syncedLyrics.value_or("-").toStdString();
}

class LyricsFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the endpoints at the fake server; the song fields set here are what the query
        // test expects to see, duration 215 included.
        test::pointEndpointsAt(server.baseUrl());
        song.id = "1";
        song.title = "Title";
        song.artist = "Artist";
        song.duration = 215;
    }
    void TearDown() override
    {
        Endpoints::setCurrent(Endpoints::builtIn());
        // Undoes the 200 ms limit set by ASlowServiceFailsWithinTheTimeLimit.
        LyricsService::setTimeoutMs(0);
    }

    // Runs one fetch to its end and returns what it gave.
    LyricsLookup fetch()
    {
        bool finished = false;
        LyricsLookup result;
        // The completion checks that it runs only once, and its result is copied into a local;
        // waitUntil must report finished, or the test fails with whatever result holds.
        LyricsService::fetch(song, &owner, [&](const LyricsLookup &r) {
            EXPECT_FALSE(finished) << "completion ran twice";
            finished = true;
            result = r;
        });
        EXPECT_TRUE(test::waitUntil([&] { return finished; }));
        return result;
    }

    FakeHttpServer server;
    QObject owner;
    Song song;
};

TEST_F(LyricsFetchTest, GetThenSearchFlow)
{
    const Lines one = {{0, 1, "a"}};
    FakeResponse dropped;
    dropped.dropConnection = true;
    const FakeResponse down = FakeHttpServer::text("Service Unavailable", "text/plain", 503);
    const FakeResponse garbage = FakeHttpServer::text("<html>\x01\xff not what you asked for {[\"", "text/html");
    FakeResponse truncated = FakeHttpServer::json(R"([{"plainLyrics":"s"}])");
    truncated.truncate = true;
    const LyricsLookup none;
    // The second field marks a failure: none is a clean miss with no lyrics, while failed means
    // the service could not be reached or read.
    const LyricsLookup failed{std::nullopt, true};
    struct Case {
        const char *name;
        FakeResponse get;
        std::optional<FakeResponse> search;   // nothing: no search may be made
        LyricsLookup expected;
    };
    // A get answered 200 with a readable object is final even when it holds no lyrics. Any other
    // status, 201 included, a field of the wrong type or a dropped connection falls through to the
    // search. The search prefers the first record that has a syncedLyrics key, even an empty one,
    // and ignores its own status. A non-array body, one bad record or a cut-short body makes the
    // whole lookup a failure.
    const Case cases[] = {
        {"get with synced", FakeHttpServer::json(R"({"syncedLyrics":"[00:01]a","plainLyrics":null,"id":3})"),
         std::nullopt, {LyricsResult{one, std::nullopt}}},
        {"get with nothing usable is final", FakeHttpServer::json(R"({"syncedLyrics":null,"plainLyrics":null})"),
         std::nullopt, none},
        {"404 then empty search", FakeHttpServer::json(R"({"message":"not found"})", 404),
         FakeHttpServer::json("[]"), none},
        {"201 counts as failure", FakeHttpServer::json(R"({"plainLyrics":"p"})", 201),
         FakeHttpServer::json(R"([{"plainLyrics":"s"}])"), {LyricsResult{std::nullopt, "s"}}},
        {"wrong type fails get", FakeHttpServer::json(R"({"plainLyrics":7})"),
         FakeHttpServer::json(R"([{"plainLyrics":"s"}])"), {LyricsResult{std::nullopt, "s"}}},
        {"dropped get", dropped, FakeHttpServer::json(R"([{"plainLyrics":"s"}])"), {LyricsResult{std::nullopt, "s"}}},
        {"search picks the first synced record", FakeHttpServer::text("", "text/plain", 500),
         FakeHttpServer::json(R"([{"plainLyrics":"first"},{"syncedLyrics":"[00:01]a","plainLyrics":"second"}])"),
         {LyricsResult{one, "second"}}},
        {"empty synced text still picks its record", FakeHttpServer::text("", "text/plain", 500),
         FakeHttpServer::json(R"([{"syncedLyrics":"","plainLyrics":"mine"},{"syncedLyrics":"[00:01]a"}])"),
         {LyricsResult{std::nullopt, "mine"}}},
        {"search status is not looked at", FakeHttpServer::text("", "text/plain", 500),
         FakeHttpServer::json(R"([{"plainLyrics":"s"}])", 503), {LyricsResult{std::nullopt, "s"}}},
        // The service could not be reached or read: no lyrics, and said to be a failure.
        {"search error object", FakeHttpServer::text("", "text/plain", 500),
         FakeHttpServer::json(R"({"error":"x"})", 400), failed},
        {"one bad record fails the search", FakeHttpServer::text("", "text/plain", 500),
         FakeHttpServer::json(R"([{"plainLyrics":"s"},{"plainLyrics":false}])"), failed},
        {"service down", down, down, failed},
        {"garbage with status 200", garbage, garbage, failed},
        {"no answer at all", dropped, dropped, failed},
        {"search cut short", FakeHttpServer::json("{}", 404), truncated, failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.route("GET", "/api/get", c.get);
        // Cases that expect no search still route /api/search to an empty array, so a stray search
        // would show up in the request count below.
        server.route("GET", "/api/search", c.search.value_or(FakeHttpServer::json("[]")));
        EXPECT_EQ(fetch(), c.expected);
        // The network layer may resend an idempotent request once after a dropped connection.
        const qsizetype gets = server.requestsTo("/api/get").size();
        EXPECT_TRUE(gets == 1 || (c.get.dropConnection && gets == 2)) << gets;
        const qsizetype searches = server.requestsTo("/api/search").size();
        // Exactly one search when the case gives a search response and none otherwise; two are
        // allowed only when that response drops the connection.
        EXPECT_TRUE(searches == (c.search ? 1 : 0) || (c.search && c.search->dropConnection && searches == 2)) << searches;
    }
}

TEST_F(LyricsFetchTest, ASlowServiceFailsWithinTheTimeLimit)
{
    // A service that answers after the limit is a failure, not a song without lyrics.
    LyricsService::setTimeoutMs(200);
    FakeResponse slow = FakeHttpServer::json(R"({"plainLyrics":"late"})");
    // held keeps the fake server from answering. With a 200 ms limit the get times out, the search
    // is still sent once and times out too, and the lookup then reports failure.
    slow.held = true;
    FakeResponse slowSearch = FakeHttpServer::json(R"([{"plainLyrics":"late"}])");
    slowSearch.held = true;
    server.route("GET", "/api/get", slow);
    server.route("GET", "/api/search", slowSearch);
    EXPECT_EQ(fetch(), (LyricsLookup{std::nullopt, true}));
    EXPECT_EQ(server.requestsTo("/api/search").size(), 1);
}

TEST_F(LyricsFetchTest, QueryValuesArriveWholeWithTheAppsUserAgent)
{
    // Ampersand, hash, plus, equals, slash and question mark all mean something in a URL, and ü is
    // non-ASCII; queryItems must decode them back to the exact artist and title.
    song.artist = QString::fromUtf8("AC & DC # + \u00FC");
    song.title = "a=b/c?d";
    server.route("GET", "/api/get", FakeHttpServer::json("{}", 404));
    server.route("GET", "/api/search", FakeHttpServer::json("[]"));
    fetch();

    const auto gets = server.requestsTo("/api/get");
    const auto searches = server.requestsTo("/api/search");
    ASSERT_EQ(gets.size(), 1);
    ASSERT_EQ(searches.size(), 1);
    const QList<QPair<QString, QString>> getItems = {
        {"artist_name", song.artist}, {"track_name", song.title}, {"duration", "215"}};
    EXPECT_EQ(gets[0].queryItems(), getItems);
    // The raw query is checked as well, so duration has to be the last item and be written as the
    // plain integer 215.
    EXPECT_TRUE(gets[0].rawQuery().endsWith("&duration=215")) << gets[0].rawQuery().toStdString();
    // The search sends only artist_name and track_name, in that order, without duration.
    EXPECT_EQ(searches[0].queryItems(), getItems.mid(0, 2));
    for (const auto &request : {gets[0], searches[0]})
        EXPECT_EQ(request.header("User-Agent"), "Sorvane/1.1.0 (" + server.baseUrl().toUtf8() + ")");
}

TEST_F(LyricsFetchTest, ClosedSheetChangesNothingLater)
{
    // Both answers are delayed by 150 ms, long enough to destroy the owner while a request is in
    // flight; the later 400 ms wait covers both delays.
    FakeResponse slowMiss = FakeHttpServer::json("{}", 404);
    slowMiss.delayMs = 150;
    FakeResponse slowHit = FakeHttpServer::json(R"([{"plainLyrics":"s"}])");
    slowHit.delayMs = 150;
    server.route("GET", "/api/get", slowMiss);
    server.route("GET", "/api/search", slowHit);

    // Closed during the get, and closed during the search.
    for (const QString waitFor : {"/api/get", "/api/search"}) {
        SCOPED_TRACE(waitFor.toStdString());
        server.clearRequests();
        auto sheet = std::make_unique<QObject>();
        bool called = false;
        LyricsService::fetch(song, sheet.get(), [&](const LyricsLookup &) { called = true; });
        ASSERT_TRUE(test::waitUntil([&] { return !server.requestsTo(waitFor).isEmpty(); }));
        // Destroying the owner mid-request must suppress the completion. When the owner is closed
        // during the get, the 404 must also start no search.
        sheet.reset();
        QTest::qWait(400);
        EXPECT_FALSE(called);
        EXPECT_EQ(server.requestsTo("/api/search").size(), waitFor == "/api/search" ? 1 : 0);
    }
}

TEST_F(LyricsFetchTest, UnusableAddressFailsQuietlyAndLater)
{
    Endpoints e = Endpoints::current();
    e.lrclib = "not a base";
    Endpoints::setCurrent(e);
    // makeRequest gives no request for a base that is not a usable URL. fetch must still answer,
    // but only after it has returned, and it must report failure without contacting the server.
    EXPECT_FALSE(LyricsService::makeRequest("get", {}));
    bool returned = false;
    bool calledInline = false;
    bool called = false;
    // result starts as a non-failure, so the check below proves the completion overwrote it.
    LyricsLookup result{LyricsResult{}, false};
    LyricsService::fetch(song, &owner, [&](const LyricsLookup &r) {
        // returned is set only after fetch comes back, so calledInline is true only if the
        // completion ran inside the call.
        calledInline = !returned;
        called = true;
        result = r;
    });
    returned = true;
    ASSERT_TRUE(test::waitUntil([&] { return called; }));
    EXPECT_FALSE(calledInline);
    EXPECT_EQ(result, (LyricsLookup{std::nullopt, true}));
    EXPECT_EQ(server.requestCount(), 0);
}
