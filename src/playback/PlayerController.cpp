#include "playback/PlayerController.h"

#include "platform/haptics/Haptics.h"

#include "platform/audio/AudioSession.h"
#include "platform/http/Http.h"
#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
#include "playback/Mpris.h"
#include "playback/YouTubeBridge.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sorvane {

namespace {

// Whole seconds of a time, never negative, and defined for any double.
qint64 wholeSeconds(double seconds)
{
    if (!(seconds > 0)) // negatives, zero and NaN
        return 0;
    if (seconds >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(seconds);
}

QString formatWhole(qint64 w)
{
    return QStringLiteral("%1:%2").arg(w / 60).arg(w % 60, 2, 10, QLatin1Char('0'));
}

// A number for a script call: the shortest text that reads back exactly, never an exponent,
// and ".0" on whole numbers so the page always sees a decimal (seekVid(0.0)).
QString scriptNumber(double x)
{
    if (x == 0)
        x = 0; // no "-0"
    char buffer[400]; // the longest fixed form of a double is about 330 characters
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    if (ec != std::errc())
        return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

// A song whose page is lost this many times without playing on for kSteadyPlaySeconds in
// between is left paused: a page that dies every time it plays is not reloaded without end.
constexpr int kMaxPageLosses = 3;
constexpr double kSteadyPlaySeconds = 30;

// The page takes an integer volume; the bridge clamps it to 0...100.
int truncatedVolume(double volume)
{
    return static_cast<int>(std::clamp(std::trunc(volume), -1.0, 101.0));
}

QString artworkFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/now-playing");
}

// Hands back to the system the free pages of every thread's malloc arena. Once the first cover
// is freed, glibc's adaptive threshold puts the next ones in the decoding pool thread's arena
// instead of a mapping of their own, and a freed cover's pages stay in that arena: song after
// song, the pool threads' arenas kept cover-sized holes resident.
void releaseFreedPages()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Checks that the bytes are an image and saves them; returns the file, or empty. Runs on a
// pool thread; the arenas are trimmed on the way out, after the decoded picture is gone.
QString saveArtwork(const QByteArray &bytes, const QString &songId)
{
    const auto release = qScopeGuard(releaseFreedPages);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty() || reader.read().isNull())
        return {};
    const QString folder = artworkFolder();
    if (!QDir().mkpath(folder))
        return {};
    // Named by song so a media widget never shows one song's picture cached under another's name.
    const QByteArray name = QCryptographicHash::hash(songId.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1Char('.') + QString::fromLatin1(format);
    // Qt 6.4's QSaveFile reports a short write (a full disk) as committed; the media widget
    // must never be pointed at half a picture.
    if (!atomicfile::write(path, bytes))
        return {};
    return path;
}

} // namespace

QString formatPlaybackTime(double seconds)
{
    return formatWhole(wholeSeconds(seconds));
}

PlayerController::PlayerController(PlayerOptions options, QObject *parent)
    : QObject(parent),
      m_queue(new SongListModel(this)),
      m_history(new SongListModel(this)),
      m_bridge(new YouTubeBridge(options.page, this)),
      m_resolver(options.resolver ? std::move(options.resolver) : CandidateResolver(&VideoResolver::candidates))
{
    // Failures here are of no consequence to playback and are ignored.
    AudioSession &session = AudioSession::shared();
    session.setCategory(AudioSession::Category::playback);
    session.setActive(true);

    const QPointer<PlayerController> self(this);
    m_bridge->onStateChange = [self](int state) {
        if (self)
            self->handleState(state);
    };
    m_bridge->onTime = [self](double current, double duration) {
        if (self)
            self->handleTime(current, duration);
    };
    m_bridge->onError = [self](int code) {
        if (self)
            self->handleError(code);
    };
    m_bridge->onPageFailed = [self] {
        if (self)
            self->handlePageFailed();
    };
    m_bridge->onPageLost = [self] {
        if (self)
            self->handlePageLost();
    };
    m_bridge->setReadyTimeout(options.pageReadyTimeoutMs);
    if (options.pageStallTimeoutMs)
        m_bridge->setStallTimeout(*options.pageStallTimeoutMs);
    // A volume chosen before the page could take it would otherwise be lost.
    m_bridge->onReady = [self] {
        if (self && self->m_volumeAssigned)
            self->m_bridge->setVolume(truncatedVolume(self->m_volume));
    };

    m_sleepTimer.setInterval(1000);
    connect(&m_sleepTimer, &QTimer::timeout, this, &PlayerController::sleepTimerTick);

    m_mpris = new MprisService(this, options.mprisServiceName, this);
}

PlayerController::~PlayerController() = default;

QString PlayerController::rawValue(RepeatMode mode)
{
    switch (mode) {
    case off: return QStringLiteral("off");
    case all: return QStringLiteral("all");
    case one: return QStringLiteral("one");
    }
    return QStringLiteral("off");
}

std::optional<PlayerController::RepeatMode> PlayerController::repeatModeFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("off"))
        return off;
    if (raw == QLatin1String("all"))
        return all;
    if (raw == QLatin1String("one"))
        return one;
    return std::nullopt;
}

