#include "platform/settings/SettingsStore.h"

#include "platform/log/Log.h"
#include "platform/settings/IniCodec.h"
#include "platform/storage/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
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

} // namespace

struct SettingsStore::Shared {
    explicit Shared(QString iniPath);
    void load();
    // Changes memory only; persist() writes it.
    void set(const QString &key, std::optional<Entry> entry, const QByteArray &sideBytes = {});
    bool persist();
    QString sidePath(const QString &key) const { return sideFolder + QLatin1Char('/') + keyFileName(key); }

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

    // Large values are reachable through their own files even without the INI file's entry
    // (a damaged INI file, or a crash between writing the value and its entry).
    const QDir folder(sideFolder);
    if (!folder.exists())
        return;
    atomicfile::makePrivateFolder(sideFolder);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString filePath = folder.filePath(name);
        if (atomicfile::isLeftover(name)) {
            QFile::remove(filePath);
            continue;
        }
        const QString key = QUrl::fromPercentEncoding(name.toLatin1());
        const auto known = memory.constFind(key);
        if (known == memory.cend()) {
            memory.insert(key, Entry{QString::fromLatin1(kSideFileType), QString()});
            dirty.insert(key);
        } else if (!known->isSideFile()) {
            atomicfile::remove(filePath); // left by a crash after the value moved back inline
        }
    }
}

void SettingsStore::Shared::set(const QString &key, std::optional<Entry> entry, const QByteArray &sideBytes)
{
    {
        QMutexLocker lock(&dataLock);
        if (entry)
            memory.insert(key, *entry);
        else
            memory.remove(key);
        if (entry && entry->isSideFile())
            pendingSide.insert(key, sideBytes);
        else
            pendingSide.remove(key);
        ++generation[key];
        dirty.insert(key);
    }
}

// Order of the steps, so that a crash or a failure at any point leaves each key's complete old
// or complete new value on disk: a large value's file first (replaced atomically), then the INI
// file; a value file is removed before the INI entry pointing to it when the key goes, and only
// after the INI file holds the value inline when the value shrinks.
bool SettingsStore::Shared::persist()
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

    QStringList failures;
    QSet<QString> sideWritten;
    QSet<QString> placed; // keys whose wanted state is in `next`
    QStringList staleSideFiles;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString &key = it.key();
        QString error;
        if (!it.value()) {
            if (!atomicfile::remove(sidePath(key), &error)) {
                failures.append(error);
                continue;
            }
            next.remove(key);
        } else if (it.value()->isSideFile()) {
            if (bytes.contains(key)) {
                atomicfile::makePrivateFolder(sideFolder);
                if (!atomicfile::write(sidePath(key), bytes.value(key), &error)) {
                    failures.append(error);
                    continue;
                }
                sideWritten.insert(key);
            }
            next.insert(key, *it.value());
        } else {
            next.insert(key, *it.value());
            staleSideFiles.append(sidePath(key));
        }
        placed.insert(key);
    }

    bool iniWritten = false;
    if (!placed.isEmpty()) {
        QMap<QString, QVariant> values;
        for (auto it = next.cbegin(); it != next.cend(); ++it) {
            values.insert(it.key() + QLatin1String(kTypeSuffix), it->type);
            values.insert(it.key() + QLatin1String(kValueSuffix), it->value);
        }
        QString error;
        atomicfile::makePrivateFolder(QFileInfo(path).absolutePath());
        // No settings left is no file, never an empty one (which reads as damaged).
        iniWritten = values.isEmpty() ? atomicfile::remove(path, &error)
                                      : atomicfile::write(path, ini::encode(values), &error);
        if (!iniWritten)
            failures.append(error);
    }
    if (iniWritten)
        for (const QString &stale : std::as_const(staleSideFiles))
            if (QFile::exists(stale))
                atomicfile::remove(stale);

    {
        QMutexLocker lock(&dataLock);
        if (iniWritten)
            disk = next;
        for (const QString &key : std::as_const(sideWritten))
            if (generation.value(key) == generations.value(key))
                pendingSide.remove(key);
        if (iniWritten)
            for (const QString &key : std::as_const(placed))
                if (generation.value(key) == generations.value(key))
                    dirty.remove(key);
    }
    if (failures.isEmpty())
        return true;
    log::write(QStringLiteral("[SettingsStore] Could not save %1 (%2); the values on disk are unchanged and the "
                              "write is tried again with the next change")
                   .arg(QStringList(wanted.keys()).join(QStringLiteral(", ")), failures.join(QStringLiteral("; "))));
    return false;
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
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Sorvane";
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

void SettingsStore::remove(const QString &key)
{
    m_shared->set(key, std::nullopt);
    commit();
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
        {
            QMutexLocker lock(&m_shared->dataLock);
            const auto pending = m_shared->pendingSide.constFind(key);
            if (pending != m_shared->pendingSide.cend())
                return *pending;
        }
        QFile file(m_shared->sidePath(key));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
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
    m_shared->set(key, entryOf("bool", value ? QStringLiteral("true") : QStringLiteral("false")));
    commit();
}

void SettingsStore::setInt(const QString &key, qint64 value)
{
    m_shared->set(key, entryOf("qlonglong", QString::number(value)));
    commit();
}

void SettingsStore::setDouble(const QString &key, double value)
{
    m_shared->set(key, entryOf("double", QVariant(value).toString()));
    commit();
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    m_shared->set(key, entryOf("QString", value));
    commit();
}

void SettingsStore::setBytes(const QString &key, const QByteArray &value)
{
    if (value.size() > kSideFileThreshold)
        m_shared->set(key, entryOf(kSideFileType, QString()), value);
    else
        m_shared->set(key, entryOf("QByteArray", value));
    commit();
}

void SettingsStore::setStringList(const QString &key, const QStringList &value)
{
    m_shared->set(key, entryOf("QStringList", value));
    commit();
}

} // namespace sorvane
