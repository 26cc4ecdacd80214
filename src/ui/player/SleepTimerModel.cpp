/*
 * Backs the sleep-timer sheet: it offers a fixed list of durations, starts or cancels the player's
 * timer, and reports whether a timer runs. running is derived from the player's remaining time and
 * is re-announced whenever that time changes. choose and cancel ask the sheet to close even when
 * no player is set.
 */
#include "SleepTimerModel.h"
#include "PlayerBinding.h"

#include "platform/haptics/Haptics.h"
#include "playback/PlayerController.h"

#include <QVariantMap>

namespace sorvane {

SleepTimerModel::SleepTimerModel(QObject *parent) : QObject(parent) {}

const QList<SleepTimerModel::Option> &SleepTimerModel::fixedOptions()
{
    static const QList<Option> options = {
        {QStringLiteral("15 minutes"), 15}, {QStringLiteral("30 minutes"), 30}, {QStringLiteral("45 minutes"), 45},
        {QStringLiteral("1 hour"), 60},     {QStringLiteral("90 minutes"), 90},
    };
    return options;
}

QObject *SleepTimerModel::playerObject() const
{
    return m_player;
}

void SleepTimerModel::setPlayer(QObject *object)
{
    // The hook wires the player's remaining-time signal into runningChanged. A false return from
    // bindPlayer skips the change signals below.
    if (!bindPlayer(this, m_player, object, [this](PlayerController *player) {
            connect(player, &PlayerController::sleepTimerRemainingChanged, this, &SleepTimerModel::runningChanged);
        }))
        return;
    emit playerChanged();
    emit runningChanged();
}

bool SleepTimerModel::running() const
{
    // Any remaining time, zero included, counts as running; only an empty value means stopped.
    return m_player && m_player->sleepTimerRemaining().has_value();
}

QVariantList SleepTimerModel::options() const
{
    QVariantList out;
    // Rebuilt on every read into maps with label and minutes keys, in the list's order.
    for (const Option &o : fixedOptions())
        out.append(QVariantMap{{QStringLiteral("label"), o.label}, {QStringLiteral("minutes"), o.minutes}});
    return out;
}

void SleepTimerModel::choose(int minutes)
{
    Haptics::medium();
    if (m_player)
        m_player->startSleepTimer(minutes);
    emit dismissRequested();
}

void SleepTimerModel::cancel()
{
    Haptics::medium();
    if (m_player)
        m_player->cancelSleepTimer();
    emit dismissRequested();
}

} // namespace sorvane
