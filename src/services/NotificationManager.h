#pragma once

#include "platform/notifications/NotificationCenter.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace sorvane {

// The app's three reminders: the daily streak reminder, the one-time "come back" reminder and
// the weekly new-music reminder. The schedule operations do not look at the authorisation;
// the two refreshes do. Nothing here reports a failure.
class NotificationManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStreakId = "sorvane.notif.streak";
    static constexpr auto kListeningId = "sorvane.notif.listening";
    static constexpr auto kReleasesId = "sorvane.notif.releases";

    static NotificationManager &shared();

    // The app's notification centre (NotificationCenter::current()).
    NotificationCenter &center() const;

    // Answers true for authorised and provisional, later, on the main thread.
    void isAuthorized(const QObject *owner, std::function<void(bool)> done) const;

    void scheduleStreakReminder(qint64 streak);
    void scheduleListeningReminder();
    void scheduleReleasesReminder();

    // Fire and forget: when authorised, the streak reminder for `streak`, then the listening
    // reminder.
    void refreshStreakReminders(qint64 streak);
    void scheduleReleasesIfAuthorized();

    // Replaces any pending request with that identifier.
    void schedule(const QString &identifier, const NotificationContent &content, const CalendarTrigger &trigger);

    // The next moment strictly after now at which the local clock shows hour:00:00 (an
    // impossible hour counts from now).
    static QDateTime nextOccurrence(int hour);

    // The reminders as they are scheduled.
    static NotificationContent streakContent(qint64 streak);
    static NotificationContent listeningContent();
    static NotificationContent releasesContent();
    static CalendarTrigger streakTrigger();
    // Nothing when the moment cannot be computed.
    static std::optional<CalendarTrigger> listeningTrigger();
    static CalendarTrigger releasesTrigger();

private:
    using QObject::QObject;
};

} // namespace sorvane
