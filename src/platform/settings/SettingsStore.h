#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorvane {

// The app's key-value store: an INI file in the XDG config folder, written on every change.
// Values keep their type: a read of the wrong type gives nothing.
//
// Durability: every write replaces the INI file whole and atomically, checking every byte, so
// a crash or a full disk leaves the complete old or the complete new value on disk. The
// changes one write brings to disk are one commit, whatever keys they touch: a large value
// goes to a new file of its own (never over the one the INI file names), and replacing the
// INI file, which names it, is the commit; a crash before it leaves every key's old value. A
// write that fails keeps the new value in memory (reads see it), logs one line and is tried
// again with the next change. Stores opened on the same file in one
// process share one in-memory copy, from any thread.
//
// Writing behind: a change made through shared() on the thread that installed a WriteBehind
// takes effect in memory at once (every store on the file reads it) and the writer is handed
// the file and a `write` to run off the thread (it writes every change not yet on disk, and
// keeps the file's in-memory copy alive until then; any commit of a store on the file writes
// them too); the setter never waits for the disk. Any other change (no
// writer, another thread, any other store) is on disk when its setter returns.
class SettingsStore {
public:
    using WriteBehind = std::function<void(const QString &filePath, std::function<void()> write)>;
    // Installs the writer for the calling thread; an empty one restores writing at once.
    static void setWriteBehind(WriteBehind writeLater);

    // The shared store (XDG config dir, "Sorvane/sorvane.ini"), or the one a test installed.
    static SettingsStore &shared();
    // Replace the shared store (tests point it at a temporary file).
    static void setShared(std::unique_ptr<SettingsStore> store);

    // Byte values above this size live in a file of their own (<ini name>.values/<key>@<n>, n
    // growing with each write), so that every other write, which rewrites the INI file whole,
    // stays small and fast.
    static constexpr qsizetype kSideFileThreshold = 8 * 1024;

    explicit SettingsStore(const QString &filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    bool contains(const QString &key) const;
    void remove(const QString &key);
    // Every key that starts with prefix, in order.
    QStringList keys(const QString &prefix) const;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> intValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> bytesValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setBytes(const QString &key, const QByteArray &value);
    void setStringList(const QString &key, const QStringList &value);

    QString filePath() const;

    // A file found damaged when it was opened (unreadable, emptied, cut short, overwritten in
    // part) is moved aside and logged; the entries read whole, and the large values in their
    // own files, are kept and written anew at once.
    struct Damage {
        QString movedTo;       // empty when it could not be moved
        bool keptSome = false; // anything was kept
    };
    // What opening the file in this process found, for as long as a store on it stays open.
    std::optional<Damage> damage() const;
    // Tries again to write what an earlier failure left in memory only; true when nothing is
    // left unwritten.
    bool sync();

    // From holdChanges() on, this store's changes are kept in it (reads do not see them) until
    // commitHeld() brings them to disk together, in one commit: after a crash the next start
    // finds all of them or none. commitHeld() tells whether they reached the disk. When not,
    // `keep` leaves them in memory to go with the next write, as any failed write does; `drop`
    // takes them back, so that a change only worth having on disk now (a step's record, which
    // says the step was taken) never reaches it later.
    enum class IfRefused { keep, drop };
    void holdChanges();
    bool commitHeld(IfRefused ifRefused = IfRefused::keep);

    struct Shared;
    struct Change;

private:
    void change(Change change);
    void commit();
    std::optional<QVariant> typed(const QString &key, const char *typeName) const;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<std::vector<Change>> m_held;
};

} // namespace sorvane
