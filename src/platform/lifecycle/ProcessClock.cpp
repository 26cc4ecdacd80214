/*
 * Computes the process's age as system uptime minus the process start time from /proc/self/stat,
 * converting clock ticks to seconds.
 */
#include "platform/lifecycle/ProcessClock.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace sorvane {

qint64 msSinceProcessStart()
{
    QFile stat("/proc/self/stat"), uptime("/proc/uptime");
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    // Splits after the last ')' because the command-name field may hold spaces or parentheses. The
    // +2 skips ") ", so index 0 is the state field.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    // Example: uptime 1000.5 s and a start of 99000 ticks at 100 ticks per second (990 s) give
    // 10500 ms.
    return qint64((up - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0);
}

} // namespace sorvane
