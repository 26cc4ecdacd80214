#include "LyricsModel.h"

#include "FakeHttpServer.h"
#include "HttpWatch.h"
#include "PlayerTestPage.h"
#include "TestSupport.h"
#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Lyrics per track name; an unknown track has none.
class LyricsSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pointEndpointsAt(server.baseUrl());
        server.route("GET", "/api/get", [this](const RecordedRequest &request) {
            const QString track = request.query("track_name");
            if (down)
                return FakeHttpServer::text("Service Unavailable", "text/plain", 503);
            FakeResponse response = tracks.contains(track) ? FakeHttpServer::json(tracks.value(track))
                                                           : FakeHttpServer::json("{}", 404);
            response.delayMs = delays.value(track);
            return response;
        });
        server.route("GET", "/api/search", [this](const RecordedRequest &) {
            return down ? FakeHttpServer::text("Service Unavailable", "text/plain", 503) : FakeHttpServer::json("[]");
        });
        rig.page->ready();
    }

    static QByteArray synced(const QString &lrc, const QString &plain = {})
    {
        QJsonObject o{{"syncedLyrics", lrc}};
        if (!plain.isEmpty())
            o.insert("plainLyrics", plain);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    std::unique_ptr<LyricsModel> openSheet()
    {
        auto sheet = std::make_unique<LyricsModel>();
        sheet->setPlayer(rig.player.get());
        sheet->load();
        return sheet;
    }

    static QStringList texts(const LyricsModel &m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out.append(m.data(m.index(r), LyricsModel::TextRole).toString());
        return out;
    }

    FakeHttpServer server;
    QHash<QString, QByteArray> tracks;
    QHash<QString, int> delays;
    bool down = false;   // the service answers 503 to everything
    PlayerRig rig;
};

const QString song1Lrc = "[00:10.00]first\n[00:14.00]\n[00:20.00]same a\n[00:20.00]same b\n[00:30.00]last";

} // namespace

TEST_F(LyricsSheetTest, HighlightFollowsThePlayerAndScrollsOnlyOnLaterChanges)
{
    tracks.insert("Title a", synced(song1Lrc, "plain text too"));
    rig.playLoaded(testSong("a"));
    rig.page->time(15, 200);   // opened in the middle of the song

    auto sheet = openSheet();
    QSignalSpy scrolls(sheet.get(), &LyricsModel::scrollRequested);
    EXPECT_TRUE(sheet->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));

    EXPECT_EQ(sheet->phase(), LyricsModel::Synced) << "synced lines win over plain text";
    EXPECT_EQ(texts(*sheet), (QStringList{"first", "\u00B7 \u00B7 \u00B7", "same a", "same b", "last"}));
    EXPECT_EQ(sheet->currentIndex(), 1) << "the due line is lit";
    EXPECT_TRUE(scrolls.isEmpty()) << "but the list starts at its top";

    struct Step {
        double time;
        int index;
        QList<int> scrolledTo;
    };
    const Step steps[] = {
        {16, 1, {}},          // same line: nothing
        {19.8, 3, {3}},       // two lines at 20 s: the later one
        {29.75, 4, {4}},
        {2, -1, {}},          // back before the first line: no line, the list stays
        {9.8, 0, {0}},        // 0.3 s ahead of the first line's time
    };
    for (const Step &s : steps) {
        scrolls.clear();
        rig.page->time(s.time, 200);
        EXPECT_EQ(sheet->currentIndex(), s.index) << s.time;
        QList<int> got;
        for (const auto &args : scrolls)
            got.append(args.at(0).toInt());
        EXPECT_EQ(got, s.scrolledTo) << s.time;
    }
}

TEST_F(LyricsSheetTest, TappingALineSeeksOnlyOnceTheLengthIsKnown)
{
    tracks.insert("Title z", synced(song1Lrc));
    rig.playLoaded(testSong("z", 0));   // no catalogue length, none reported yet
    auto sheet = openSheet();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    rig.takeScripts();

    sheet->seek(2);
    EXPECT_TRUE(rig.takeScripts().isEmpty());
    EXPECT_EQ(rig.player->currentTime(), 0);

    rig.page->time(1, 200);
    sheet->seek(1);   // the empty line seeks like any other
    EXPECT_EQ(rig.takeScripts(), QStringList{"seekVid(14.0)"});
    EXPECT_EQ(rig.player->currentTime(), 14);
    EXPECT_EQ(sheet->currentIndex(), 1);

    sheet->seek(9);   // no such line
    EXPECT_TRUE(rig.takeScripts().isEmpty());
}

