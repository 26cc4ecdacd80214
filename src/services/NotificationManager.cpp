/*
 * Schedules local reminders for a listening streak, for a lapse in listening, and for weekly new
 * releases through the current NotificationCenter. Each reminder pairs fixed content with a
 * calendar trigger and uses a fixed identifier. Any pending request under that identifier is
 * removed before adding, so repeated calls replace it rather than stack. The public refresh
 * methods first ask the center for its authorization status and schedule only when it is
 * authorized or provisional. The one-shot listening trigger is derived from Clock's current time
 * and zone.
 */
#include "services/NotificationManager.h"

#include "platform/clock/Clock.h"

namespace sorvane {

NotificationManager &NotificationManager::shared()
{
    // Created once on first use and never deleted here, so callbacks that capture it stay valid.
    static NotificationManager *instance = new NotificationManager();
    return *instance;
}

NotificationCenter &NotificationManager::center() const { return NotificationCenter::current(); }

void NotificationManager::isAuthorized(const QObject *owner, std::function<void(bool)> done) const
{
    center().getAuthorizationStatus(owner, [done = std::move(done)](AuthorizationStatus status) {
        done(status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Provisional);
    });
}

NotificationContent NotificationManager::streakContent(qint64 streak)
{
    // A streak of 0 or 1 gets the "start" text; a streak of 5 gives "Keep your 5-day streak
    // alive".
    if (streak < 2)
        return {QStringLiteral("Start a listening streak \U0001F525"),
                QStringLiteral("Play something today and start your streak."), true};
    return {QStringLiteral("Keep your %1-day streak alive \U0001F525").arg(streak),
            QStringLiteral("Play a track today so you don't lose your streak."), true};
}

NotificationContent NotificationManager::listeningContent()
{
    return {QStringLiteral("Your music misses you"), QStringLiteral("Pick up where you left off \u2014 tap to play."), true};
}

NotificationContent NotificationManager::releasesContent()
{
    return {QStringLiteral("New music is waiting"),
            QStringLiteral("Fresh tracks and mixes picked for you. Come take a listen."), true};
}

CalendarTrigger NotificationManager::streakTrigger()
{
    CalendarTrigger t;
    t.hour = 20;
    t.repeats = true;
    return t;
}

std::optional<CalendarTrigger> NotificationManager::listeningTrigger()
{
    // At 17:00 Monday the anchor is Monday 18:00 and the trigger Tuesday 18:00; at 19:00 Monday
    // the anchor is Tuesday 18:00 and the trigger Wednesday 18:00.
    const QDateTime anchor = nextOccurrence(18);
    if (!anchor.isValid())
        return std::nullopt;
    // One calendar day later at the same wall-clock time.
    const QTimeZone zone = Clock::timeZone();
    const QDateTime local = anchor.toTimeZone(zone);
    const QDate nextDay = local.date().addDays(1);
    if (!nextDay.isValid())
        return std::nullopt;
    const QDateTime moment = localMoment(nextDay, local.time(), zone);
    if (!moment.isValid())
        return std::nullopt;
    CalendarTrigger t;
    t.year = moment.date().year();
    t.month = moment.date().month();
    t.day = moment.date().day();
    t.hour = moment.time().hour();
    t.minute = moment.time().minute();
    // The full date is set and repeats is false, so this fires once; each refresh sets a new date.
    t.repeats = false;
    return t;
}

CalendarTrigger NotificationManager::releasesTrigger()
{
    CalendarTrigger t;
    t.weekday = 6; // Friday, 1 = Sunday
    t.hour = 10;
    t.repeats = true;
    return t;
}

QDateTime NotificationManager::nextOccurrence(int hour)
{
    const QDateTime now = Clock::now();
    const QTimeZone zone = Clock::timeZone();
    const QTime time(hour, 0, 0);
    // An hour outside 0–23 makes the time invalid, so the candidate falls back to now.
    const QDateTime today = time.isValid() ? localMoment(now.toTimeZone(zone).date(), time, zone) : QDateTime();
    const QDateTime candidate = today.isValid() ? today : now;
    // The test is strict, so calling exactly at the hour moves to the next day.
    if (candidate > now)
        return candidate;
    const QDateTime local = candidate.toTimeZone(zone);
    const QDateTime next = localMoment(local.date().addDays(1), local.time(), zone);
    // When no valid moment exists on the next day, the past candidate is returned as is.
    return next.isValid() ? next : candidate;
}

void NotificationManager::schedule(const QString &identifier, const NotificationContent &content,
                                   const CalendarTrigger &trigger)
{
    NotificationCenter &c = center();
    // The old request goes first, so the add leaves exactly one pending request under this
    // identifier.
    c.removePendingRequests({identifier});
    c.add(NotificationRequest{identifier, content, trigger});
}

void NotificationManager::scheduleStreakReminder(qint64 streak)
{
    schedule(QString::fromLatin1(kStreakId), streakContent(streak), streakTrigger());
}

void NotificationManager::scheduleListeningReminder()
{
    if (const auto trigger = listeningTrigger())
        schedule(QString::fromLatin1(kListeningId), listeningContent(), *trigger);
}

void NotificationManager::scheduleReleasesReminder()
{
    schedule(QString::fromLatin1(kReleasesId), releasesContent(), releasesTrigger());
}

void NotificationManager::refreshStreakReminders(qint64 streak)
{
    // The singleton is both owner and captured object; both reminders are set only after an
    // authorized answer.
    isAuthorized(this, [this, streak](bool authorized) {
        if (!authorized)
            return;
        scheduleStreakReminder(streak);
        scheduleListeningReminder();
    });
}

void NotificationManager::scheduleReleasesIfAuthorized()
{
    isAuthorized(this, [this](bool authorized) {
        if (authorized)
            scheduleReleasesReminder();
    });
}

} // namespace sorvane
