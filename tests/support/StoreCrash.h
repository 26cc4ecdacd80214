#pragma once

// The stores stopped as a hard death stops them: from a chosen moment nothing more reaches the
// disk (no write of the settings files, not even the clean-up of a failed commit's value files,
// and no save of the account store), and a new process starts from the files as they are.

#include "platform/settings/SettingsStore.h"
#include "platform/storage/AtomicFile.h"
#include "state/Account.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>

namespace sorvane::test {

class StoreCrash {
public:
    StoreCrash() = default;
    StoreCrash(const StoreCrash &) = delete;
    StoreCrash &operator=(const StoreCrash &) = delete;
    ~StoreCrash() { release(); }

    // Before each write or removal of the shared store's files begins, `stopHere(writes so
    // far)` decides whether the process is dead by then. From then on nothing more reaches the
    // disk: every step of every write or removal of the files fails (the value files of the
    // commit it stopped stay, named by nothing, as a death leaves them), and so does every save
    // of the account store, on the main thread while the files may be written on the writer's
    // lane. The store writes its files one write at a time, so the count is one sequence.
    void stopWhen(std::function<bool(int written)> stopHere)
    {
        const QString ini = SettingsStore::shared().filePath();
        const QString prefix = ini.chopped(QFileInfo(ini).suffix().size() + 1);
        m_written = 0;
        m_stopped = false;
        atomicfile::setFaultHook([this, prefix, stopHere = std::move(stopHere)](atomicfile::Step step, const QString &target) {
            if (!target.startsWith(prefix))
                return 0;
            if (!m_stopped && (step == atomicfile::Step::Create || step == atomicfile::Step::Remove)) {
                m_stopped = stopHere(m_written);
                m_written += m_stopped ? 0 : 1;
            }
            return m_stopped ? EIO : 0;
        });
        AccountStore::setSaveFaultHook([this] { return m_stopped.load(); });
    }
    void stopAfter(int writes)
    {
        stopWhen([writes](int written) { return written >= writes; });
    }
    bool stopped() const { return m_stopped; }
    int written() const { return m_written; }

    // The shared store's files as they are on disk, opened as a new process opens them.
    static std::unique_ptr<SettingsStore> openFromDisk()
    {
        const QString path = SettingsStore::shared().filePath();
        // Beside the original, not under its name: the copy's own writes are not the original's.
        const QString copy = QFileInfo(path).absolutePath() + "/disk-" + QUuid::createUuid().toString(QUuid::Id128)
            + "/" + QFileInfo(path).fileName();
        const auto values = [](const QString &ini) { return ini.chopped(4) + ".values"; };
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(path, copy);
        QDir().mkpath(values(copy));
        for (const QString &name : QDir(values(path)).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(values(path) + "/" + name, values(copy) + "/" + name);
        return std::make_unique<SettingsStore>(copy);
    }
    // The process is gone (its state destroyed by the caller first): the shared store becomes
    // what reached the disk, and the account store writes again.
    static void startFromDisk()
    {
        release();
        SettingsStore::setShared(openFromDisk());
    }

private:
    static void release()
    {
        atomicfile::setFaultHook({});
        AccountStore::setSaveFaultHook({});
    }

    std::atomic<int> m_written = 0;
    std::atomic<bool> m_stopped = false;
};

} // namespace sorvane::test
