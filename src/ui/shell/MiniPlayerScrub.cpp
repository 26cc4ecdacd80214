/*
 * Drives a drag on the mini player's progress bar. changed() stores the finger's time and marks
 * the player scrubbing, ended() seeks there, and cancel() ends the scrub without seeking. A stored
 * time is what active means. displayedProgress shows that time during a drag and the player's own
 * progress otherwise.
 */
#include "MiniPlayerScrub.h"

#include "ShellRules.h"
#include "playback/PlayerController.h"

#include <algorithm>

namespace sorvane {

MiniPlayerScrub::MiniPlayerScrub(QObject *parent) : QObject(parent) {}

MiniPlayerScrub::~MiniPlayerScrub()
{
    // Ends an active scrub so the player is not left marked as scrubbing after this object goes.
    cancel();
}

QObject *MiniPlayerScrub::playerObject() const
{
    return m_player.data();
}

void MiniPlayerScrub::setPlayer(QObject *player)
{
    auto *p = qobject_cast<PlayerController *>(player);
    if (p == m_player)
        return;
    // Ends any drag on the old player before switching.
    cancel();
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = p;
    if (m_player) {
        connect(m_player, &PlayerController::progressChanged, this, [this] {
            // During a drag the finger's time is shown, so the player's progress ticks are not
            // passed on.
            if (!active())
                emit displayedProgressChanged();
        });
        // Someone else ended the scrub (a seek from elsewhere): stop showing the finger.
        connect(m_player, &PlayerController::isScrubbingChanged, this, [this] {
            if (active() && !m_player->isScrubbing()) {
                m_time.reset();
                emit activeChanged();
                emit displayedProgressChanged();
            }
        });
    }
    emit playerChanged();
    emit displayedProgressChanged();
}

void MiniPlayerScrub::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit widthChanged();
    emit displayedProgressChanged();
}

double MiniPlayerScrub::timeAt(double x) const
{
    // With no player the duration is 0, which seekTime treats as one second.
    return MiniPlayerSeek::seekTime(x, m_width, m_player ? m_player->duration() : 0);
}

double MiniPlayerScrub::displayedProgress() const
{
    if (!m_player)
        return 0;
    if (!m_time)
        return m_player->progress();
    // The player's own rule for progress, applied to the finger's time.
    const double d = m_player->duration();
    // For example, a finger at 90 s of a 60 s song shows 1.0, and an unknown duration of 0 shows
    // 0.
    return d > 0 ? std::min(*m_time / d, 1.0) : 0;
}

double MiniPlayerScrub::barWidth() const
{
    return MiniPlayerSeek::barWidth(m_width, displayedProgress());
}

void MiniPlayerScrub::changed(double x)
{
    if (!m_player)
        return;
    // Read before m_time is set, because setting it makes active() true.
    const bool starting = !active();
    m_time = timeAt(x);
    m_player->setIsScrubbing(true);
    if (starting)
        emit activeChanged();
    emit displayedProgressChanged();
}

void MiniPlayerScrub::ended(double x)
{
    if (!m_player)
        return;
    const double t = timeAt(x);
    // ended() without a prior changed() still seeks, but announces no active change because no
    // drag began.
    const bool wasActive = active();
    m_time.reset();
    // Since m_time is already cleared, the isScrubbingChanged handler finds no active drag if the
    // seek raises that signal.
    m_player->seek(t);
    if (wasActive)
        emit activeChanged();
    emit displayedProgressChanged();
}

void MiniPlayerScrub::cancel()
{
    if (!active())
        return;
    m_time.reset();
    if (m_player)
        m_player->endScrub();
    emit activeChanged();
    emit displayedProgressChanged();
}

} // namespace sorvane
