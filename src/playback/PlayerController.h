#pragma once

#include "model/Records.h"
#include "playback/SongListModel.h"
#include "playback/VideoResolver.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace sorvane {

class MprisService;
class ScriptHost;
class YouTubeBridge;
struct NowPlayingInfo;

// How a song turns into candidate video ids; the resolver's, unless a test gives another.
using CandidateResolver = std::function<void(const Song &song, const QObject *owner, VideoResolver::Done done)>;

struct PlayerOptions {
    // The page the bridge drives; none means the real hidden web page. The bridge takes it.
    ScriptHost *page = nullptr;
    CandidateResolver resolver = &VideoResolver::candidates;
    // The bus name the player is published under; empty keeps it off the bus.
    QString mprisServiceName = QStringLiteral("org.mpris.MediaPlayer2.sorvane");
    // How long the page may take to report ready before its load counts as failed.
    int pageReadyTimeoutMs = 15000;
    // How long a page that should be playing may stay silent before it counts as hung; none
    // keeps the bridge's own.
    std::optional<int> pageStallTimeoutMs;
};

// "m:ss" from seconds: whole seconds, no hours field, negatives as 0.
QString formatPlaybackTime(double seconds);

// The app's one player: current song, queue, history, transport state, shuffle, repeat,
// volume, the desktop's media controls and the sleep timer. Main thread only.
class PlayerController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvane::Song current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY isBufferingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(sorvane::SongListModel *queue READ queue CONSTANT)
    Q_PROPERTY(sorvane::SongListModel *history READ history CONSTANT)
    Q_PROPERTY(bool shuffleOn READ shuffleOn NOTIFY shuffleOnChanged)
    Q_PROPERTY(RepeatMode repeatMode READ repeatMode NOTIFY repeatModeChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool resolveFailed READ resolveFailed NOTIFY resolveFailedChanged)
    // With resolveFailed: the video site could not be reached or read, which says nothing
    // about the song.
    Q_PROPERTY(bool sourceUnreachable READ sourceUnreachable NOTIFY resolveFailedChanged)
    // What the screens say of a failed song (now playing, the mini player); empty while it can
    // play.
    Q_PROPERTY(QString failureText READ failureText NOTIFY resolveFailedChanged)
    Q_PROPERTY(double chromeHeight READ chromeHeight WRITE setChromeHeight NOTIFY chromeHeightChanged)
    Q_PROPERTY(QVariant sleepTimerRemaining READ sleepTimerRemainingValue NOTIFY sleepTimerRemainingChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing WRITE setIsScrubbing NOTIFY isScrubbingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString remainingLabel READ remainingLabel NOTIFY remainingLabelChanged)
    // Empty while no sleep timer runs.
    Q_PROPERTY(QString sleepTimerLabel READ sleepTimerLabelText NOTIFY sleepTimerLabelChanged)