// ---- published values ------------------------------------------------------------------------

void PlayerController::setCurrent(const Song &song)
{
    if (m_current == song)
        return;
    m_current = song;
    emit currentChanged();
}

void PlayerController::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
    watchPage();
}

void PlayerController::setBuffering(bool buffering)
{
    if (m_isBuffering == buffering)
        return;
    m_isBuffering = buffering;
    emit isBufferingChanged();
}

void PlayerController::setCurrentTime(double seconds)
{
    if (m_currentTime == seconds)
        return;
    m_currentTime = seconds;
    emit currentTimeChanged();
    updateDerived();
}

void PlayerController::setDuration(double seconds)
{
    if (m_duration == seconds)
        return;
    m_duration = seconds;
    emit durationChanged();
    updateDerived();
}

QString PlayerController::failureText() const
{
    if (!m_resolveFailed)
        return {};
    return m_sourceUnreachable ? QStringLiteral("Couldn't reach the video service")
                               : QStringLiteral("Couldn't find a playable source for this song");
}

void PlayerController::setResolveFailed(bool failed)
{
    if (m_resolveFailed == failed)
        return;
    m_resolveFailed = failed;
    emit resolveFailedChanged();
}

void PlayerController::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0, 100.0);
    m_volumeAssigned = true;
    if (m_volume != volume) {
        m_volume = volume;
        emit volumeChanged();
        m_mpris->notifyVolumeChanged();
    }
    m_bridge->setVolume(truncatedVolume(volume));
}

void PlayerController::setChromeHeight(double height)
{
    if (m_chromeHeight == height)
        return;
    m_chromeHeight = height;
    emit chromeHeightChanged();
}

void PlayerController::setIsScrubbing(bool scrubbing)
{
    if (m_isScrubbing == scrubbing)
        return;
    m_isScrubbing = scrubbing;
    emit isScrubbingChanged();
}

QVariant PlayerController::sleepTimerRemainingValue() const
{
    return m_sleepTimerRemaining ? QVariant(*m_sleepTimerRemaining) : QVariant();
}

void PlayerController::setSleepTimerRemaining(std::optional<double> remaining)
{
    if (m_sleepTimerRemaining == remaining)
        return;
    const std::optional<QString> oldLabel = sleepTimerLabel();
    m_sleepTimerRemaining = remaining;
    emit sleepTimerRemainingChanged();
    if (sleepTimerLabel() != oldLabel)
        emit sleepTimerLabelChanged();
}

double PlayerController::progress() const
{
    if (!(m_duration > 0))
        return 0;
    return std::min(m_currentTime / m_duration, 1.0);
}

QString PlayerController::remainingLabel() const
{
    return QChar(0x2212) + formatWhole(m_remainingWhole);
}

void PlayerController::updateDerived()
{
    const double progress = this->progress();
    if (progress != m_progress) {
        m_progress = progress;
        emit progressChanged();
    }
    const qint64 remaining = wholeSeconds(m_duration - m_currentTime);
    if (remaining != m_remainingWhole) {
        m_remainingWhole = remaining;
        emit remainingLabelChanged();
    }
}

std::optional<QString> PlayerController::sleepTimerLabel() const
{
    if (!m_sleepTimerRemaining)
        return std::nullopt;
    return formatPlaybackTime(*m_sleepTimerRemaining);
}

