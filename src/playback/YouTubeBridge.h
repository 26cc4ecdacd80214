#pragma once

#include "platform/web/ScriptHost.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <optional>

namespace sorvane {

// Drives the hidden player page: sends commands as script calls and turns the page's
// messages into the ready, state, time and error callbacks.
class YouTubeBridge final : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the page host. With no host given, the real web engine page is made.
    explicit YouTubeBridge(ScriptHost *host = nullptr, QObject *parent = nullptr);
    ~YouTubeBridge() override;

    ScriptHost *webView() const { return m_host; }

    std::function<void()> onReady;
    std::function<void(int state)> onStateChange;
    std::function<void(double current, double duration)> onTime;
    std::function<void(int code)> onError;
    // The page kept failing while an id was pending and the reloads are spent: the id is dropped.
    std::function<void()> onPageFailed;
    // A page that had reported ready is gone (its renderer died, a script failed, or it stopped
    // answering while playback was expected) and nothing was pending: whoever knows what it
    // was playing decides whether to load it again.
    std::function<void()> onPageLost;

    bool isReady = false;
    std::optional<QString> pendingVideoID;
    // Whether the pending id starts playing once loaded, or is only cued to wait for play.
    bool pendingAutoplay = true;
    // Where the pending id starts, in seconds.
    double pendingStartSeconds = 0;

    // Loads and starts a video (or, without autoplay, cues it) at `startSeconds`, or keeps it
    // pending until the player is ready.
    void load(const QString &videoId, bool autoplay = true, double startSeconds = 0);
    // Forgets a pending id (it belongs to a song no longer wanted).
    void dropPending();
    // Clamped to 0...100.
    void setVolume(int volume);
    // Fire-and-forget script on the page.
    void evaluate(const QString &script);
    // Entry for every message the page posts.
    void handleMessage(const QVariant &body);

    // How many times a failed page is reloaded for one pending id before giving up.
    static constexpr int kMaxReloads = 3;
    // A page load that has not reported ready by then counts as failed.
    static constexpr int kReadyTimeoutMs = 15000;
    void setReadyTimeout(int ms);

    // While playback is expected, a ready page posts a time report every half second. One
    // quiet for half this long (several reports missed) is asked for a report; one that still
    // says nothing has hung (its renderer stopped, its script stuck, or its player thrown out
    // of order) and counts as lost. Short enough that the listener hears a gap of a few
    // seconds, not a dead player; the question keeps a page that is merely slow from counting.
    static constexpr int kStallTimeoutMs = 4000;
    void setStallTimeout(int ms);
    // A player that says it is buffering for this long while it should be playing is stuck
    // (its stream stalled for good); it too counts as lost, so the song is loaded afresh.
    static constexpr int kBufferingTimeoutMs = 30000;
    void setBufferingTimeout(int ms);
    // Whether the page should be playing now: only then is its silence taken as a hang.
    void setPlaybackExpected(bool expected);

private:
    // The page failed to load, threw before ready, died, or never reported ready.
    void pageFailed();
    // Reloads for the pending id while attempts are left; otherwise gives the id up.
    void retryPending();
    void reloadPage();
    // Runs the stall watch while a ready page is expected to play; restarts it. The buffering
    // watch runs only while the player also says it is buffering, and is not restarted.
    void watchForStall();
    void restartStallTimer();
    void pageStuck(const QString &why);

    ScriptHost *m_host;
    QTimer m_readyTimer;
    QTimer m_stallTimer;
    QElapsedTimer m_stallClock;   // since the stall timer was last started
    QTimer m_bufferingTimer;
    bool m_buffering = false;
    bool m_playbackExpected = false;
    bool m_probed = false;
    bool m_pageFailed = false;
    int m_reloadsForPending = 0;
};

// A script-safe string literal for an argument: JSON-encoded, so no raw text reaches the page.
QString scriptString(const QString &text);

struct Endpoints;
// The player page: the iframe API from `youtube`, the player's origin and referrer `server`.
QString playerPageHtml(const Endpoints &endpoints);
// The real page host: the player page in a web engine page, based at the server's address.
ScriptHost *makeWebEngineScriptHost(QObject *parent);

} // namespace sorvane
