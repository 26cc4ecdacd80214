/*
 * Keeps an optional installed time source and time zone in function-local statics; each query
 * falls back to the current UTC time and the system zone when nothing is installed.
 */
#include "platform/clock/Clock.h"

#include <optional>

namespace sorvane {
namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
std::optional<QTimeZone> &zone()
{
    static std::optional<QTimeZone> z;
    return z;
}
} // namespace

QTimeZone Clock::timeZone() { return zone() ? *zone() : QTimeZone::systemTimeZone(); }

QDateTime Clock::now()
{
    // Whatever zone the installed source returns, the result is converted to timeZone(), so a
    // source giving UTC still yields local wall time.
    const QDateTime t = source() ? source()() : QDateTime::currentDateTimeUtc();
    return t.toTimeZone(timeZone());
}

void Clock::setNow(std::function<QDateTime()> s) { source() = std::move(s); }
void Clock::setTimeZone(const QTimeZone &z) { zone() = z; }
void Clock::reset()
{
    // Clearing both restores the system clock and the system zone for later calls.
    source() = nullptr;
    zone().reset();
}

QDate Clock::today() { return now().date(); }
QDateTime Clock::startOfDay(const QDate &date) { return date.startOfDay(timeZone()); }
QDate Clock::dateOf(const QDateTime &moment) { return moment.toTimeZone(timeZone()).date(); }

} // namespace sorvane
