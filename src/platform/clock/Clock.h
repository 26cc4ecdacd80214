#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace sorvane {

// The time source for anything that computes a day, a streak or a reminder. Tests install
// a fixed or stepped clock and a time zone; the app uses the system's.
class Clock {
public:
    static QDateTime now();            // in the current time zone
    static QTimeZone timeZone();
    static void setNow(std::function<QDateTime()> source);
    static void setTimeZone(const QTimeZone &zone);
    static void reset();

    // Calendar helpers in the clock's time zone.
    static QDate today();
    static QDateTime startOfDay(const QDate &date);
    static QDate dateOf(const QDateTime &moment);
};

} // namespace sorvane
