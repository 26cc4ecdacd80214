#include "platform/settings/SettingsStore.h"

#include "platform/log/Log.h"
#include "platform/settings/IniCodec.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/StoreLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

namespace sorvane {

namespace {
std::unique_ptr<SettingsStore> &sharedSlot()
{
    static std::unique_ptr<SettingsStore> slot;
    return slot;
}

struct WriteBehindSlot {
    QMutex lock;
    SettingsStore::WriteBehind writeLater;
    QThread *thread = nullptr; // the thread whose changes are written behind
};

WriteBehindSlot &writeBehindSlot()
{
    static WriteBehindSlot slot;
    return slot;
}

// The INI format loses types, so each value is stored as a tagged pair: <key>/value, <key>/type.
constexpr auto kValueSuffix = "/value";
constexpr auto kTypeSuffix = "/type";
constexpr auto kSideFileType = "QByteArray@file"; // the value is in <ini name>.values/<key>

struct Entry {
    QString type;
    QVariant value; // as the INI file gives it back: a text, a list of texts or bytes

    bool isSideFile() const { return type == QLatin1String(kSideFileType); }
    bool operator==(const Entry &o) const { return type == o.type && value == o.value; }
};

QString keyFileName(const QString &key) { return QString::fromLatin1(QUrl::toPercentEncoding(key)); }

// A large value's file is "<key>@<n>", n growing with each write of the key: a new value never
// replaces the file the INI file names, so the INI file's replacement is the one moment a
// commit of several keys happens. An older version's "<key>" (n = 0) is read as it is.
constexpr QChar kGenerationMark = u'@'; // percent-encoded inside a key

struct SideName {
    QString key;
    quint64 n = 0;
};

std::optional<SideName> parseSideName(const QString &fileName)
{
    const qsizetype mark = fileName.lastIndexOf(kGenerationMark);
    bool ok = true;
    const quint64 n = mark < 0 ? 0 : fileName.mid(mark + 1).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return SideName{QUrl::fromPercentEncoding(fileName.left(mark < 0 ? fileName.size() : mark).toLatin1()), n};
}

// The file an entry names; only "<key>@<n>" is taken, so that no text in the INI file can reach
// a file outside the folder, or another key's.
QString sideFileName(const QString &key, const Entry &entry)
{
    const QString named = entry.value.toString();
    const QString plain = keyFileName(key);
    const std::optional<SideName> side = parseSideName(named);
    return side && side->n > 0 && named == plain + kGenerationMark + QString::number(side->n) ? named : plain;
}

} // namespace

struct SettingsStore::Shared {
    explicit Shared(QString iniPath);
    void load();
    // Changes memory only, all at once; persist() writes them.
    void set(const QList<Change> &changes);
    // `retried`: a refused write stays in memory for the next one (else the caller takes it back).
    bool persist(bool retried = true);
    QString sidePath(const QString &fileName) const { return sideFolder + QLatin1Char('/') + fileName; }
    void adoptValueFiles(bool iniDamaged);

