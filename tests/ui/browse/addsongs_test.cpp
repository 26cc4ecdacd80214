/*
 * Drives AddSongsModel against a FakeHttpServer whose /search route builds its answer from the
 * request's own term, checking the pause before a search, trimming and the two-character minimum,
 * dropped stale answers, the 20-row cap, failure and retry, and the marks left by picks. The
 * fixture's count and delayMs are read inside the route each time a request arrives, so a test can
 * change them between queries. terms() reads back what was sent, and titles() and isAddedAt() read
 * back what the model shows.
 */
#include "AddSongsModel.h"

#include "CatalogueFixtures.h"
#include "FakeHttpServer.h"
#include "HttpWatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// A catalogue whose song search answers `count` songs titled after the term, ids 1000 + i.
class AddSongsTest : public ::testing::Test {
protected:
    // The route captures this, so count and delayMs take their current values per request; for
    // term "ab c" and count 3 it answers ids 1000 to 1002 titled "ab c 0" to "ab c 2".
    void SetUp() override
    {
        pointEndpointsAt(server.baseUrl());
        server.route("GET", "/search", [this](const RecordedRequest &request) {
            QJsonArray results;
            for (int i = 0; i < count; ++i)
                results.append(catalogueTrackItem(1000 + i, request.query("term") + " " + QString::number(i)));
            FakeResponse response = FakeHttpServer::json(catalogueAnswer(results));
            response.delayMs = delayMs;
            return response;
        });
    }

    QStringList terms() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requestsTo("/search"))
            out.append(r.query("term"));
        return out;
    }

    QStringList titles() const
    {
        QStringList out;
        for (const Song &s : model.results())
            out.append(s.title);
        return out;
    }

    // Reads the mark through data() with IsAddedRole, the same way a view would see it.
    bool isAddedAt(int row) const { return model.data(model.index(row), AddSongsModel::IsAddedRole).toBool(); }

    FakeHttpServer server;
    int count = 3;
    int delayMs = 0;
    AddSongsModel model;
};

} // namespace

TEST(AddSongsQuery, TrimsOuterSpacesAndTabsOnlyAndCountsVisibleCharacters)
{
    struct Case {
        QString query;
        QString trimmed;
        int length;
    };
    const Case cases[] = {
        {" a ", "a", 1},
        {"\t a b \t", "a b", 3},
        {"ab\n", "ab\n", 3},              // line breaks stay
        {"\u3000ab\u00A0", "ab", 2},      // any space separator is a space
        {"e\u0301", "e\u0301", 1},        // one letter with its accent
        {"", "", 0},
    };
    for (const Case &c : cases) {
        const QString trimmed = AddSongsModel::trimmedQuery(c.query);
        EXPECT_EQ(trimmed, c.trimmed) << c.query.toStdString();
        EXPECT_EQ(AddSongsModel::visibleLength(trimmed), c.length) << c.query.toStdString();
    }
}

TEST_F(AddSongsTest, OnlyTheLastQueryIsSearchedAfterTheTypingPauses)
{
    // One character stays below the minimum, so even a full pause sends nothing.
    model.setQuery("a");
    QTest::qWait(AddSongsModel::debounceMs + 150);
    EXPECT_TRUE(terms().isEmpty()) << "one character starts no search";

    // Three edits without a pause: only the last one, trimmed to "ab c", is expected to reach the
    // server.
    model.setQuery("ab");
    model.setQuery("ab ");
    model.setQuery(" ab c ");
    QCoreApplication::processEvents();
    EXPECT_TRUE(terms().isEmpty()) << "nothing is sent before the pause";
    EXPECT_TRUE(model.searchPending());

    // Passes only after the pause has ended and the answer has been applied.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));
    EXPECT_EQ(terms(), QStringList{"ab c"});
    const RecordedRequest request = server.requestsTo("/search").first();
    EXPECT_EQ(request.query("limit"), "20");
    EXPECT_EQ(request.query("entity"), "song");
    EXPECT_EQ(titles(), (QStringList{"ab c 0", "ab c 1", "ab c 2"}));
}

