#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace sorvane {

// The one process of this user that may open the app's stores: an exclusive lock on
// `<folder>/.lock` (flock, owner-only file, closed on exec).
//
// Opening the settings store is not only reading: it sweeps value files the INI file does not
// name, removes temporary files of interrupted writes and moves a damaged file aside. To any
// process but the one writing them, a running app's commit in progress looks exactly like
// that (its new value files are written before the INI file that names them), so a second
// process that opened the store would delete the commit under the running app. The
// single-instance socket hands a second launch over to the running app, but it cannot cover
// two launches that race, another instance name on the same profile, or an app still quitting
// (writing its last changes) after its socket is closed; the lock covers them all. The kernel
// drops it when the holder dies, however it dies.
class StoreLock {
public:
    // The lock on `<folder>/.lock`, creating the folder (owner-only) and the file, and nothing
    // else in the folder. While another process holds it, tries again every few milliseconds
    // until `wait` has passed: a predecessor that is quitting writes its last changes first.
    // Nothing when it could not be had: `error` is then empty when another process holds it,
    // or says why the file could not be locked at all.
    static std::optional<StoreLock> acquire(const QString &folder, std::chrono::milliseconds wait,
                                            QString *error = nullptr);

    StoreLock(StoreLock &&other) noexcept;
    StoreLock &operator=(StoreLock &&other) noexcept;
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;
    ~StoreLock(); // releases it

    // Keeps the lock until the process ends, released by the kernel only then: objects that
    // outlive main() (the notification center) still write their last state at exit.
    void holdUntilExit() &&;

    // The profile's folder: the shared settings store's (XDG config dir, "Sorvane").
    static QString defaultFolder();
    // The lock file in `folder`.
    static QString filePath(const QString &folder);

private:
    explicit StoreLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace sorvane