// ---- commands ------------------------------------------------------------------------------------

void PlayerController::evaluate(const QString &script)
{
    m_bridge->evaluate(script);
}

void PlayerController::seekPage(double seconds)
{
    evaluate(QStringLiteral("seekVid(%1)").arg(scriptNumber(seconds)));
    // A page being (re)loaded drops the script: the video starts where the listener chose.
    if (m_bridge->pendingVideoID && !m_pageHoldsOldVideo)
        m_bridge->pendingStartSeconds = seconds;
}

void PlayerController::haptic(Haptic kind)
{
    if (haptics) {
        haptics(kind);
        return;
    }
    switch (kind) {
    case Haptic::light:
        Haptics::light();
        break;
    case Haptic::medium:
        Haptics::medium();
        break;
    case Haptic::selection:
        Haptics::selection();
        break;
    }
}

void PlayerController::play(const Song &song, const std::optional<QList<Song>> &queue, bool pushHistory)
{
    start(song, queue, pushHistory, true);
}

void PlayerController::start(const Song &song, const std::optional<QList<Song>> &queue, bool pushHistory,
                             bool byListener)
{
    if (byListener)
        ++m_listenerPlays;
    const bool hadSong = m_current.has_value();
    setIsScrubbing(false);

    if (queue)
        m_history->clear();
    else if (pushHistory && m_current)
        m_history->append(*m_current);

    setCurrent(song);
    setCurrentTime(0);
    setDuration(double(song.duration));
    resolveCurrent(hadSong);
    const quint64 serial = m_playSerial;

    if (queue) {
        QList<Song> upNext;
        upNext.reserve(queue->size());
        for (const Song &s : *queue)
            if (s.id != song.id)
                upNext.append(s);
        if (m_shuffleOn)
            std::shuffle(upNext.begin(), upNext.end(), *QRandomGenerator::global());
        m_queue->assign(std::move(upNext));
    }

    if (onPlayed)
        onPlayed(song);
    if (serial != m_playSerial) // the hook started another song
        return;

    updateNowPlaying();
    requestCandidates();
}

void PlayerController::resolveCurrent(bool pausePage)
{
    // The page goes on playing the previous video until the new id reaches it: silence it, and
    // take nothing it reports until then as news of this song.
    if (pausePage)
        evaluate(QStringLiteral("pauseVid()"));
    ++m_playSerial;
    m_candidates.clear();
    m_candidateIndex = 0;
    m_pageHoldsOldVideo = true;
    // An id still waiting for a page (one being reloaded) is the previous song's: it must not
    // start once the page is up.
    m_bridge->dropPending();
    m_pageLosses = 0;
    m_resuming = false;
    m_pageGone = false;
    m_stoppedAtEnd = false;
    setPlaying(true);
    setBuffering(true);
    setResolveFailed(false);
    watchPage();
}

void PlayerController::requestCandidates()
{
    const QPointer<PlayerController> self(this);
    m_resolver(*m_current, this, [self, id = m_current->id, serial = m_playSerial](const VideoResolver::Candidates &found) {
        if (self)
            self->applyCandidates(id, serial, found);
    });
}

void PlayerController::retryFailed()
{
    // Whatever failed (no ids, every video refused, a page that would not come up) may have
    // cleared since: start over from the ids, showing buffering until the page says more.
    resolveCurrent(false);
    updateNowPlaying();
    requestCandidates();
}

void PlayerController::handlePageFailed()
{
    if (m_resuming) {
        leaveForLostPage();
        return;
    }
    // The page could not be brought up for this song's video; nothing will sound. The page
    // is the video site's player, so this says nothing about the song.
    if (m_current && !m_pageHoldsOldVideo)
        enterFailedState(true);
}

void PlayerController::handlePageLost()
{
    // Only a page that held the current song's video matters here: a song still resolving or
    // failed gets a fresh page with its next load anyway.
    if (!m_current || m_pageHoldsOldVideo || m_resolveFailed || m_pageGone || m_candidateIndex >= m_candidates.size())
        return;
    log::write(QStringLiteral("[PlayerController] The player page was lost at %1 s").arg(m_currentTime, 0, 'f', 1));
    if (!m_isPlaying) {
        // Nothing claims to play; play brings the page back.
        m_resuming = false;
        m_pageGone = true;
        setBuffering(false);
        watchPage();
        return;
    }
    if (++m_pageLosses > kMaxPageLosses) {
        leaveForLostPage();
        return;
    }
    m_lostAt = m_currentTime;
    resumeOnFreshPage();
}