    const QString path;
    const QString sideFolder;
    QMutex writeLock;              // one write of the files at a time
    mutable QMutex dataLock;       // guards everything below
    QMap<QString, Entry> memory;   // what reads see
    QMap<QString, Entry> disk;     // what the INI file on disk holds
    QHash<QString, QByteArray> pendingSide; // large values not yet in their own file
    QHash<QString, quint64> generation;     // bumped by every change of a key
    QSet<QString> dirty;                    // keys whose memory and disk differ
    std::optional<Damage> damage;           // what opening the file found, when it was damaged
};

SettingsStore::Shared::Shared(QString iniPath)
    : path(std::move(iniPath)),
      sideFolder(QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
                 + QStringLiteral(".values"))
{
}

void SettingsStore::Shared::load()
{
    QFile file(path);
    if (file.exists()) {
        ::chmod(QFile::encodeName(path).constData(), 0600);
        const bool readable = file.open(QIODevice::ReadOnly);
        const QByteArray content = readable ? file.readAll() : QByteArray();
        file.close();
        const ini::Decoded decoded = ini::decode(content);
        QMap<QString, QString> types;
        for (auto it = decoded.values.cbegin(); it != decoded.values.cend(); ++it)
            if (it.key().endsWith(QLatin1String(kTypeSuffix)))
                types.insert(it.key().chopped(qstrlen(kTypeSuffix)), it.value().toString());
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            const QString valueKey = it.key() + QLatin1String(kValueSuffix);
            if (decoded.values.contains(valueKey))
                disk.insert(it.key(), Entry{it.value(), decoded.values.value(valueKey)});
        }
        // Every entry is written as its two lines: one alone is what a cut left.
        const bool unpaired = decoded.values.size() != 2 * disk.size();
        // The store never writes an empty file (no settings is no file): an empty one is what a
        // crash or a full disk left, not a listener without settings.
        if (!readable || content.isEmpty() || decoded.damaged || unpaired) {
            const QString problem = !readable        ? QStringLiteral("cannot be read (") + file.errorString() + ')'
                                    : content.isEmpty() ? QStringLiteral("is empty")
                                                        : QStringLiteral("is damaged");
            // Kept for the listener. The entries read whole, and the values in their own files
            // (below), are kept and written anew at once, so the next start finds them too.
            const QString aside = atomicfile::moveAside(path);
            log::write(QStringLiteral("[SettingsStore] %1 %2; %3, keeping the %4 entries read whole and the values kept beside it")
                           .arg(path, problem,
                                !aside.isEmpty() ? QStringLiteral("moved it to ") + aside : QStringLiteral("could not move it"))
                           .arg(disk.size()));
            damage = Damage{aside, false};
            for (auto it = disk.cbegin(); it != disk.cend(); ++it)
                dirty.insert(it.key());
        }
    }
    memory = disk;
    if (damage)
        disk.clear(); // nothing of a damaged file is on disk any more
    atomicfile::removeLeftovers(path);
    // A large value an older version kept inline moves to its own file with the next write.
    for (auto it = memory.begin(); it != memory.end(); ++it) {
        if (it->type == QLatin1String("QByteArray") && it->value.toByteArray().size() > kSideFileThreshold) {
            pendingSide.insert(it.key(), it->value.toByteArray());
            *it = Entry{QString::fromLatin1(kSideFileType), QString()};
            dirty.insert(it.key());
        }
    }

    adoptValueFiles(damage.has_value());
}

// The INI file names every large value's file: any other file in the folder is a commit that
// never happened, or a value replaced since, and goes. With no INI file at all nothing was
// ever committed (the first commit writes its value files before the INI file), so every file
// goes. Only when the INI file was damaged is the newest file of each key not read from it
// taken as its value, so that the listener's large values stay reachable.
void SettingsStore::Shared::adoptValueFiles(bool iniDamaged)
{
    const QDir folder(sideFolder);
    if (!folder.exists())
        return;
    atomicfile::makePrivateFolder(sideFolder);
    QSet<QString> named;
    for (auto it = memory.cbegin(); it != memory.cend(); ++it)
        if (it->isSideFile())
            named.insert(sideFileName(it.key(), *it));
    QHash<QString, std::pair<quint64, QString>> newest; // key -> (n, file name), not named
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const std::optional<SideName> side = atomicfile::isLeftover(name) ? std::nullopt : parseSideName(name);
        if (named.contains(name))
            continue;
        const auto known = side ? memory.constFind(side->key) : memory.cend();
        if (iniDamaged && side && known == memory.cend()) {
            const auto it = newest.find(side->key);
            if (it == newest.end() || side->n >= it->first) {
                if (it != newest.end())
                    atomicfile::discard(sidePath(it->second));
                newest.insert(side->key, {side->n, name});
                continue;
            }
        }
        atomicfile::discard(sidePath(name));
    }
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        memory.insert(it.key(), Entry{QString::fromLatin1(kSideFileType), it->second});
        dirty.insert(it.key());
    }
}

struct SettingsStore::Change {
    QString key;
    std::optional<Entry> entry; // nothing: removed
    QByteArray sideBytes;
};

void SettingsStore::Shared::set(const QList<Change> &changes)
{
    QMutexLocker lock(&dataLock);
    for (const Change &c : changes) {
        if (c.entry)
            memory.insert(c.key, *c.entry);
        else
            memory.remove(c.key);
        if (c.entry && c.entry->isSideFile())
            pendingSide.insert(c.key, c.sideBytes);
        else
            pendingSide.remove(c.key);
        ++generation[c.key];
        dirty.insert(c.key);
    }
}

