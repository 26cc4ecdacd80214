#pragma once

#include "platform/clock/Clock.h"

#include <QDateTime>
#include <QTimeZone>

namespace sorvane::test {

// Installs a clock that stands still at a settable moment, in a given time zone, for the
// life of the object.
class ManualClock {
public:
    explicit ManualClock(const QByteArray &zoneId = "Europe/Berlin") : m_zone(zoneId)
    {
        Clock::setTimeZone(m_zone);
        Clock::setNow([this] { return m_now; });
        m_now = QDateTime(QDate(2024, 6, 12), QTime(12, 0), m_zone);
    }
    ~ManualClock() { Clock::reset(); }
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    // "2024-06-12T18:00:00" is read in the zone; a reading the clock shows twice (or skips)
    // needs its offset: "2024-10-27T02:30:00+02:00".
    void setLocal(const QString &iso)
    {
        const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODate);
        m_now = parsed.timeSpec() == Qt::LocalTime ? QDateTime(parsed.date(), parsed.time(), m_zone)
                                                   : parsed.toTimeZone(m_zone);
    }
    void set(const QDateTime &moment) { m_now = moment.toTimeZone(m_zone); }
    void advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }

    QDateTime now() const { return m_now; }
    QTimeZone zone() const { return m_zone; }

private:
    QTimeZone m_zone;
    QDateTime m_now;
};

} // namespace sorvane::test
