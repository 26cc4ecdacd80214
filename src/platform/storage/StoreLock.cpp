#include "platform/storage/StoreLock.h"

#include "platform/storage/AtomicFile.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace sorvane {
namespace {

constexpr std::chrono::milliseconds kRetryEvery{20};

QString describe(const char *what, const QString &path, int err)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

QString StoreLock::filePath(const QString &folder) { return folder + QStringLiteral("/.lock"); }

QString StoreLock::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Sorvane");
}

std::optional<StoreLock> StoreLock::acquire(const QString &folder, std::chrono::milliseconds wait, QString *error)
{
    if (error)
        error->clear();
    const QString path = filePath(folder);
    if (!atomicfile::makePrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("cannot make %1 owner-only").arg(folder);
        return std::nullopt;
    }
    // Closed on exec: a helper process the app starts (the web engine's) must not keep the lock
    // after the app is gone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = describe("cannot open", path, errno);
        return std::nullopt;
    }
    StoreLock lock(fd); // closes the file on every way out below
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);

    const auto giveUpAt = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            if (error)
                *error = describe("cannot lock", path, errno);
            return std::nullopt;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUpAt)
            return std::nullopt; // held by another process
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryEvery, giveUpAt - now));
    }
}

StoreLock::StoreLock(StoreLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

StoreLock &StoreLock::operator=(StoreLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

StoreLock::~StoreLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // the last descriptor of the open file: the lock goes with it
}

void StoreLock::holdUntilExit() &&
{
    m_fd = -1; // the descriptor stays open, unowned, until the process ends
}

} // namespace sorvane
