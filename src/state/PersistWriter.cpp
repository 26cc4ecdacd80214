#include "state/PersistWriter.h"

#include "platform/settings/SettingsStore.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace sorvane {

PersistWriter::PersistWriter(QObject *parent) : QObject(parent)
{
    m_lane.setMaxThreadCount(1);
}

PersistWriter::~PersistWriter() { flush(); }

void PersistWriter::write(const QString &key, Job job)
{
    const QString path = SettingsStore::shared().filePath();
    const QString slot = path + QChar(u'\n') + key;
    if (!m_queued.contains(slot))
        m_order.append(slot);
    m_queued.insert(slot, Pending{path, key, std::move(job)});
    startNext();
}

bool PersistWriter::idle() const { return !m_inFlight && m_order.isEmpty(); }

void PersistWriter::run(const Pending &pending)
{
    // QSettings objects on one file may be used from different threads; each lane job
    // opens its own.
    SettingsStore store(pending.path);
    pending.job(store);
}

void PersistWriter::startNext()
{
    if (m_inFlight || m_order.isEmpty())
        return;
    const Pending pending = m_queued.take(m_order.takeFirst());
    m_inFlight = new QFutureWatcher<void>(this);
    connect(m_inFlight, &QFutureWatcher<void>::finished, this, [this, watcher = m_inFlight] {
        if (watcher != m_inFlight)
            return; // already settled by flush()
        m_inFlight = nullptr;
        watcher->deleteLater();
        startNext();
    });
    m_inFlight->setFuture(QtConcurrent::run(&m_lane, [pending] { run(pending); }));
}

void PersistWriter::flush()
{
    if (m_inFlight) {
        QFutureWatcher<void> *watcher = m_inFlight;
        m_inFlight = nullptr;
        watcher->waitForFinished();
        watcher->disconnect(this);
        watcher->deleteLater();
    }
    while (!m_order.isEmpty())
        run(m_queued.take(m_order.takeFirst()));
}

} // namespace sorvane
