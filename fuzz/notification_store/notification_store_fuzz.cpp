// The file of scheduled reminders as the app finds it on start.
#include "FuzzApp.h"

#include "platform/notifications/NotificationCenter.h"

#include <QFile>
#include <QSet>

using namespace sorvane;

SORVANE_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeInputFile(QStringLiteral("notifications.json"), data, size);
    // The center is built over the fuzzed file, so the reminders checked below are whatever it
    // kept from it.
    NotificationCenter center(path);
    QSet<QString> identifiers;
    for (const NotificationRequest &request : center.pendingRequests()) {
        fuzz::require(!request.identifier.isEmpty(), "a reminder without an identifier");
        identifiers.insert(request.identifier);
    }
    // Equal sizes mean no identifier repeats: two reminders named the same would leave the set one
    // short.
    fuzz::require(identifiers.size() == center.pendingRequests().size(), "two reminders with one identifier");
    center.nextDelivery();
    return 0;
}
