#include "platform/log/Log.h"

#include <QMutex>

#include <cstdio>

namespace sorvane::log {
namespace {
Sink &sink()
{
    static Sink s;
    return s;
}

// Lines also come from background lanes (a failed settings write).
QMutex &lock()
{
    static QMutex m;
    return m;
}
} // namespace

void setSink(Sink s)
{
    QMutexLocker locker(&lock());
    sink() = std::move(s);
}

void resetSink()
{
    QMutexLocker locker(&lock());
    sink() = nullptr;
}

void write(const QString &line)
{
    QMutexLocker locker(&lock());
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray text = line.toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace sorvane::log
