#include "platform/log/Log.h"

#include <cstdio>

namespace sorvane::log {
namespace {
Sink &sink()
{
    static Sink s;
    return s;
}
} // namespace

void setSink(Sink s) { sink() = std::move(s); }
void resetSink() { sink() = nullptr; }

void write(const QString &line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray text = line.toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace sorvane::log