void PlayerController::resumeOnFreshPage()
{
    m_resuming = true;
    if (m_isPlaying)
        setBuffering(true);
    // The bridge has no ready page now: the id waits for a fresh one, which it asks for.
    m_bridge->load(m_candidates.at(m_candidateIndex), m_isPlaying, m_currentTime);
    watchPage();
}

void PlayerController::leaveForLostPage()
{
    log::write(QStringLiteral("[PlayerController] The player page could not be brought back; paused"));
    m_resuming = false;
    m_pageGone = true;
    m_bridge->dropPending();
    // The listener is told as for a page that would not come up: the video site's player
    // failed, not the song.
    enterFailedState(true);
}

void PlayerController::watchPage()
{
    m_bridge->setPlaybackExpected(m_isPlaying && !m_pageHoldsOldVideo && !m_pageGone && !m_candidates.isEmpty());
}

void PlayerController::applyCandidates(const QString &songId, quint64 serial, const VideoResolver::Candidates &found)
{
    // Only the latest play's list counts; a slower answer for an earlier play is dropped.
    if (!m_current || m_current->id != songId || serial != m_playSerial)
        return;
    const QStringList &list = found.ids;
    m_candidates = list;
    m_candidateIndex = 0;
    if (!list.isEmpty()) {
        m_pageHoldsOldVideo = false;
        // A pause taken while resolving holds: the video is cued and waits for play.
        m_bridge->load(list.first(), m_isPlaying);
        watchPage();
        return;
    }
    enterFailedState(found.unreachable);
}

void PlayerController::enterFailedState(bool unreachable)
{
    setBuffering(false);
    setPlaying(false);
    // The desktop hears it has stopped before anything can see the song as failed.
    updateNowPlaying();
    if (m_resolveFailed && m_sourceUnreachable != unreachable) {
        m_sourceUnreachable = unreachable;
        emit resolveFailedChanged();
        return;
    }
    m_sourceUnreachable = unreachable;
    setResolveFailed(true);
}

void PlayerController::handleState(int state)
{
    // A page given up on holds nothing of this song (a fresh one may already be up, idle).
    if (m_pageHoldsOldVideo || m_pageGone)
        return;
    // A reloaded page that plays, pauses or holds the cued video is at the resume position.
    if (m_resuming && (state == 1 || state == 2 || state == 5))
        m_resuming = false;
    switch (state) {
    case 0:
        handleEnded();
        break;
    case 1:
        m_stoppedAtEnd = false;
        setPlaying(true);
        setBuffering(false);
        updateNowPlaying();
        break;
    case 2:
        setPlaying(false);
        updateNowPlaying();
        break;
    case 3:
        setBuffering(true);
        break;
    case 5: // cued: loaded and waiting for play
        setBuffering(false);
        break;
    default:
        break;
    }
}

void PlayerController::handleEnded()
{
    if (m_repeatMode == one && m_current) {
        evaluate(QStringLiteral("seekVid(0.0)"));
        evaluate(QStringLiteral("playVid()"));
        // The desktop's position display would otherwise run on past the end.
        m_mpris->notifySeeked(0);
        return;
    }
    next(true);
}

void PlayerController::handleTime(double current, double duration)
{
    if (m_pageHoldsOldVideo || m_resuming || m_pageGone || m_stoppedAtEnd || m_isScrubbing || !std::isfinite(current))
        return;
    if (m_pageLosses > 0 && current >= m_lostAt + kSteadyPlaySeconds)
        m_pageLosses = 0;
    setCurrentTime(current);
    if (duration > 0 && duration != m_duration && std::isfinite(duration)) {
        setDuration(duration);
        updateNowPlaying();
    }
}

void PlayerController::handleError(int)
{
    if (m_pageHoldsOldVideo)
        return;
    tryNextCandidate();
}

