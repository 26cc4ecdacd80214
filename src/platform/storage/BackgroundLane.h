#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

template <typename T> class QFutureWatcher;

namespace sorvane {

// One background thread for file writes, used from the main thread: one job at a time, so the
// owner decides what runs next (usually only the newest state) when `finished` arrives.
class BackgroundLane : public QObject {
    Q_OBJECT
public:
    explicit BackgroundLane(QObject *parent = nullptr);
    ~BackgroundLane() override; // waits for the running job

    bool busy() const { return m_inFlight != nullptr; }
    // Starts `job` on the lane; only while not busy.
    void run(std::function<void()> job);
    // Blocks until the running job is done; `finished` is not emitted for it.
    void wait();

signals:
    void finished();

private:
    QThreadPool m_pool;
    QFutureWatcher<void> *m_inFlight = nullptr;
};

} // namespace sorvane
