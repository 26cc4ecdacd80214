#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>

namespace sorvane::atomicfile {

// The steps of a durable write, in order; also the points where a test can make one fail.
enum class Step { Create, Write, Sync, Rename, SyncFolder, Remove };

// Replaces the file at `path` with `data` so that at every instant the complete old or the
// complete new content is on disk: a temporary file beside it (owner-only), every byte written
// checked, fsync, rename over the old one, fsync of the folder. On failure the old file is
// untouched, the temporary file is gone and `error` says what failed. Once the new file is in
// place the write has happened: a folder that then cannot be flushed does not make it a failure
// (the old content is gone); that is logged as what it is, one line, and true is returned.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr);

// Bytes of content write() has put in files, in this process, for measuring.
quint64 bytesWritten();

// Removes the file and makes the removal durable; a missing file counts as removed. A folder
// flush that fails after the removal is logged, as with write().
bool remove(const QString &path, QString *error = nullptr);

// Removes a file nothing names any more, without flushing the folder: one that outlives a
// crash is swept at the next start. Test seam: the Remove step (a failure keeps the file).
void discard(const QString &path);

// Removes the temporary files write() left beside `path` when a process died mid-way.
void removeLeftovers(const QString &path);

// Creates the folder (and its parents) and makes it owner-only (0700).
bool makePrivateFolder(const QString &path);

// Moves a damaged file out of the way, kept for the listener as `<path>.damaged-<UTC time>`,
// with any companions named `<path><suffix>` (a database's journal) moved beside it. Returns
// the new path, or an empty string when the file could not be moved.
QString moveAside(const QString &path, std::initializer_list<const char *> companionSuffixes = {});

// Whether `name` is a temporary file left by write() when the process died mid-way.
bool isLeftover(const QString &fileName);

// Test seam: called before each step with the target path; a non-zero errno makes that step
// fail with it (a failing Write first writes half the bytes, as a full disk does).
using FaultHook = std::function<int(Step step, const QString &path)>;
void setFaultHook(FaultHook hook);

} // namespace sorvane::atomicfile
