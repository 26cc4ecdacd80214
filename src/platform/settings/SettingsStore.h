#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sorvane {

// The app's key-value store: an INI file in the XDG config folder, synced on every write.
// Values keep their type: a read of the wrong type gives nothing.
class SettingsStore {
public:
    // The shared store (XDG config dir, "Sorvane/sorvane.ini"), or the one a test installed.
    static SettingsStore &shared();
    // Replace the shared store (tests point it at a temporary file).
    static void setShared(std::unique_ptr<SettingsStore> store);

    explicit SettingsStore(const QString &filePath);

    bool contains(const QString &key) const;
    void remove(const QString &key);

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
    void sync();

private:
    void write(const QString &key, const QVariant &value);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace sorvane
