#include "state/PersistWriter.h"

#include "platform/settings/SettingsStore.h"

#include <atomic>

namespace sorvane {

namespace {
PersistWriter *g_writeBehind = nullptr; // the writer installed as the shared store's write-behind
std::atomic<PersistWriter::Batching> g_batching{PersistWriter::Batching::everything};
} // namespace

void PersistWriter::setBatching(Batching batching) { g_batching = batching; }

PersistWriter::PersistWriter(QObject *parent) : QObject(parent)
{
    connect(&m_lane, &BackgroundLane::finished, this, &PersistWriter::startNext);
    // The store has already taken the change in memory, and every commit writes all that is
    // not on disk yet: the batch's own commit takes it (the key slot "" is the whole file).
    // `write` is only held, so that the file's in-memory copy lives until then.
    SettingsStore::setWriteBehind([this](const QString &path, std::function<void()> write) {
        queue(path, QString(), [keep = std::move(write)](SettingsStore &) { (void)keep; });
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
    QString slot = path + QChar(u'\n') + key;
    if (g_batching == Batching::eachUnit)
        slot += QChar(u'\n') + QString::number(++m_serial);
    if (!m_queued.contains(slot))
        m_order.append(slot);
    m_queued.insert(slot, Pending{path, std::move(job), m_unit});
    startNext();
}

bool PersistWriter::idle() const { return !m_lane.busy() && m_order.isEmpty(); }

PersistWriter::Step::Step(PersistWriter *writer) : m_writer(writer)
{
    if (m_writer->m_steps++ == 0)
        m_writer->m_unit = ++m_writer->m_units;
}

PersistWriter::Step::~Step()
{
    if (--m_writer->m_steps > 0)
        return;
    m_writer->m_unit = 0;
    m_writer->startNext();
}

QList<PersistWriter::Pending> PersistWriter::takeNext(quint64 stopAtUnit)
{
    QList<Pending> batch;
    qsizetype taken = 0;
    for (const QString &slot : std::as_const(m_order)) {
        const Pending &next = m_queued[slot];
        if (stopAtUnit != 0 && next.unit == stopAtUnit)
            break;
        // One unit at a time: a Step's writes, or one write made outside any.
        if (g_batching == Batching::eachUnit && !batch.isEmpty()
            && (batch.constFirst().unit == 0 || next.unit != batch.constFirst().unit))
            break;
        batch.append(m_queued.take(slot));
        ++taken;
    }
    m_order.remove(0, taken);
    return batch;
}

bool PersistWriter::commitNow(Job job)
{
    // One writer, one order: the batch in flight and whatever waits land first; the writes of a
    // Step still open come after, in its own commit.
    m_lane.wait();
    while (!m_order.isEmpty() && !(m_unit != 0 && m_queued.value(m_order.constFirst()).unit == m_unit))
        run(takeNext(m_unit));
    SettingsStore store(SettingsStore::shared().filePath());
    store.holdChanges();
    job(store);
    const bool written = store.commitHeld(SettingsStore::IfRefused::drop);
    startNext(); // `finished` does not come for the batch waited for
    return written;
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
    m_lane.run([batch = takeNext()] { run(batch); });
}

void PersistWriter::flush()
{
    m_lane.wait();
    while (!m_order.isEmpty())
        run(takeNext());
    // A write that failed on the lane left its value in memory only: one more try before quitting
    // (nothing to do, and no disk access, when every write went through).
    SettingsStore::shared().sync();
}

} // namespace sorvane
