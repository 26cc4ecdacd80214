// The stand-in's player script, run in the web engine the way the app's player page runs it.
#include "StandinServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <optional>

using sorvane::standin::StandinServices;
using namespace sorvane;

namespace {

class StandinPlayerTest : public ::testing::Test {
protected:
    // Serves the player script, the `/videoplayback/` audio and the video lengths. Its `baseUrl()`
    // is both the page's base and the script's source.
    StandinServices services;
    QWebEngineProfile profile;   // off the record
    // Declared after `profile`, so it is destroyed first. The profile must outlive every page that
    // uses it.
    QWebEnginePage page{&profile};

    void SetUp() override
    {
        // Without this, `loadVideoById` from a script could not start sound with no click, so
        // "state 1" and audibility would never come.
        page.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        // The base goes in as a JSON literal: ["http://..."][0].
        const QString html = QStringLiteral(R"(<!DOCTYPE html><html><body><div id="p"></div><script>
window.events = [];
var player = null;
function onYouTubeIframeAPIReady() {
  player = new YT.Player('p', { height: '100%', width: '100%', playerVars: { playsinline: 1, controls: 0 },
    events: {
      onReady: function () { events.push('ready'); },
      onStateChange: function (e) { events.push('state ' + e.data); },
      onError: function (e) { events.push('error ' + e.data); }
    } });
}
var tag = document.createElement('script');
tag.src = %1 + '/iframe_api';
document.body.appendChild(tag);
</script></body></html>)")
                                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{services.baseUrl()}).toJson(QJsonDocument::Compact)) + "[0]");
        page.setHtml(html, QUrl(services.baseUrl() + "/"));
        ASSERT_TRUE(test::waitUntil([&] { return events().contains("ready"); }, 20000));
    }

    QVariant js(const QString &script)
    {
        // `runJavaScript` answers asynchronously, so the callback fills this and the wait polls
        // it.
        std::optional<QVariant> out;
        page.runJavaScript(script, [&](const QVariant &v) { out = v; });
        // On a timeout the failure names the script, and an invalid QVariant comes back, which
        // `number()` reads as 0.
        EXPECT_TRUE(test::waitUntil([&] { return out.has_value(); })) << script.toStdString();
        return out.value_or(QVariant());
    }
    // Events cross as one '|'-joined string. SkipEmptyParts turns an empty log into an empty list,
    // not {""}. `window.events || []` covers a page whose script has not run yet.
    QStringList events() { return js("(window.events || []).join('|')").toString().split('|', Qt::SkipEmptyParts); }
    bool waitForEvent(const QString &event, int ms = 5000)
    {
        return test::waitUntil([&] { return events().contains(event); }, ms);
    }
    double number(const QString &script) { return js(script).toDouble(); }
};

TEST_F(StandinPlayerTest, LoadPlaysPausesSeeksAndEnds)
{
    js("player.loadVideoById('SV-09300001')");
    ASSERT_TRUE(waitForEvent("state 1"));
    // In the player API's codes, 3 is buffering and 1 is playing, so a load passes through
    // buffering first.
    EXPECT_EQ(events(), QStringList({"ready", "state 3", "state 1"}));
    EXPECT_DOUBLE_EQ(number("player.getDuration()"), 203.412);
    EXPECT_TRUE(test::waitUntil([&] { return number("player.getCurrentTime()") > 0.2; }));
    // The song's sound is fetched from the video site and heard.
    EXPECT_FALSE(services.server().requestsTo("/videoplayback/SV-09300001").isEmpty());
    // Checks the page's sound, not just the state the player reports.
    EXPECT_TRUE(test::waitUntil([&] { return page.recentlyAudible(); }, 20000));

    js("player.pauseVideo()");
    // Checked right after the call, so the paused state must be reported synchronously.
    EXPECT_EQ(events().constLast(), "state 2");
    const double pausedAt = number("player.getCurrentTime()");
    QTest::qWait(200);
    // After 200 ms the clock has not moved, so the pause really stopped time.
    EXPECT_DOUBLE_EQ(number("player.getCurrentTime()"), pausedAt);
    EXPECT_TRUE(test::waitUntil([&] { return !page.recentlyAudible(); }, 20000));

    // A paused player stays paused through a seek, then plays on to the end.
    js("player.seekTo(203.0, true)");
    EXPECT_DOUBLE_EQ(number("player.getCurrentTime()"), 203.0);
    // A seek does not change the paused state.
    EXPECT_EQ(events().constLast(), "state 2");
    js("player.playVideo()");
    EXPECT_EQ(events().constLast(), "state 1");
    ASSERT_TRUE(test::waitUntil([&] { return events().constLast() == "state 0"; }));
    // At the end the clock sits at the exact duration, not slightly past it.
    EXPECT_DOUBLE_EQ(number("player.getCurrentTime()"), 203.412);

    // Playing an ended video starts it over.
    js("player.playVideo()");
    EXPECT_EQ(events().constLast(), "state 1");
    EXPECT_LT(number("player.getCurrentTime()"), 1.0);
}

TEST_F(StandinPlayerTest, VolumeIsClampedAndBadIdsReportAnError)
{
    js("player.setVolume(150)");
    // Volume is clamped to 0..100: 150 gives 100, and -5 below gives 0.
    EXPECT_EQ(number("player.getVolume()"), 100);
    js("player.setVolume(-5)");
    EXPECT_EQ(number("player.getVolume()"), 0);

    js("player.loadVideoById('no good')");
    // A malformed id gives error 2, and playback never starts.
    EXPECT_TRUE(waitForEvent("error 2"));
    EXPECT_FALSE(events().contains("state 1"));

    // An id the server does not know plays with the default length.
    js("player.loadVideoById({videoId: 'abcdefghijk', startSeconds: 10})");
    ASSERT_TRUE(waitForEvent("state 1"));
    EXPECT_DOUBLE_EQ(number("player.getDuration()"), 30.0);
    EXPECT_GE(number("player.getCurrentTime()"), 10.0);
}

TEST_F(StandinPlayerTest, ALaterLoadReplacesOneStillStarting)
{
    // Both loads run in one script, so the second comes before the first has started.
    js("player.loadVideoById('SV-09300002'); player.loadVideoById('SV-09300003')");
    ASSERT_TRUE(waitForEvent("state 1"));
    QTest::qWait(300);
    // The extra 300 ms would let a late "state 1" from the first load show up as a second one.
    EXPECT_EQ(events().count("state 1"), 1);
    // The length is the second id's, so the first load was dropped.
    EXPECT_DOUBLE_EQ(number("player.getDuration()"), 241.003);
}

} // namespace