TEST_F(AddSongsTest, FallingBelowTwoCharactersClearsAtOnceAndDropsTheSearchInFlight)
{
    model.setQuery("ab");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));

    // A 200 ms answer keeps the "abc" search in flight while the query shrinks.
    delayMs = 200;
    HttpWatch watch;
    model.setQuery("abc");
    // Waits for the second request so "abc" is really on the wire before the query drops.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/search").size() == 2; }));
    // " a " trims to one character, so the rows must go at once, not after a pause.
    model.setQuery(" a ");
    EXPECT_EQ(model.rowCount(), 0);

    // Waits until the server has handled the "abc" request, so its answer has had every chance to
    // land.
    ASSERT_TRUE(watch.waitHandled(1, "/search", "term", "abc"));
    EXPECT_EQ(model.rowCount(), 0) << "the answer for \"abc\" must not appear";
    EXPECT_FALSE(model.searchPending());

    // The clear button empties the query: a waiting search never goes out.
    model.setQuery("xyz");
    model.setQuery("");
    QTest::qWait(AddSongsModel::debounceMs + 100);
    // Still two: "ab" and "abc"; "xyz" was emptied before its pause ended.
    EXPECT_EQ(server.requestsTo("/search").size(), 2);
}

TEST_F(AddSongsTest, EveryTapHandsTheSongOverAndMarksStayForTheSheetsLife)
{
    count = 2;
    model.setQuery("night");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));

    QSignalSpy picked(&model, &AddSongsModel::picked);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.pick(1);
    model.pick(1);
    // Row 7 is out of range, so it yields neither a picked signal nor a change.
    model.pick(7);   // no such row
    ASSERT_EQ(picked.size(), 2);
    // Row 1 holds id 1000 + 1.
    EXPECT_EQ(picked.at(0).at(0).value<Song>().id, "1001");
    EXPECT_EQ(picked.at(1).at(0).value<Song>().id, "1001");
    // The second pick of row 1 emits picked again, but the row was already marked, so no
    // dataChanged.
    EXPECT_EQ(changed.size(), 1) << "marking an already marked row changes nothing";
    EXPECT_FALSE(isAddedAt(0));
    EXPECT_TRUE(isAddedAt(1));

    // Another query that finds the same song shows it marked again.
    count = 3;
    // With count 3, "owls" answers ids 1000 to 1002; row 1 is id 1001 again, so its mark reappears
    // while rows 0 and 2 stay unmarked.
    model.setQuery("owls");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));
    EXPECT_FALSE(isAddedAt(0));
    EXPECT_TRUE(isAddedAt(1));
    EXPECT_FALSE(isAddedAt(2));
}

TEST_F(AddSongsTest, ShowsAtMostTwentyRowsAndAFailedSearchShowsNoneButSaysSo)
{
    // 25 answered songs against a 20-row limit.
    count = 25;
    model.setQuery("many");
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 20; }));

    server.clearRoutes();
    server.route("GET", "/search", FakeResponse{500, "oops"});
    model.setQuery("broken");
    ASSERT_TRUE(waitUntil([&] { return !model.searchPending(); }));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.searchFailed());

    // "Try again" once the catalogue answers; a real empty answer is no failure.
    server.clearRoutes();
    // Clearing the recorded requests lets the count below see only the retry.
    server.clearRequests();
    server.route("GET", "/search", FakeHttpServer::json(R"({"results":[]})"));
    model.retry();
    // The failure flag drops as soon as retry starts, before any answer.
    EXPECT_FALSE(model.searchFailed());
    ASSERT_TRUE(waitUntil([&] { return !model.searchPending(); }));
    EXPECT_FALSE(model.searchFailed());
    EXPECT_EQ(server.requestsTo("/search").size(), 1);
}

TEST_F(AddSongsTest, ClosingTheSheetDropsTheSearchStillRunning)
{
    delayMs = 200;
    HttpWatch watch;
    // A separate model, so it can be destroyed while its search runs.
    auto sheet = std::make_unique<AddSongsModel>();
    bool picked = false;
    QObject::connect(sheet.get(), &AddSongsModel::picked, [&] { picked = true; });
    sheet->setQuery("late");
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/search").size() == 1; }));
    // Destroyed while the 200 ms answer is still pending.
    sheet.reset();
    // Waiting until the server has handled "late" makes sure the answer arrived after the model
    // was gone.
    ASSERT_TRUE(watch.waitHandled(1, "/search", "term", "late"));
    EXPECT_FALSE(picked);
}