public:
    // QML reads enum keys only when they are capitalised, hence the second spelling.
    enum RepeatMode { off, all, one, Off = off, All = all, One = one };
    Q_ENUM(RepeatMode)

    enum class Haptic { light, medium, selection };
    enum class RemoteCommand { play, pause, nextTrack, previousTrack, changePlaybackPosition };

    explicit PlayerController(PlayerOptions options = {}, QObject *parent = nullptr);
    ~PlayerController() override;

    // Raw values "off", "all", "one"; any other text gives none.
    static QString rawValue(RepeatMode mode);
    static std::optional<RepeatMode> repeatModeFromRawValue(const QString &raw);
    static QString formatPlaybackTime(double seconds) { return sorvane::formatPlaybackTime(seconds); }

    // Published values.
    Song current() const { return m_current.value_or(Song()); }
    const std::optional<Song> &currentSong() const { return m_current; }
    bool isPlaying() const { return m_isPlaying; }
    bool isBuffering() const { return m_isBuffering; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    SongListModel *queue() const { return m_queue; }
    SongListModel *history() const { return m_history; }
    bool shuffleOn() const { return m_shuffleOn; }
    RepeatMode repeatMode() const { return m_repeatMode; }
    double volume() const { return m_volume; }
    // Clamped to 0...100.
    void setVolume(double volume);
    bool resolveFailed() const { return m_resolveFailed; }
    bool sourceUnreachable() const { return m_resolveFailed && m_sourceUnreachable; }
    QString failureText() const;
    double chromeHeight() const { return m_chromeHeight; }
    void setChromeHeight(double height);
    std::optional<double> sleepTimerRemaining() const { return m_sleepTimerRemaining; }
    QVariant sleepTimerRemainingValue() const;
    bool isScrubbing() const { return m_isScrubbing; }
    void setIsScrubbing(bool scrubbing);

    // Derived values.
    double progress() const;
    QString remainingLabel() const;
    std::optional<QString> sleepTimerLabel() const;
    QString sleepTimerLabelText() const { return sleepTimerLabel().value_or(QString()); }

    // Not published.
    YouTubeBridge *bridge() const { return m_bridge; }
    MprisService *mpris() const { return m_mpris; }
    const QStringList &candidates() const { return m_candidates; }
    int candidateIndex() const { return m_candidateIndex; }
    bool sleepTimerRunning() const { return m_sleepTimer.isActive(); }
    // Counts the songs the listener started (any play but the automatic advance); a screen
    // whose request outlives it compares this to know whether the listener has moved on.
    quint64 listenerPlays() const { return m_listenerPlays; }

    // Told of every song that play() starts.
    std::function<void(const Song &)> onPlayed;
    // The tactile feedback of the transport operations; tests replace it, by default it goes to Haptics.
    std::function<void(Haptic)> haptics;

    // Starts a song. A given queue replaces the queue (without the song itself) and starts a new
    // history; with none, the song that was current goes to the history when pushHistory holds.
    void play(const Song &song, const std::optional<QList<Song>> &queue, bool pushHistory);
    // From a list on screen: that list becomes the queue.
    Q_INVOKABLE void play(const sorvane::Song &song, const QList<sorvane::Song> &queue) { play(song, queue, true); }
    // On its own: the queue stays as it is.
    Q_INVOKABLE void play(const sorvane::Song &song) { play(song, std::nullopt, true); }
    // auto is true for the advance at the end of a song, false for the listener's skip.
    Q_INVOKABLE void next(bool automatic = false);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void cycleRepeat();
    Q_INVOKABLE void addToQueue(const sorvane::Song &song);
    // The one seek: ends a scrub and moves the page there.
    Q_INVOKABLE void seek(double seconds);
    // Ends a scrub that was let go without choosing a place.
    Q_INVOKABLE void endScrub();
    // The queue sheet's edits.
    Q_INVOKABLE void moveQueue(const QList<int> &sourceRows, int destination) { m_queue->move(sourceRows, destination); }
    Q_INVOKABLE void removeFromQueue(const QList<int> &rows) { m_queue->remove(rows); }

    // Commands from the desktop's media controls; false means the command failed.
    bool handleRemoteCommand(RemoteCommand command, std::optional<double> position = std::nullopt);

    // Refreshes what the desktop shows; with no elapsed time given, currentTime is used.
    void updateNowPlaying(std::optional<double> elapsed = std::nullopt);

    Q_INVOKABLE void startSleepTimer(int minutes);
    Q_INVOKABLE void cancelSleepTimer();
    // One second of the sleep timer; its timer calls this every second.
    void sleepTimerTick();

    // The page's reports, as the bridge delivers them.
    void handleState(int state);
    void handleTime(double current, double duration);
    void handleError(int code);

signals:
    void currentChanged();
    void isPlayingChanged();
    void isBufferingChanged();
    void currentTimeChanged();
    void durationChanged();
    void shuffleOnChanged();
    void repeatModeChanged();
    void volumeChanged();
    void resolveFailedChanged();
    void chromeHeightChanged();
    void sleepTimerRemainingChanged();
    void isScrubbingChanged();
    void progressChanged();
    void remainingLabelChanged();
    void sleepTimerLabelChanged();

private:
    void start(const Song &song, const std::optional<QList<Song>> &queue, bool pushHistory, bool byListener);
    // Back to resolving: playing and buffering until the page reports, older answers void.
    void resolveCurrent(bool pausePage);
    // Asks for the current song's video ids; only the latest request's answer is applied.
    void requestCandidates();
    // Play on a song that failed: resolve it again rather than claim to play nothing.
    void retryFailed();
    void handlePageFailed();
    // The page that held the current song's video is gone: load it again where it stopped.
    void handlePageLost();
    void resumeOnFreshPage();
    // Reloading did not bring the song back: stop claiming to play until the listener asks.
    void leaveForLostPage();
    // Tells the bridge whether the page should be playing, so that its silence means a hang.
    void watchPage();
    void applyCandidates(const QString &songId, quint64 serial, const VideoResolver::Candidates &found);
    void tryNextCandidate();
    void handleEnded();
    void restart();
    void enterFailedState(bool unreachable = false);
    void changePlaybackPosition(double seconds);
    void evaluate(const QString &script);
    // seekVid on the page, or the start of a video still waiting for it.
    void seekPage(double seconds);
    void haptic(Haptic kind);
    void fetchArtwork(const Song &song);
    void applyArtwork(const QString &songId, const QUrl &source, const QUrl &fileUrl);

    void setCurrent(const Song &song);
    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    void setCurrentTime(double seconds);
    void setDuration(double seconds);
    void setResolveFailed(bool failed);
    void setSleepTimerRemaining(std::optional<double> remaining);
    // Re-derives progress and the remaining label, notifying only what changed.
    void updateDerived();

    std::optional<Song> m_current;
    bool m_isPlaying = false;
    bool m_isBuffering = false;
    double m_currentTime = 0;
    double m_duration = 0;
    SongListModel *m_queue;
    SongListModel *m_history;
    bool m_shuffleOn = false;
    RepeatMode m_repeatMode = off;
    double m_volume = 100;
    bool m_volumeAssigned = false;
    bool m_resolveFailed = false;
    bool m_sourceUnreachable = false;
    double m_chromeHeight = 90;
    std::optional<double> m_sleepTimerRemaining;
    YouTubeBridge *m_bridge;
    CandidateResolver m_resolver;
    QStringList m_candidates;
    int m_candidateIndex = 0;
    bool m_isScrubbing = false;
    QTimer m_sleepTimer;
    MprisService *m_mpris = nullptr;

    // Each play gets a new serial; a resolution answers only the play that asked for it.
    quint64 m_playSerial = 0;
    quint64 m_listenerPlays = 0;
    // True from a play until the new song's first id goes to the page: whatever the page
    // reports meanwhile is about the previous video.
    bool m_pageHoldsOldVideo = false;
    // Recovery from a lost page. Losses of the current song's page since it last played on
    // for a while; after too many it is left paused rather than reloaded without end.
    int m_pageLosses = 0;
    double m_lostAt = 0;
    // Set from a reload for a lost page until the new page says it plays (or holds the cued
    // video): time reports before then are of a player not yet at the resume position.
    bool m_resuming = false;
    // The page was given up for the current song: play loads it again and resumes.
    bool m_pageGone = false;
    // The queue ran out with this song: the page still stands at the video's end, and its
    // reports of that time are not where the song rests until it plays again.
    bool m_stoppedAtEnd = false;
    double m_progress = 0;
    qint64 m_remainingWhole = 0;
    // The artwork saved for the song now current, kept so a refresh does not fetch it again.
    QString m_artworkSongId;
    QUrl m_artworkSongUrl;
    QUrl m_artworkFile;
    // Downloads under way, by song id and address.
    QSet<QString> m_artworkPending;
};

} // namespace sorvane
