// The outside-service clients against the stand-in with each of its faults switched on and
// then off: an outage comes back marked as one, a real answer (empty or not) does not.
#include "StandinServices.h"

#include "CatalogueAwait.h"
#include "TestSupport.h"
#include "playback/VideoResolver.h"
#include "platform/endpoints/Endpoints.h"
#include "services/ITunesAPI.h"
#include "services/LyricsService.h"

#include <gtest/gtest.h>

using namespace sorvane;
using sorvane::standin::StandinServices;
using sorvane::test::awaitResult;

namespace {

class StandinOutageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::pointEndpointsAt(services.baseUrl());
        VideoResolver::clearCache();
    }
    void TearDown() override
    {
        Endpoints::setCurrent(Endpoints::builtIn());
        LyricsService::setTimeoutMs(0);
        VideoResolver::clearCache();
    }

    void fault(const QString &assignment)
    {
        QString error;
        ASSERT_TRUE(services.faults().set(assignment, &error)) << error.toStdString();
    }

    ITunesAPI::Fetched<QList<Song>> searchSongs(const QString &term)
    {
        return awaitResult<ITunesAPI::Fetched<QList<Song>>>(
            [&](auto done) { ITunesAPI::searchSongsFetched(term, 20, &owner, done); });
    }
    ITunesAPI::Fetched<QList<Song>> albumTracks(qint64 id)
    {
        return awaitResult<ITunesAPI::Fetched<QList<Song>>>(
            [&](auto done) { ITunesAPI::albumTracksFetched(id, &owner, done); });
    }
    ITunesAPI::Fetched<QList<AlbumItem>> chart()
    {
        return awaitResult<ITunesAPI::Fetched<QList<AlbumItem>>>(
            [&](auto done) { ITunesAPI::topAlbumsFetched(12, &owner, done); });
    }
    LyricsLookup lyrics(const Song &song)
    {
        return awaitResult<LyricsLookup>([&](auto done) { LyricsService::fetch(song, &owner, done); });
    }
    VideoResolver::Candidates resolve(const Song &song)
    {
        VideoResolver::clearCache();
        return awaitResult<VideoResolver::Candidates>(
            [&](auto done) { VideoResolver::candidates(song, &owner, done); });
    }

    StandinServices services;
    QObject owner;
};

} // namespace

TEST_F(StandinOutageTest, EachFaultIsAnOutageAndARealAnswerIsNot)
{
    const auto found = searchSongs("Cardboard Moon");
    ASSERT_FALSE(found.failed);
    ASSERT_FALSE(found.value.isEmpty());
    const Song song = found.value.first();
    ASSERT_TRUE(song.collectionId);
    Song unknown = song;
    unknown.id = "1";
    unknown.title = "A song nobody wrote";

    // Real answers, one of them empty.
    const auto nothing = searchSongs("zzqx nothing like it");
    EXPECT_FALSE(nothing.failed);
    EXPECT_TRUE(nothing.value.isEmpty());
    EXPECT_FALSE(albumTracks(*song.collectionId).failed);
    EXPECT_FALSE(chart().failed);
    EXPECT_TRUE(lyrics(song).result);
    EXPECT_EQ(lyrics(unknown), LyricsLookup{});
    EXPECT_FALSE(resolve(song).ids.isEmpty());

    for (const char *kind : {"down", "reset", "garbage", "truncated"}) {
        SCOPED_TRACE(kind);
        fault(QStringLiteral("all=") + kind);
        EXPECT_TRUE(searchSongs("Cardboard Moon").failed);
        EXPECT_TRUE(albumTracks(*song.collectionId).failed);
        EXPECT_TRUE(chart().failed);
        EXPECT_EQ(lyrics(song), (LyricsLookup{std::nullopt, true}));
        // Never "no playable source": the ids a page cut short still held are real ones.
        const VideoResolver::Candidates r = resolve(song);
        EXPECT_TRUE(r.unreachable || (QByteArray(kind) == "truncated" && !r.ids.isEmpty()));
    }

    // Slower than the look-up may wait: a failure, not a song without lyrics.
    fault("all=none");
    LyricsService::setTimeoutMs(300);
    fault("lyrics=slow:3000");
    EXPECT_EQ(lyrics(song), (LyricsLookup{std::nullopt, true}));

    // Back: everything answers again, nothing remembered of the outage.
    fault("all=none");
    EXPECT_FALSE(searchSongs("Cardboard Moon").value.isEmpty());
    EXPECT_TRUE(lyrics(song).result);
    EXPECT_FALSE(resolve(song).ids.isEmpty());
}
