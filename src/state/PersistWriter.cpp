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

PersistWriter::Step::Step(PersistWriter *writer) : m_writer(writer) { ++m_writer->m_steps; }

PersistWriter::Step::~Step()
{
    if (--m_writer->m_steps == 0)
        m_writer->startNext();
}

QList<PersistWriter::Pending> PersistWriter::takeAll()
{
    QList<Pending> batch;
    batch.reserve(m_order.size());
    for (const QString &slot : std::as_const(m_order))
        batch.append(m_queued.take(slot));
    m_order.clear();
    return batch;
}

void PersistWriter::run(const QList<Pending> &batch)
{
    // One store per file, opened on the lane; it shares the file's in-memory copy. Its changes
    // are held until every job of the batch ran, then committed at once.
    for (qsizetype first = 0; first < batch.size();) {
        const QString &path = batch[first].path;
        SettingsStore store(path);
        store.holdChanges();
        qsizetype i = first;
        for (; i < batch.size() && batch[i].path == path; ++i)
            batch[i].job(store);
        store.commitHeld();
        first = i;
    }
}

void PersistWriter::startNext()
{
    if (m_lane.busy() || m_order.isEmpty() || m_steps > 0)
        return;
    m_lane.run([batch = takeAll()] { run(batch); });
}

void PersistWriter::flush()
{
    m_lane.wait();
    run(takeAll());
    // A write that failed on the lane left its value in memory only: one more try before quitting
    // (nothing to do, and no disk access, when every write went through).
    SettingsStore::shared().sync();
}

} // namespace sorvane
