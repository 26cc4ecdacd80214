#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace sorvane {

// The remote configuration from the service's own server, loaded once per launch.
class ConfigManager final : public QObject {
    Q_OBJECT
    // Undefined in QML while absent; an empty text from the server is a value.
    Q_PROPERTY(QVariant googleClientID READ googleClientIDVariant NOTIFY googleClientIDChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
public:
    explicit ConfigManager(QObject *parent = nullptr);

    // Made on first use and kept for the life of the process.
    static ConfigManager &shared();

    std::optional<QString> googleClientID() const { return m_googleClientID; }
    bool isLoaded() const { return m_isLoaded; }

    // Asks "/api/config" at the built-in web address ("SERVER_URL" does not move it). Only the
    // first call sends a request: there is no retry and no reload. A transport failure or an
    // unreadable document leaves everything as it was.
    void load();

signals:
    void googleClientIDChanged();
    void isLoadedChanged();

private:
    QVariant googleClientIDVariant() const;
    void apply(const QByteArray &body);

    std::optional<QString> m_googleClientID;
    bool m_isLoaded = false;
    bool m_loadStarted = false;
};

} // namespace sorvane