// One commit for every change not yet on disk: each new large value into a file of a new name,
// then the INI file, which names them, replaced at once; the files it no longer names go
// after. A failure before the INI file is replaced leaves the disk as it was (the new files
// are removed) and every change in memory, for the next write.
bool SettingsStore::Shared::persist(bool retried)
{
    QMutexLocker writing(&writeLock);
    QMap<QString, Entry> next;
    QHash<QString, std::optional<Entry>> wanted;
    QHash<QString, QByteArray> bytes;
    QHash<QString, quint64> generations;
    {
        QMutexLocker lock(&dataLock);
        if (dirty.isEmpty())
            return true;
        next = disk;
        for (const QString &key : std::as_const(dirty)) {
            const auto it = memory.constFind(key);
            wanted.insert(key, it == memory.cend() ? std::nullopt : std::optional<Entry>(*it));
            if (pendingSide.contains(key))
                bytes.insert(key, pendingSide.value(key));
            generations.insert(key, generation.value(key));
        }
    }

    QString error;
    QStringList written; // new value files, removed again when the commit fails
    QStringList stale;   // value files the new INI file no longer names
    bool ok = true;
    for (auto it = wanted.cbegin(); ok && it != wanted.cend(); ++it) {
        const QString &key = it.key();
        const auto old = next.constFind(key);
        const QString oldFile = old != next.cend() && old->isSideFile() ? sideFileName(key, *old) : QString();
        std::optional<Entry> entry = it.value();
        if (entry && entry->isSideFile() && bytes.contains(key)) {
            const quint64 n = oldFile.isEmpty() ? 1 : parseSideName(oldFile).value_or(SideName()).n + 1;
            const QString name = keyFileName(key) + kGenerationMark + QString::number(n);
            atomicfile::makePrivateFolder(sideFolder);
            ok = atomicfile::write(sidePath(name), bytes.value(key), &error);
            if (!ok)
                break;
            written.append(sidePath(name));
            entry->value = name;
        }
        if (!oldFile.isEmpty() && (!entry || sideFileName(key, *entry) != oldFile))
            stale.append(sidePath(oldFile));
        if (entry)
            next.insert(key, *entry);
        else
            next.remove(key);
    }

    if (ok) {
        QMap<QString, QVariant> values;
        for (auto it = next.cbegin(); it != next.cend(); ++it) {
            values.insert(it.key() + QLatin1String(kTypeSuffix), it->type);
            values.insert(it.key() + QLatin1String(kValueSuffix), it->value);
        }
        atomicfile::makePrivateFolder(QFileInfo(path).absolutePath());
        // No settings left is no file, never an empty one (which reads as damaged).
        ok = values.isEmpty() ? atomicfile::remove(path, &error) : atomicfile::write(path, ini::encode(values), &error);
    }
    if (!ok) {
        for (const QString &file : std::as_const(written))
            atomicfile::discard(file);
        log::write(QStringLiteral("[SettingsStore] Could not save %1 (%2); the values on disk are unchanged and %3")
                       .arg(QStringList(wanted.keys()).join(QStringLiteral(", ")), error,
                            retried ? QStringLiteral("the write is tried again with the next change")
                                    : QStringLiteral("the change committed now is dropped (any other is tried again "
                                                     "with the next change)")));
        return false;
    }
    // No flush needed: a file that outlives a crash here is named by nothing and swept at the
    // next start.
    for (const QString &file : std::as_const(stale))
        atomicfile::discard(file);

    QMutexLocker lock(&dataLock);
    disk = next;
    for (auto it = generations.cbegin(); it != generations.cend(); ++it) {
        if (generation.value(it.key()) != it.value())
            continue; // changed again meanwhile: still dirty
        dirty.remove(it.key());
        pendingSide.remove(it.key());
        if (const auto onDisk = next.constFind(it.key()); onDisk != next.cend())
            memory.insert(it.key(), *onDisk); // a value file's entry now names its file
    }
    return true;
}

// ---- The store ----

