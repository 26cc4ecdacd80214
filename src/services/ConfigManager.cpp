#include "services/ConfigManager.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"
#include "platform/json/Json.h"

namespace sorvane {

ConfigManager::ConfigManager(QObject *parent)
    : QObject(parent)
{
}

ConfigManager &ConfigManager::shared()
{
    static ConfigManager *instance = new ConfigManager;
    return *instance;
}

QVariant ConfigManager::googleClientIDVariant() const
{
    return m_googleClientID ? QVariant(*m_googleClientID) : QVariant();
}

void ConfigManager::load()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    const QUrl url = http::makeUrl(Endpoints::current().server, QStringLiteral("/api/config"));
    http::Client::get(url, this, [this](const http::Response &response) {
        // The status is not looked at: an error status with a readable document still counts.
        if (response.answered())
            apply(response.body);
    });
}

void ConfigManager::apply(const QByteArray &body)
{
    const auto doc = json::parse(body);
    if (!doc || !doc->isObject())
        return;
    const QJsonObject obj = doc->object();
    json::Reader reader{obj};
    const std::optional<QString> clientID = reader.string(QStringLiteral("googleClientID"));
    if (!reader.ok)
        return;

    // The decoded value replaces any earlier one, absent included; then the loaded flag.
    if (m_googleClientID != clientID) {
        m_googleClientID = clientID;
        emit googleClientIDChanged();
    }
    if (!m_isLoaded) {
        m_isLoaded = true;
        emit isLoadedChanged();
    }
}

} // namespace sorvane
