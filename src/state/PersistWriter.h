#pragma once

#include "platform/storage/BackgroundLane.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace sorvane {

class SettingsStore;

// The one writer of the settings file while the app runs: every write of the store goes
// through it, in the order it was asked for, and encoding a large list and the file's
// whole-file rewrite never run on the main thread.
//
// - A job captures the settings file of the moment it is queued (SettingsStore::shared()).
// - What is queued reaches the disk as one commit: the lane takes every job waiting, runs
//   them oldest first and commits what they changed at once (SettingsStore::holdChanges), so
//   the disk only ever holds the values of one moment, never a later value of one key beside
//   an earlier value of another. A queued job for a key is replaced by a newer one for the
//   same key (only the latest value of a key matters), so a burst of changes costs one batch
//   in flight and one waiting.
// - A Step makes the writes queued while it is open one unit, committed together whatever
//   else is batched with them: after a crash the next start finds the state from before the
//   step or from after it, never a mix.
// - While a writer lives it is also the shared store's write-behind on its thread: a change
//   made through SettingsStore::shared() (a settings switch, the theme) is in memory at once
//   and goes with the next batch's commit (one queued entry per file, like a key's jobs).
// - commitNow() writes a change on the calling thread, after everything queued before it, for
//   a change that must be on disk before the caller goes on; a refused one is dropped.
// - flush() blocks until everything queued is on disk and tries once more what a failed write
//   left in memory only; AppState calls it when the application is about to quit (also on
//   SIGTERM, SIGINT and SIGHUP) and when it is destroyed, so no change is lost.
class PersistWriter : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(SettingsStore &)>; // runs on the background lane

    explicit PersistWriter(QObject *parent = nullptr);
    ~PersistWriter() override;

    class Step {
    public:
        explicit Step(PersistWriter *writer);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        PersistWriter *m_writer;
    };

    void write(const QString &key, Job job);
    // Runs `job` and commits its changes before returning, after the batch in flight and
    // everything queued so far; true when they reached the disk. Refused, they are taken back
    // (never written later) and false is returned.
    bool commitNow(Job job);
    void flush();
    bool idle() const;

    // How much the lane puts in one commit. `everything` is the app's; `eachUnit` commits each
    // Step's writes, and every write outside a Step, on its own and replaces no queued job:
    // the least a Step guarantees, for tests that check each Step is there.
    enum class Batching { everything, eachUnit };
    static void setBatching(Batching batching);

private:
    struct Pending {
        QString path;
        Job job;
        quint64 unit = 0; // the Step it was queued in; 0: none
    };
    void queue(const QString &path, const QString &key, Job job);
    void startNext();
    // The next batch; with `stopAtUnit`, none of that Step's writes.
    QList<Pending> takeNext(quint64 stopAtUnit = 0);
    static void run(const QList<Pending> &batch);

    BackgroundLane m_lane;
    QList<QString> m_order;          // slot ids, oldest first
    QHash<QString, Pending> m_queued; // slot id (file + key) -> newest job
    int m_steps = 0;                  // Steps open
    quint64 m_unit = 0;               // the open Step's unit
    quint64 m_units = 0;
    quint64 m_serial = 0;             // makes each slot its own under Batching::eachUnit
};

} // namespace sorvane
