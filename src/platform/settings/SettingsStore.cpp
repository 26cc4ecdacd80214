#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace sorvane {
namespace {
std::unique_ptr<SettingsStore> &sharedSlot()
{
    static std::unique_ptr<SettingsStore> slot;
    return slot;
}

// QSettings' INI format loses types, so each value is stored as a tagged variant.
constexpr auto kTypeSuffix = "/type";

// Large byte values (a whole library) live in files of their own beside the INI file, so that
// every other write, which rewrites the INI file whole, stays small and fast.
constexpr qsizetype kSideFileThreshold = 8 * 1024;
constexpr auto kSideFileType = "QByteArray@file";

QString sideFilePath(const QString &iniPath, const QString &key)
{
    const QFileInfo info(iniPath);
    return info.absolutePath() + "/" + info.completeBaseName() + ".values/"
        + QString::fromLatin1(QUrl::toPercentEncoding(key));
}
} // namespace

SettingsStore &SettingsStore::shared()
{
    auto &slot = sharedSlot();
    if (!slot) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Sorvane";
        QDir().mkpath(dir);
        slot = std::make_unique<SettingsStore>(dir + "/sorvane.ini");
    }
    return *slot;
}

void SettingsStore::setShared(std::unique_ptr<SettingsStore> store)
{
    sharedSlot() = std::move(store);
}

SettingsStore::SettingsStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

QString SettingsStore::filePath() const { return m_settings->fileName(); }
void SettingsStore::sync() { m_settings->sync(); }

bool SettingsStore::contains(const QString &key) const
{
    return m_settings->contains(key + "/value");
}

void SettingsStore::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
    QFile::remove(sideFilePath(filePath(), key));
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    const QString side = sideFilePath(filePath(), key);
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().size() > kSideFileThreshold) {
        QDir().mkpath(QFileInfo(side).absolutePath());
        QSaveFile file(side);
        if (file.open(QIODevice::WriteOnly) && file.write(value.toByteArray()) == value.toByteArray().size()
            && file.commit()) {
            m_settings->remove(key);
            m_settings->setValue(key + "/value", QString());
            m_settings->setValue(key + kTypeSuffix, QString::fromLatin1(kSideFileType));
            m_settings->sync();
            return;
        }
        // The side file could not be written: keep the value in the INI file instead.
    }
    QFile::remove(side);
    m_settings->remove(key);
    m_settings->setValue(key + "/value", value);
    m_settings->setValue(key + kTypeSuffix, QString::fromLatin1(value.typeName()));
    m_settings->sync();
}

namespace {
std::optional<QVariant> typed(const QSettings &s, const QString &key, const char *typeName)
{
    if (!s.contains(key + "/value") || s.value(key + kTypeSuffix).toString() != QLatin1String(typeName))
        return std::nullopt;
    return s.value(key + "/value");
}
} // namespace

std::optional<bool> SettingsStore::boolValue(const QString &key) const
{
    auto v = typed(*m_settings, key, "bool");
    if (!v)
        return std::nullopt;
    return v->toString() == "true";
}

std::optional<qint64> SettingsStore::intValue(const QString &key) const
{
    auto v = typed(*m_settings, key, "qlonglong");
    bool ok = false;
    qint64 n = v ? v->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> SettingsStore::doubleValue(const QString &key) const
{
    auto v = typed(*m_settings, key, "double");
    bool ok = false;
    double d = v ? v->toDouble(&ok) : 0;
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QString> SettingsStore::stringValue(const QString &key) const
{
    auto v = typed(*m_settings, key, "QString");
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<QByteArray> SettingsStore::bytesValue(const QString &key) const
{
    if (m_settings->value(key + kTypeSuffix).toString() == QLatin1String(kSideFileType)) {
        QFile file(sideFilePath(filePath(), key));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    auto v = typed(*m_settings, key, "QByteArray");
    return v ? std::optional<QByteArray>(v->toByteArray()) : std::nullopt;
}

std::optional<QStringList> SettingsStore::stringListValue(const QString &key) const
{
    auto v = typed(*m_settings, key, "QStringList");
    return v ? std::optional<QStringList>(v->toStringList()) : std::nullopt;
}

void SettingsStore::setBool(const QString &key, bool value) { write(key, QVariant(value)); }
void SettingsStore::setInt(const QString &key, qint64 value) { write(key, QVariant::fromValue<qlonglong>(value)); }
void SettingsStore::setDouble(const QString &key, double value) { write(key, QVariant(value)); }
void SettingsStore::setString(const QString &key, const QString &value) { write(key, QVariant(value)); }
void SettingsStore::setBytes(const QString &key, const QByteArray &value) { write(key, QVariant(value)); }
void SettingsStore::setStringList(const QString &key, const QStringList &value) { write(key, QVariant(value)); }

} // namespace sorvane
