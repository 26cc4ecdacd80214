#pragma once

#include <QtGlobal>

namespace sorvane {

// Milliseconds since the kernel started this process (from /proc), for start-up measurements;
// -1 when /proc cannot be read.
qint64 msSinceProcessStart();

} // namespace sorvane
