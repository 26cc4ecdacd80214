/*
 * Makes file replacement and removal durable: write() builds the new content in a hidden temporary
 * file beside the target, checks and syncs it, renames it into place and flushes the folder, and
 * remove() unlinks and flushes. Before each step the process-wide fault hook is asked, so a test
 * can make that step fail with an errno. Every failure goes through fail(), which fills the
 * caller's error text. Temporary names share the .tmp- prefix, which isLeftover() and
 * removeLeftovers() use to find what a dead process left.
 */
#include "platform/storage/AtomicFile.h"

#include "platform/log/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::atomicfile {
namespace {

constexpr auto kLeftoverPrefix = ".tmp-";

// Counted as soon as every byte is written, before the size check, sync and rename.
std::atomic<quint64> g_bytesWritten{0};

FaultHook &hook()
{
    static FaultHook h;
    return h;
}

// Zero, meaning go on, when no hook is installed.
int injected(Step step, const QString &path) { return hook() ? hook()(step, path) : 0; }

// Always returns false, so callers can return it directly; with a null error only the false
// remains. Example: ENOENT for "/a/b" with "cannot open" gives "cannot open /a/b: " followed by
// the strerror text.
bool fail(QString *error, const char *what, const QString &path, int err)
{
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(err)));
    return false;
}

// Flushing the folder is what makes a rename or unlink inside it survive a power cut.
bool syncFolder(const QString &folder, QString *error)
{
    if (const int err = injected(Step::SyncFolder, folder))
        return fail(error, "cannot sync", folder, err);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, "cannot open", folder, errno);
    const bool ok = ::fsync(fd) == 0;
    // Saved before close() can overwrite errno.
    const int err = errno;
    ::close(fd);
    return ok || fail(error, "cannot sync", folder, err);
}

// The change itself is on disk; only its durability across a power cut is in doubt.
bool flushedOrLogged(const QString &path, const QString &folder)
{
    QString error;
    if (!syncFolder(folder, &error))
        log::write(QStringLiteral("[Storage] %1 is saved, but its folder could not be flushed (%2); a power cut may undo it")
                       .arg(path, error));
    // Always true: the rename or unlink has already happened, so a folder that cannot be flushed
    // only earns a log line.
    return true;
}

// Writes every byte, or reports why not (a short write on a full disk is a failure).
int writeAll(int fd, const char *data, qsizetype size)
{
    // Loops because write() may take fewer bytes than asked: 10000 bytes taken as 8192 then 1808
    // returns 0. EINTR retries the same call; a call that writes nothing sets no errno, so it is
    // reported as ENOSPC.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

} // namespace

void setFaultHook(FaultHook h) { hook() = std::move(h); }

quint64 bytesWritten() { return g_bytesWritten; }

bool isLeftover(const QString &fileName) { return fileName.startsWith(QLatin1String(kLeftoverPrefix)); }

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds on an existing folder, so chmod tightens that one too.
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QString moveAside(const QString &path, std::initializer_list<const char *> companionSuffixes)
{
    // Milliseconds in the name keep two moves of the same file apart.
    const QString aside = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (!QFile::rename(path, aside))
        return {};
    // Companions move only after the main file has; one that fails to move stays where it is,
    // unreported.
    for (const char *suffix : companionSuffixes)
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    return aside;
}

bool write(const QString &path, const QByteArray &data, QString *error)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (const int err = injected(Step::Create, path))
        return fail(error, "cannot create a file beside", path, err);
    // Same folder, so rename() stays within one file system and replaces the target in one step;
    // mkostemp turns the six X into random characters, which removeLeftovers() counts on.
    QByteArray tmp = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLeftoverPrefix) + info.fileName()
                                       + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return fail(error, "cannot create a file beside", path, errno);
    // Every failure after creation closes and unlinks the temporary file, so the target is left as
    // it was.
    auto abandon = [&](const char *what, int err) {
        ::close(fd);
        ::unlink(tmp.constData());
        return fail(error, what, path, err);
    };

    if (const int err = injected(Step::Write, path)) {
        (void)writeAll(fd, data.constData(), data.size() / 2);
        return abandon("cannot write", err);
    }
    if (const int err = writeAll(fd, data.constData(), data.size()))
        return abandon("cannot write", err);
    g_bytesWritten += quint64(data.size());
    struct stat st {};
    // The size on disk must match exactly; a mismatch is reported as EIO.
    if (::fstat(fd, &st) != 0 || st.st_size != data.size())
        return abandon("cannot write", EIO);
    if (const int err = injected(Step::Sync, path))
        return abandon("cannot sync", err);
    // Synced before the rename, so the target's name never points at content still in memory.
    if (::fdatasync(fd) != 0)
        return abandon("cannot sync", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        return fail(error, "cannot close", path, err);
    }
    const int renameErr = injected(Step::Rename, path);
    if (renameErr || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = renameErr ? renameErr : errno;
        ::unlink(tmp.constData());
        return fail(error, "cannot replace", path, err);
    }
    return flushedOrLogged(path, folder);
}

bool remove(const QString &path, QString *error)
{
    if (const int err = injected(Step::Remove, path))
        return fail(error, "cannot remove", path, err);
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        // A missing file counts as removed, with no folder flush.
        if (errno == ENOENT)
            return true;
        return fail(error, "cannot remove", path, errno);
    }
    return flushedOrLogged(path, QFileInfo(path).absolutePath());
}

void discard(const QString &path)
{
    // Only an injected failure keeps the file; a real failure of QFile::remove is ignored.
    if (injected(Step::Remove, path) == 0)
        QFile::remove(path);
}

void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = QLatin1String(kLeftoverPrefix) + info.fileName() + QLatin1Char('.');
    const QDir folder = info.absoluteDir();
    // Hidden is needed because the names start with a dot.
    for (const QString &name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        if (name.size() == prefix.size() + 6) // write()'s six random characters
            QFile::remove(folder.filePath(name));
}

} // namespace sorvane::atomicfile
