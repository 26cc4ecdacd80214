#include "state/PersistWriter.h"

#include "platform/settings/SettingsStore.h"

namespace sorvane {

PersistWriter::PersistWriter(QObject *parent) : QObject(parent)
{
    connect(&m_lane, &BackgroundLane::finished, this, &PersistWriter::startNext);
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

bool PersistWriter::idle() const { return !m_lane.busy() && m_order.isEmpty(); }

void PersistWriter::run(const Pending &pending)
{
    // QSettings objects on one file may be used from different threads; each lane job
    // opens its own.
    SettingsStore store(pending.path);
    pending.job(store);
}

void PersistWriter::startNext()
{
    if (m_lane.busy() || m_order.isEmpty())
        return;
    m_lane.run([pending = m_queued.take(m_order.takeFirst())] { run(pending); });
}

void PersistWriter::flush()
{
    m_lane.wait();
    while (!m_order.isEmpty())
        run(m_queued.take(m_order.takeFirst()));
}

} // namespace sorvane
