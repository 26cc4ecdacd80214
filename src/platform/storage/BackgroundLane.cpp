/*
 * Runs one job at a time on a private single-thread pool, tracked by a QFutureWatcher: run()
 * starts it, the watcher's finished clears it and emits finished, and wait() blocks, detaches the
 * watcher and so suppresses that signal.
 */
#include "platform/storage/BackgroundLane.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace sorvane {

BackgroundLane::BackgroundLane(QObject *parent) : QObject(parent) { m_pool.setMaxThreadCount(1); }

BackgroundLane::~BackgroundLane() { wait(); }

void BackgroundLane::run(std::function<void()> job)
{
    Q_ASSERT(!m_inFlight);
    m_inFlight = new QFutureWatcher<void>(this);
    connect(m_inFlight, &QFutureWatcher<void>::finished, this, [this, watcher = m_inFlight] {
        // Ignores a watcher that wait() has already taken over.
        if (watcher != m_inFlight)
            return; // already settled by wait()
        m_inFlight = nullptr;
        watcher->deleteLater();
        emit finished();
    });
    m_inFlight->setFuture(QtConcurrent::run(&m_pool, std::move(job)));
}

void BackgroundLane::wait()
{
    if (!m_inFlight)
        return;
    QFutureWatcher<void> *watcher = std::exchange(m_inFlight, nullptr);
    watcher->waitForFinished();
    watcher->disconnect(this);
    watcher->deleteLater();
}

} // namespace sorvane
