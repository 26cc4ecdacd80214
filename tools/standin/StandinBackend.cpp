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

} // namespace sorvane::standin
