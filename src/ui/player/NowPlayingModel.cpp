/*
 * Implements the now-playing screen's model: setPlayer wires the player's progress, time and
 * repeat signals, and the screen's dismiss drag and seek-bar gestures arrive as invokable calls
 * that update local state and emit change signals. While a scrub runs, its fraction replaces the
 * player's progress in displayedFraction and progress signals are not forwarded; scrubEnded closes
 * it with a seek, scrubCancelled without. The elapsed label is cached so its signal fires only
 * when the formatted text changes.
 */
#include "NowPlayingModel.h"
#include "PlayerBinding.h"

#include "PlayerMath.h"
#include "playback/PlayerController.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

NowPlayingModel::NowPlayingModel(QObject *parent) : QObject(parent) {}

QObject *NowPlayingModel::playerObject() const
{
    return m_player;
}

void NowPlayingModel::setPlayer(QObject *object)
{
    if (!bindPlayer(this, m_player, object, [this](PlayerController *player) {
            connect(player, &PlayerController::progressChanged, this, [this] {
                // During a scrub the shown fraction is the finger's, so player progress is not
                // forwarded.
                if (!m_scrubFraction)
                    emit displayedFractionChanged();
            });
            connect(player, &PlayerController::currentTimeChanged, this, [this] {
                const QString label = elapsedLabel();
                // Comparing with the cached text keeps time ticks that do not change the formatted
                // label from emitting.
                if (label != m_elapsedLabel) {
                    m_elapsedLabel = label;
                    emit elapsedLabelChanged();
                }
            });
            connect(player, &PlayerController::repeatModeChanged, this, &NowPlayingModel::repeatChanged);
        }))
        return;
    // The cache is refreshed before the signals so listeners read the new player's label; all four
    // signals fire even when the new player is null.
    m_elapsedLabel = elapsedLabel();
    emit playerChanged();
    emit displayedFractionChanged();
    emit elapsedLabelChanged();
    emit repeatChanged();
}

QString NowPlayingModel::elapsedLabel() const
{
    return formatPlaybackTime(m_player ? m_player->currentTime() : 0);
}

QString NowPlayingModel::repeatSymbol() const
{
    const bool one = m_player && m_player->repeatMode() == PlayerController::one;
    return one ? QStringLiteral("repeat.1") : QStringLiteral("repeat");
}

bool NowPlayingModel::repeatActive() const
{
    return m_player && m_player->repeatMode() != PlayerController::off;
}

double NowPlayingModel::displayedFraction() const
{
    if (m_scrubFraction)
        return *m_scrubFraction;
    return m_player ? m_player->progress() : 0;
}

void NowPlayingModel::setDragOffset(double offset)
{
    if (offset == m_dragOffset)
        return;
    m_dragOffset = offset;
    emit dragOffsetChanged();
}

void NowPlayingModel::setDragging(bool dragging)
{
    if (dragging == m_isDragging)
        return;
    m_isDragging = dragging;
    emit isDraggingChanged();
}

void NowPlayingModel::dragChanged(double translation)
{
    // A non-finite translation is dropped without starting a drag.
    if (!std::isfinite(translation))
        return;
    setDragging(true);
    setDragOffset(translation);
}

void NowPlayingModel::dragEnded(double translation)
{
    setDragging(false);
    // On dismiss the offset stays where it is, so the screen does not jump back while it closes.
    if (std::isfinite(translation) && playermath::dragDismisses(translation)) {
        emit dismissRequested();
        return;
    }
    setDragOffset(0);
}

void NowPlayingModel::setScrubFraction(std::optional<double> fraction)
{
    // Two empty optionals, or two holding the same value, compare equal, so a repeated fraction
    // emits nothing.
    if (fraction == m_scrubFraction)
        return;
    const bool wasScrubbing = m_scrubFraction.has_value();
    m_scrubFraction = fraction;
    // The scrubChanged signal fires only when a scrub starts or ends; displayedFractionChanged
    // fires on every new value.
    if (wasScrubbing != m_scrubFraction.has_value())
        emit scrubChanged();
    emit displayedFractionChanged();
}

void NowPlayingModel::scrubChanged(double fraction)
{
    // NaN or infinite fractions become 0, others are clamped to [0, 1]: 1.3 gives 1, -0.2 gives 0.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Only the first change of a scrub tells the player that scrubbing began.
    if (!m_scrubFraction && m_player)
        m_player->setIsScrubbing(true);
    setScrubFraction(f);
}

void NowPlayingModel::scrubEnded(double fraction)
{
    if (m_player) {
        // When scrubTarget gives no seconds the player is told to end the scrub instead of
        // seeking, so the scrub begun in scrubChanged is still closed.
        if (const auto seconds = playermath::scrubTarget(fraction, m_player->duration()))
            m_player->seek(*seconds);
        else
            m_player->endScrub();
    }
    setScrubFraction(std::nullopt);
}

void NowPlayingModel::scrubCancelled()
{
    // Unlike scrubEnded, a cancel with no scrub running does nothing, so it can be sent whenever
    // the pointer is lost.
    if (!m_scrubFraction)
        return;
    if (m_player)
        m_player->endScrub();
    setScrubFraction(std::nullopt);
}

QString NowPlayingModel::likeLabel(bool isLiked)
{
    return isLiked ? QStringLiteral("Remove from Liked songs") : QStringLiteral("Add to Liked songs");
}

QString NowPlayingModel::likeSymbol(bool isLiked)
{
    return isLiked ? QStringLiteral("heart.fill") : QStringLiteral("heart");
}

QString NowPlayingModel::sleepTimerMenuLabel(const QString &remainingLabel)
{
    // An empty label gives the plain text; "12:00" gives "Sleep timer (12:00)".
    if (remainingLabel.isEmpty())
        return QStringLiteral("Sleep timer");
    return QStringLiteral("Sleep timer (%1)").arg(remainingLabel);
}

} // namespace sorvane