namespace {
std::shared_ptr<SettingsStore::Shared> openShared(const QString &path)
{
    static QMutex lock;
    static QHash<QString, std::weak_ptr<SettingsStore::Shared>> open;
    QMutexLocker locker(&lock);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (auto existing = open.value(absolute).lock())
        return existing;
    auto shared = std::make_shared<SettingsStore::Shared>(absolute);
    shared->load();
    if (shared->damage) {
        shared->damage->keptSome = !shared->memory.isEmpty();
        shared->persist();
    }
    open.insert(absolute, shared);
    return shared;
}
} // namespace

SettingsStore &SettingsStore::shared()
{
    auto &slot = sharedSlot();
    if (!slot) {
        const QString dir = StoreLock::defaultFolder(); // the folder whose lock says who may open it
        atomicfile::makePrivateFolder(dir);
        slot = std::make_unique<SettingsStore>(dir + "/sorvane.ini");
    }
    return *slot;
}

void SettingsStore::setShared(std::unique_ptr<SettingsStore> store) { sharedSlot() = std::move(store); }

void SettingsStore::setWriteBehind(WriteBehind writeLater)
{
    WriteBehindSlot &slot = writeBehindSlot();
    QMutexLocker lock(&slot.lock);
    slot.thread = writeLater ? QThread::currentThread() : nullptr;
    slot.writeLater = std::move(writeLater);
}

void SettingsStore::commit()
{
    WriteBehind writeLater;
    {
        WriteBehindSlot &slot = writeBehindSlot();
        QMutexLocker lock(&slot.lock);
        if (slot.thread == QThread::currentThread())
            writeLater = slot.writeLater;
    }
    // The shared slot is only replaced on the writer's thread, so reading it here is safe.
    if (writeLater && this == sharedSlot().get())
        writeLater(m_shared->path, [shared = m_shared] { shared->persist(); });
    else
        m_shared->persist();
}

SettingsStore::SettingsStore(const QString &filePath) : m_shared(openShared(filePath)) {}
SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const { return m_shared->path; }
std::optional<SettingsStore::Damage> SettingsStore::damage() const { return m_shared->damage; }
bool SettingsStore::sync() { return m_shared->persist(); }

bool SettingsStore::contains(const QString &key) const
{
    QMutexLocker lock(&m_shared->dataLock);
    return m_shared->memory.contains(key);
}

void SettingsStore::remove(const QString &key) { change({key, std::nullopt, {}}); }

void SettingsStore::change(Change c)
{
    if (m_held) {
        m_held->push_back(std::move(c));
        return;
    }
    m_shared->set({c});
    commit();
}

void SettingsStore::holdChanges()
{
    if (!m_held)
        m_held = std::make_unique<std::vector<Change>>();
}

bool SettingsStore::commitHeld(IfRefused ifRefused)
{
    if (!m_held)
        return true;
    const std::unique_ptr<std::vector<Change>> held = std::move(m_held);
    struct Before {
        std::optional<Entry> entry;
        std::optional<QByteArray> side;
        bool dirty = false;
        quint64 generation = 0; // the one the held change gave the key
    };
    QHash<QString, Before> before;
    {
        QMutexLocker lock(&m_shared->dataLock);
        for (const Change &c : *held) {
            if (before.contains(c.key))
                continue;
            const auto entry = m_shared->memory.constFind(c.key);
            const auto side = m_shared->pendingSide.constFind(c.key);
            before.insert(c.key, {entry == m_shared->memory.cend() ? std::nullopt : std::optional<Entry>(*entry),
                                  side == m_shared->pendingSide.cend() ? std::nullopt : std::optional<QByteArray>(*side),
                                  m_shared->dirty.contains(c.key)});
        }
    }
    m_shared->set(QList<Change>(held->begin(), held->end()));
    {
        QMutexLocker lock(&m_shared->dataLock);
        for (auto it = before.begin(); it != before.end(); ++it)
            it->generation = m_shared->generation.value(it.key());
    }
    if (m_shared->persist(ifRefused == IfRefused::keep))
        return true;
    if (ifRefused == IfRefused::keep)
        return false;
    // Refused: memory goes back to what it held before, key by key, unless changed since.
    QMutexLocker lock(&m_shared->dataLock);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString &key = it.key();
        if (m_shared->generation.value(key) != it->generation)
            continue;
        if (it->entry)
            m_shared->memory.insert(key, *it->entry);
        else
            m_shared->memory.remove(key);
        if (it->side)
            m_shared->pendingSide.insert(key, *it->side);
        else
            m_shared->pendingSide.remove(key);
        if (!it->dirty)
            m_shared->dirty.remove(key);
        ++m_shared->generation[key]; // a write already under way must not take it for written
    }
    return false;
}