void PlayerController::tryNextCandidate()
{
    ++m_candidateIndex;
    if (m_candidateIndex < m_candidates.size()) {
        m_bridge->load(m_candidates.at(m_candidateIndex), m_isPlaying);
        return;
    }
    setBuffering(false);
    // With nothing queued, skipping would only restart the song that cannot play.
    if (m_queue->isEmpty()) {
        enterFailedState();
        return;
    }
    next(false);
}

void PlayerController::next(bool automatic)
{
    if (!automatic)
        haptic(Haptic::light);
    if (!m_queue->isEmpty()) {
        const Song song = m_queue->takeFirst();
        start(song, std::nullopt, true, !automatic);
        return;
    }
    if (!automatic) {
        seekPage(0);
        setCurrentTime(0);
        updateNowPlaying(0.0);
        return;
    }
    if (m_repeatMode == all && m_current) {
        const Song song = *m_current;
        start(song, std::nullopt, true, false);
        return;
    }
    // The page stays on the video's end and goes on reporting that time: the song rests at 0
    // until it plays again.
    m_stoppedAtEnd = true;
    setPlaying(false);
    setCurrentTime(0);
    updateNowPlaying();
}

void PlayerController::previous()
{
    haptic(Haptic::light);
    if (m_currentTime > 3.0 || m_history->isEmpty()) {
        restart();
        return;
    }
    const Song song = m_history->takeLast();
    if (m_current)
        m_queue->prepend(*m_current);
    play(song, std::nullopt, false);
}

void PlayerController::restart()
{
    seekPage(0);
    setCurrentTime(0);
    updateNowPlaying(0.0);
    if (!m_isPlaying)
        togglePlayPause();
}

void PlayerController::togglePlayPause()
{
    if (!m_current)
        return;
    haptic(Haptic::medium);
    // Before the failed state: a page given up on is shown as failed too, yet the ids are
    // good and the song goes on where it stopped.
    if (!m_isPlaying && m_pageGone) {
        // The page was lost: bring it back and go on from where the song stopped.
        m_pageGone = false;
        m_pageLosses = 0;
        m_stoppedAtEnd = false;
        setResolveFailed(false);
        setPlaying(true);
        resumeOnFreshPage();
        updateNowPlaying();
        return;
    }
    if (!m_isPlaying && m_resolveFailed) {
        retryFailed();
        return;
    }
    if (m_isPlaying) {
        evaluate(QStringLiteral("pauseVid()"));
    } else if (!m_pageHoldsOldVideo) { // playing now would resume the previous song's video
        if (std::exchange(m_stoppedAtEnd, false))
            seekPage(m_currentTime); // the page still stands at the end
        evaluate(QStringLiteral("playVid()"));
    }
    setPlaying(!m_isPlaying);
    // An id still waiting for the page starts, or is only cued, as the listener now wants.
    if (m_bridge->pendingVideoID)
        m_bridge->pendingAutoplay = m_isPlaying;
    updateNowPlaying();
}

void PlayerController::toggleShuffle()
{
    haptic(Haptic::selection);
    m_shuffleOn = !m_shuffleOn;
    emit shuffleOnChanged();
    if (m_shuffleOn)
        m_queue->shuffle(*QRandomGenerator::global());
}

void PlayerController::cycleRepeat()
{
    haptic(Haptic::selection);
    m_repeatMode = m_repeatMode == off ? all : m_repeatMode == all ? one : off;
    emit repeatModeChanged();
}

void PlayerController::addToQueue(const Song &song)
{
    if (m_queue->containsId(song.id))
        return;
    m_queue->append(song);
}

void PlayerController::seek(double seconds)
{
    if (!std::isfinite(seconds)) {
        endScrub();
        return;
    }
    setCurrentTime(seconds);
    seekPage(seconds);
    setIsScrubbing(false);
    updateNowPlaying(seconds);
}

void PlayerController::endScrub()
{
    setIsScrubbing(false);
}

void PlayerController::changePlaybackPosition(double seconds)
{
    setCurrentTime(seconds);
    seekPage(seconds);
    updateNowPlaying(seconds);
}

