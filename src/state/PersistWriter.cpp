#include "state/PersistWriter.h"

#include "platform/settings/SettingsStore.h"

namespace sorvane {

namespace {
PersistWriter *g_writeBehind = nullptr; // the writer installed as the shared store's write-behind
} // namespace

PersistWriter::PersistWriter(QObject *parent) : QObject(parent)
{
    connect(&m_lane, &BackgroundLane::finished, this, &PersistWriter::startNext);
    // The store has already taken the change; one write brings every change made so far to
    // disk, so one queued write per file is enough (the key slot "" is the whole file).
    SettingsStore::setWriteBehind([this](const QString &path, std::function<void()> write) {
        queue(path, QString(), [write = std::move(write)](SettingsStore &) { write(); });
    });
    g_writeBehind = this;
}

PersistWriter::~PersistWriter()
{
    if (g_writeBehind == this) {
        SettingsStore::setWriteBehind({});
        g_writeBehind = nullptr;
    }
    flush();
}

void PersistWriter::write(const QString &key, Job job) { queue(SettingsStore::shared().filePath(), key, std::move(job)); }

void PersistWriter::queue(const QString &path, const QString &key, Job job)
{
    const QString slot = path + QChar(u'\n') + key;
    if (!m_queued.contains(slot))
        m_order.append(slot);
    m_queued.insert(slot, Pending{path, std::move(job)});
    startNext();
}

bool PersistWriter::idle() const { return !m_lane.busy() && m_order.isEmpty(); }

void PersistWriter::run(const Pending &pending)
{
    // Each lane job opens its own store on the file; it shares the file's in-memory copy.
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
    // A write that failed on the lane left its value in memory only: one more try before quitting
    // (nothing to do, and no disk access, when every write went through).
    SettingsStore::shared().sync();
}

} // namespace sorvane
