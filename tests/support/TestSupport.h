#pragma once

#include "platform/storage/AtomicFile.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

class QWindow;

namespace sorvane::test {

// Spins the event loop until pred() holds or the time runs out. The bound only stops a test
// that would wait forever: what takes a quiet machine a moment can take seconds under the
// sanitizers with every core busy.
inline bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 15000)
{
    return QTest::qWaitFor(pred, timeoutMs);
}

// Asks for the window to be made active and waits until it is: shortcuts and Tab answer only
// in the active window. False when there is no window or it never becomes active.
bool activateWindow(QWindow *window);

// The folder this test process owns (HOME and the XDG folders live under it).
QString tempRoot();

// Points the shared settings store at a fresh file under tempRoot() and returns its path.
QString freshSettings();

// Every file under `folder`, hidden ones too, one line each: its path from `folder`, its size
// and a digest of its bytes. Two listings are equal when no file was added, removed or changed.
std::vector<std::string> filesUnder(const QString &folder);

// Collects log lines for the life of the object.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    QStringList lines;
};

// A storage fault hook for the life of the object, removed even when an assertion ends the
// test early.
struct FaultGuard {
    explicit FaultGuard(atomicfile::FaultHook hook) { atomicfile::setFaultHook(std::move(hook)); }
    ~FaultGuard() { atomicfile::setFaultHook(nullptr); }
};

// Installs Endpoints with every service at the given base (a fake server), bundle values kept.
void pointEndpointsAt(const QString &base);

// A port on 127.0.0.1 where nothing answers: every connection is refused. It stays bound (never
// listening) by this process until it ends, so no other test running beside this one can take
// it and answer in its place, as a port freed after a probe could be.
quint16 deadPort();
// http://127.0.0.1:<deadPort()>
QString deadBase();

// For starting the built app from a test: an endpoints file at `path` that points every outside
// service at deadBase() (false when it could not be written), and the environment of a run
// offscreen with its settings and data under `root` ("config", "data"), an instance of its own
// and these endpoints, that quits through the event loop once it has drawn its first frame.
bool writeDeadEndpoints(const QString &path);
QProcessEnvironment appRunEnvironment(const QString &root, const QString &endpoints);

// Runs the tests of this binary that `filter` names again in a process of its own with
// QT_SCALE_FACTOR=2 (the scale is fixed when the application starts), failing the calling test
// with that run's output when one of them fails. Skips when this run already has a scale.
void expectPassesAtScaleTwo(const QString &filter);

} // namespace sorvane::test