bool PlayerController::handleRemoteCommand(RemoteCommand command, std::optional<double> position)
{
    switch (command) {
    case RemoteCommand::play:
        if (!m_isPlaying)
            togglePlayPause();
        return true;
    case RemoteCommand::pause:
        if (m_isPlaying)
            togglePlayPause();
        return true;
    case RemoteCommand::nextTrack:
        next(false);
        return true;
    case RemoteCommand::previousTrack:
        previous();
        return true;
    case RemoteCommand::changePlaybackPosition:
        if (!position || !std::isfinite(*position))
            return false;
        changePlaybackPosition(*position);
        return true;
    }
    return false;
}

// ---- desktop now-playing information ------------------------------------------------------------

void PlayerController::updateNowPlaying(std::optional<double> elapsed)
{
    if (!m_current) {
        m_mpris->setNowPlaying(std::nullopt);
        return;
    }
    const Song &song = *m_current;
    NowPlayingInfo info;
    info.songId = song.id;
    info.title = song.title;
    info.artist = song.artist;
    info.album = song.album;
    info.duration = m_duration > 0 ? m_duration : double(song.duration);
    info.elapsed = elapsed.value_or(m_currentTime);
    info.rate = m_isPlaying ? 1.0 : 0.0;
    if (song.artworkURL) {
        if (m_artworkSongId == song.id && m_artworkSongUrl == *song.artworkURL && !m_artworkFile.isEmpty())
            info.artwork = m_artworkFile;
        else
            fetchArtwork(song);
    }
    m_mpris->setNowPlaying(info);
    if (elapsed)
        m_mpris->notifySeeked(*elapsed);
}

void PlayerController::fetchArtwork(const Song &song)
{
    const QUrl url = *song.artworkURL;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    // A refresh while the same picture is on its way does not ask for it again.
    const QString key = song.id + QLatin1Char('\n') + url.toString();
    if (m_artworkPending.contains(key))
        return;
    m_artworkPending.insert(key);

    http::Request request;
    request.url = url;
    request.timeoutMs = 20000;
    request.maxBodyBytes = 8 * 1024 * 1024;
    const QPointer<PlayerController> self(this);
    http::Client::send(request, this, [self, key, songId = song.id, url](const http::Response &response) {
        if (!self)
            return;
        if (!response.answered() || response.body.isEmpty()) {
            self->m_artworkPending.remove(key);
            return;
        }
        // Decoding and writing the file are kept off the main thread.
        auto *watcher = new QFutureWatcher<QString>(self);
        QObject::connect(watcher, &QFutureWatcher<QString>::finished, self, [self, watcher, key, songId, url] {
            watcher->deleteLater();
            self->m_artworkPending.remove(key);
            const QString path = watcher->result();
            if (!path.isEmpty())
                self->applyArtwork(songId, url, QUrl::fromLocalFile(path));
        });
        watcher->setFuture(QtConcurrent::run(saveArtwork, response.body, songId));
    });
}

void PlayerController::applyArtwork(const QString &songId, const QUrl &source, const QUrl &fileUrl)
{
    if (!m_current || m_current->id != songId) {
        if (fileUrl != m_artworkFile)
            QFile::remove(fileUrl.toLocalFile());
        return;
    }
    if (!m_artworkFile.isEmpty() && m_artworkFile != fileUrl)
        QFile::remove(m_artworkFile.toLocalFile());
    m_artworkSongId = songId;
    m_artworkSongUrl = source;
    m_artworkFile = fileUrl;
    m_mpris->setArtwork(fileUrl);
}

// ---- sleep timer ---------------------------------------------------------------------------------

void PlayerController::startSleepTimer(int minutes)
{
    cancelSleepTimer();
    setSleepTimerRemaining(double(minutes) * 60.0);
    m_sleepTimer.start();
}

void PlayerController::cancelSleepTimer()
{
    m_sleepTimer.stop();
    setSleepTimerRemaining(std::nullopt);
}

void PlayerController::sleepTimerTick()
{
    if (!m_sleepTimerRemaining) {
        m_sleepTimer.stop();
        return;
    }
    if (*m_sleepTimerRemaining - 1 > 0) {
        setSleepTimerRemaining(*m_sleepTimerRemaining - 1);
        return;
    }
    setSleepTimerRemaining(std::nullopt);
    m_sleepTimer.stop();
    if (m_isPlaying)
        togglePlayPause();
}

} // namespace sorvane
