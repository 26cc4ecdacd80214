#pragma once

#include <QString>

#include <functional>

namespace sorvane::log {

using Sink = std::function<void(const QString &line)>;

// Every log line goes through one sink: stderr by default, a recorder in tests.
void setSink(Sink sink);
void resetSink();
void write(const QString &line);

} // namespace sorvane::log