TEST_F(LyricsSheetTest, PlainUnavailableAndNoSong)
{
    {
        auto sheet = openSheet();   // nothing playing: the note at once, nothing asked
        EXPECT_EQ(sheet->phase(), LyricsModel::Unavailable);
        EXPECT_EQ(server.requestCount(), 0);
    }

    tracks.insert("Title p", QJsonDocument(QJsonObject{{"plainLyrics", "words\nmore"}}).toJson());
    rig.playLoaded(testSong("p"));
    auto plain = openSheet();
    ASSERT_TRUE(waitUntil([&] { return !plain->isLoading(); }));
    EXPECT_EQ(plain->phase(), LyricsModel::Plain);
    EXPECT_EQ(plain->plain(), "words\nmore");
    EXPECT_EQ(plain->rowCount(), 0);
    EXPECT_EQ(plain->currentIndex(), -1);

    rig.playLoaded(testSong("none"));
    auto none = openSheet();
    ASSERT_TRUE(waitUntil([&] { return !none->isLoading(); }));
    EXPECT_EQ(none->phase(), LyricsModel::Unavailable);
}

TEST_F(LyricsSheetTest, ClosingTheSheetMidFetchChangesNothingLater)
{
    tracks.insert("Title slow", synced("[00:01]slow words"));
    delays.insert("Title slow", 250);
    tracks.insert("Title fast", synced("[00:01]fast words"));
    rig.playLoaded(testSong("slow"));

    HttpWatch watch;
    auto first = openSheet();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    first.reset();   // closed while the answer is on its way

    rig.playLoaded(testSong("fast"));
    auto second = openSheet();
    ASSERT_TRUE(waitUntil([&] { return !second->isLoading(); }));
    QSignalSpy phase(second.get(), &LyricsModel::phaseChanged);
    // Whether it was given up or answered, the slow look-up has been dealt with.
    ASSERT_TRUE(watch.waitHandled(1, "/api/get", "track_name", "Title slow"));

    EXPECT_EQ(watch.handled("/api/get", "track_name", "Title slow").first().error,
              QNetworkReply::OperationCanceledError)
        << "a closed sheet stops its transfer";
    EXPECT_TRUE(phase.isEmpty());
    EXPECT_EQ(texts(*second), QStringList{"fast words"});

    // Loading again while open changes nothing either: one look-up per showing.
    const QList<QUrl> before = HttpWatch::inFlight();
    second->load();
    EXPECT_EQ(HttpWatch::inFlight(), before) << "nothing sent";
    EXPECT_EQ(server.requestsTo("/api/get").size(), 2);
}

TEST_F(LyricsSheetTest, ASongChangeWhileOpenLoadsTheNewSongsLyrics)
{
    tracks.insert("Title a", synced(song1Lrc));
    tracks.insert("Title b", synced("[00:05]b words"));
    delays.insert("Title b", 200);
    tracks.insert("Title c", synced("[00:05]c words"));
    rig.playLoaded(testSong("a"));
    auto sheet = openSheet();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));

    // The old lines go at once; the sheet loads until the new song's lyrics arrive.
    rig.playLoaded(testSong("b"));
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_EQ(sheet->rowCount(), 0);
    EXPECT_EQ(sheet->currentIndex(), -1);

    // A song that changes again before b's answer: b's late answer is dropped.
    HttpWatch watch;
    rig.playLoaded(testSong("c"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    ASSERT_TRUE(watch.waitHandled(1, "/api/get", "track_name", "Title b"));
    EXPECT_EQ(texts(*sheet), QStringList{"c words"});

    // The same song again keeps what is shown.
    rig.playLoaded(testSong("c"));
    EXPECT_FALSE(sheet->isLoading());
    EXPECT_EQ(server.requestsTo("/api/get").size(), 3);
}

TEST_F(LyricsSheetTest, AnOutageIsNotASongWithoutLyricsAndIsLookedUpAgain)
{
    tracks.insert("Title a", synced("[00:05]a words"));
    tracks.insert("Title b", synced("[00:05]b words"));
    down = true;
    rig.playLoaded(testSong("a"));
    auto sheet = openSheet();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(sheet->phase(), LyricsModel::Failed);
    EXPECT_EQ(sheet->failedText(), "Couldn't load the lyrics");

    // The service is back: "Try again" loads, spinner first.
    down = false;
    sheet->retry();
    EXPECT_TRUE(sheet->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(texts(*sheet), QStringList{"a words"});

    // Down again, then the next song once it is back: the open sheet looks up by itself.
    down = true;
    rig.playLoaded(testSong("none"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(sheet->phase(), LyricsModel::Failed);
    down = false;
    rig.playLoaded(testSong("b"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    EXPECT_EQ(texts(*sheet), QStringList{"b words"});
}
