// The file of scheduled reminders as the app finds it on start.
#include "FuzzApp.h"

#include "platform/notifications/NotificationCenter.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace sorvane;

namespace {
QTemporaryDir *dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApp();
    dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = dir->filePath("notifications.json");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(fuzz::bytes(data, size));
    }
    NotificationCenter center(path);
    QSet<QString> identifiers;
    for (const NotificationRequest &request : center.pendingRequests()) {
        fuzz::require(!request.identifier.isEmpty(), "a reminder without an identifier");
        identifiers.insert(request.identifier);
    }
    fuzz::require(identifiers.size() == center.pendingRequests().size(), "two reminders with one identifier");
    center.nextDelivery();
    return 0;
}