QStringList SettingsStore::keys(const QString &prefix) const
{
    QMutexLocker lock(&m_shared->dataLock);
    QStringList out;
    // The map is ordered, so the keys with this prefix are one run from its lower bound.
    for (auto it = m_shared->memory.lowerBound(prefix); it != m_shared->memory.cend() && it.key().startsWith(prefix); ++it)
        out.append(it.key());
    return out;
}

std::optional<QVariant> SettingsStore::typed(const QString &key, const char *typeName) const
{
    QMutexLocker lock(&m_shared->dataLock);
    const auto it = m_shared->memory.constFind(key);
    if (it == m_shared->memory.cend() || it->type != QLatin1String(typeName))
        return std::nullopt;
    return it->value;
}

std::optional<bool> SettingsStore::boolValue(const QString &key) const
{
    auto v = typed(key, "bool");
    if (!v)
        return std::nullopt;
    return v->toString() == "true";
}

std::optional<qint64> SettingsStore::intValue(const QString &key) const
{
    auto v = typed(key, "qlonglong");
    bool ok = false;
    qint64 n = v ? v->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> SettingsStore::doubleValue(const QString &key) const
{
    auto v = typed(key, "double");
    bool ok = false;
    double d = v ? v->toDouble(&ok) : 0;
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QString> SettingsStore::stringValue(const QString &key) const
{
    auto v = typed(key, "QString");
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<QByteArray> SettingsStore::bytesValue(const QString &key) const
{
    if (typed(key, kSideFileType)) {
        // A write on another thread may replace the file named here before it is opened: the
        // name is looked up again then, until it names the file read.
        QString tried;
        for (;;) {
            QString name;
            {
                QMutexLocker lock(&m_shared->dataLock);
                const auto pending = m_shared->pendingSide.constFind(key);
                if (pending != m_shared->pendingSide.cend())
                    return *pending;
                const auto entry = m_shared->memory.constFind(key);
                if (entry == m_shared->memory.cend() || !entry->isSideFile())
                    break; // changed meanwhile: read as it is now
                name = sideFileName(key, *entry);
            }
            QFile file(m_shared->sidePath(name));
            if (file.open(QIODevice::ReadOnly))
                return file.readAll();
            if (name == tried)
                return std::nullopt;
            tried = name;
        }
    }
    auto v = typed(key, "QByteArray");
    return v ? std::optional<QByteArray>(v->toByteArray()) : std::nullopt;
}

std::optional<QStringList> SettingsStore::stringListValue(const QString &key) const
{
    auto v = typed(key, "QStringList");
    return v ? std::optional<QStringList>(v->toStringList()) : std::nullopt;
}

namespace {
Entry entryOf(const char *type, QVariant value) { return Entry{QString::fromLatin1(type), std::move(value)}; }
} // namespace

void SettingsStore::setBool(const QString &key, bool value)
{
    change({key, entryOf("bool", value ? QStringLiteral("true") : QStringLiteral("false")), {}});
}

void SettingsStore::setInt(const QString &key, qint64 value)
{
    change({key, entryOf("qlonglong", QString::number(value)), {}});
}

void SettingsStore::setDouble(const QString &key, double value)
{
    change({key, entryOf("double", QVariant(value).toString()), {}});
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    change({key, entryOf("QString", value), {}});
}

void SettingsStore::setBytes(const QString &key, const QByteArray &value)
{
    if (value.size() > kSideFileThreshold)
        change({key, entryOf(kSideFileType, QString()), value});
    else
        change({key, entryOf("QByteArray", value), {}});
}

void SettingsStore::setStringList(const QString &key, const QStringList &value)
{
    change({key, entryOf("QStringList", value), {}});
}

} // namespace sorvane
