#include "StandinBackend.h"

namespace sorvane::standin {

StandinBackend::StandinBackend(QString anonKey)
    : m_core(test::BackendCore::Options{
          .anonKey = std::move(anonKey),
          .strictEmails = true,
          .clock = [] { return QDateTime::currentDateTimeUtc(); },
          .refreshGraceSeconds = 10,
          .storageRefusal = test::BackendCore::StorageRefusal::Unauthorized,
          .typedColumns = true,
      })
{
}

QDateTime StandinBackend::now() const
{
    const auto &clock = m_core.options().clock;
    // setClock can store an empty function, so an unset clock falls back to the current UTC time
    // instead of calling an empty std::function.
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

void StandinBackend::putListener(const QString &email, const QString &password, const QJsonObject &users,
                                 const QJsonObject &libraries)
{
    m_core.putConfirmedUser(email, password);
    m_core.putRow(QStringLiteral("users"), users);
    m_core.putRow(QStringLiteral("libraries"), libraries);
}

} // namespace sorvane::standin
