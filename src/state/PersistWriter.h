#pragma once

#include "platform/storage/BackgroundLane.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace sorvane {

class SettingsStore;

// Writes settings on one background lane, so that encoding a large list and the settings
// file's whole-file rewrite never run on the main thread.
//
// - A job captures the settings file of the moment it is queued (SettingsStore::shared()).
// - What is queued reaches the disk as one commit: the lane takes every job waiting, runs
//   them oldest first and commits what they changed at once (SettingsStore::holdChanges), so
//   the disk only ever holds the values of one moment, never a later value of one key beside
//   an earlier value of another. A queued job for a key is replaced by a newer one for the
//   same key (only the latest value of a key matters), so a burst of changes costs one batch
//   in flight and one waiting.
// - A Step holds the lane while a change of several values queues its writes, so that they
//   go in one batch: after a crash the next start finds the state from before the step or
//   from after it, never a mix.
// - While a writer lives it is also the shared store's write-behind on its thread: a change
//   made through SettingsStore::shared() (a settings switch, the theme) is in memory at once
//   and queues one write of the whole file here (coalesced like a key's jobs).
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
    void flush();
    bool idle() const;

private:
    struct Pending {
        QString path;
        Job job;
    };
    void queue(const QString &path, const QString &key, Job job);
    void startNext();
    QList<Pending> takeAll();
    static void run(const QList<Pending> &batch);

    BackgroundLane m_lane;
    QList<QString> m_order;          // slot ids, oldest first
    QHash<QString, Pending> m_queued; // slot id (file + key) -> newest job
    int m_steps = 0;                  // Steps open
};

} // namespace sorvane
