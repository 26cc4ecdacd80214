/*
 * Tests the now-playing information that the player publishes through its MPRIS object: title,
 * artist, duration, elapsed time, rate and artwork. Each test drives a PlayerRig whose test page
 * reports readiness, times and states, and a FakeHttpServer serves the artwork. Downloaded
 * pictures should appear as local files in the cache, named from the song id. Pictures that fail
 * to save, arrive after the song changed, are not images, or are not served over HTTP should be
 * left out. A last test checks the audio session the player asks for.
 */
#include "FakeHttpServer.h"
#include "PlayerTestPage.h"
#include "TestSupport.h"

#include "platform/audio/AudioSession.h"
#include "playback/Mpris.h"
#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Renders an 8x8 single-colour PNG in memory, so each test can compare the saved file byte for
// byte with what the server sent.
QByteArray pngBytes(QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeResponse image(const QByteArray &bytes, int delayMs = 0)
{
    FakeResponse r;
    r.body = bytes;
    r.headers = {{"Content-Type", "image/png"}};
    r.delayMs = delayMs;
    return r;
}

// The expected cache file name is the hex SHA-1 of the UTF-8 song id plus ".png"; tests compare
// against this rather than a fixed digest.
QString artworkName(const QString &songId)
{
    return QString::fromLatin1(QCryptographicHash::hash(songId.toUtf8(), QCryptographicHash::Sha1).toHex()) + ".png";
}

class NowPlayingTest : public ::testing::Test {
protected:
    // The page reports ready before each test, so playLoaded can reach playback at once.
    void SetUp() override { rig.page->ready(); }

    Song songWithArt(const QString &id, const QString &path)
    {
        Song s = testSong(id, 200);
        s.artworkURL = QUrl(server.baseUrl() + path);
        return s;
    }
    // Returns a reference into the MPRIS object; an empty optional means nothing is current.
    const std::optional<NowPlayingInfo> &info() { return rig.player->mpris()->nowPlaying(); }

    FakeHttpServer server;
    PlayerRig rig;
};

} // namespace

TEST_F(NowPlayingTest, FollowsTheSongWithCatalogueDurationUntilThePageKnowsBetter)
{
    rig.player->updateNowPlaying();
    EXPECT_FALSE(info()); // nothing current: nothing shown

    rig.playLoaded(testSong("a", 200));
    ASSERT_TRUE(info());
    EXPECT_EQ(info()->title, "Title a");
    EXPECT_EQ(info()->artist, "Artist a");
    EXPECT_EQ(info()->duration, 200);
    EXPECT_EQ(info()->rate, 1.0);

    // A zero duration from the page keeps the catalogue's 200; only a positive 203.5 replaces it.
    rig.page->time(5, 0);
    EXPECT_EQ(info()->duration, 200);
    rig.page->time(6, 203.5);
    EXPECT_EQ(info()->duration, 203.5);
    EXPECT_EQ(info()->elapsed, 6);

    rig.player->seek(90);
    EXPECT_EQ(info()->elapsed, 90);
    rig.page->state(2);
    EXPECT_EQ(info()->rate, 0.0);
    EXPECT_EQ(server.requestCount(), 0); // no artwork address, no download
}

TEST_F(NowPlayingTest, ArtworkIsSavedAndShownAsAFileAndNotFetchedTwice)
{
    const QByteArray png = pngBytes(qRgb(200, 10, 10));
    server.route("GET", "/art/a.png", image(png));

    rig.playLoaded(songWithArt("a", "/art/a.png"));
    EXPECT_TRUE(info()->artwork.isEmpty()); // shown at once, without waiting for the picture
    ASSERT_TRUE(waitUntil([&] { return !info()->artwork.isEmpty(); }));

    const QUrl art = info()->artwork;
    EXPECT_TRUE(art.isLocalFile());
    EXPECT_EQ(QFileInfo(art.toLocalFile()).fileName(), artworkName("a"));
    QFile file(art.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);

    // Each of these calls refreshes the info; the saved artwork must survive, and the server must
    // still see one request.
    rig.player->togglePlayPause();
    rig.player->seek(12);
    EXPECT_EQ(info()->artwork, art); // kept through later refreshes
    EXPECT_EQ(rig.player->mpris()->metadata().value("mpris:artUrl").toString(), art.toString());
    EXPECT_EQ(server.requestCount(), 1);
}

// A full disk while the picture is saved: no file, and the media widget is not pointed at one.
TEST_F(NowPlayingTest, ArtworkThatCannotBeSavedWholeIsLeftOut)
{
    server.route("GET", "/art/full.png", image(pngBytes(qRgb(200, 10, 10))));
    std::atomic<bool> tried = false;
    // Returns 0 (no fault) for every other step or file, and ENOSPC only when writing this song's
    // artwork.
    FaultGuard full([&](atomicfile::Step step, const QString &target) {
        if (step != atomicfile::Step::Write || QFileInfo(target).fileName() != artworkName("full"))
            return 0;
        tried = true;
        return ENOSPC;
    });

    rig.playLoaded(songWithArt("full", "/art/full.png"));
    ASSERT_TRUE(waitUntil([&] { return tried.load(); }));
    // There is no signal for a failed save, so a fixed wait lets its result reach the player.
    QTest::qWait(100); // the failed save's answer reaching the player
    EXPECT_TRUE(info()->artwork.isEmpty());
    EXPECT_FALSE(rig.player->mpris()->metadata().contains("mpris:artUrl"));
    EXPECT_FALSE(QFile::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath("now-playing/" + artworkName("full"))));
}

TEST_F(NowPlayingTest, ArtworkArrivingAfterTheSongChangedIsNotShown)
{
    // "a"'s picture lands about 500 ms before "b"'s, while "b" is already current; it must be
    // neither shown nor written.
    server.route("GET", "/art/a.png", image(pngBytes(qRgb(1, 2, 3)), 100));
    server.route("GET", "/art/b.png", image(pngBytes(qRgb(4, 5, 6)), 600));

    rig.playLoaded(songWithArt("a", "/art/a.png"));
    rig.playLoaded(songWithArt("b", "/art/b.png"));
    ASSERT_TRUE(waitUntil([&] { return !info()->artwork.isEmpty(); }));

    EXPECT_EQ(info()->songId, "b");
    EXPECT_EQ(QFileInfo(info()->artwork.toLocalFile()).fileName(), artworkName("b"));
    EXPECT_FALSE(QFile::exists(QFileInfo(info()->artwork.toLocalFile()).dir().filePath(artworkName("a"))));
}

TEST_F(NowPlayingTest, ArtworkThatIsNotAnImageOrNotOverHttpIsLeftOut)
{
    // An HTML body sent as image/png must be rejected after download.
    server.route("GET", "/art/bad.png", image("<html>not found</html>"));
    rig.playLoaded(songWithArt("a", "/art/bad.png"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    QTest::qWait(300);
    EXPECT_TRUE(info()->artwork.isEmpty());

    Song local = testSong("b");
    // A local file address is never fetched, so the request count stays at 1.
    local.artworkURL = QUrl::fromLocalFile("/etc/hostname");
    rig.playLoaded(local);
    QTest::qWait(100);
    EXPECT_TRUE(info()->artwork.isEmpty());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(AudioSessionSetUp, ThePlayerAsksForAPlaybackSession)
{
    // Clears earlier calls so that only those made while building the rig are compared.
    AudioSession::shared().clearCalls();
    PlayerRig rig;
    EXPECT_EQ(AudioSession::shared().calls(), (QStringList{"setCategory(playback)", "setActive(true)"}));
}
