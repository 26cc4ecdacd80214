// Song links handed to the app by the desktop.
#include "FuzzApp.h"

#include "services/DeepLink.h"

using namespace sorvane;

SORVANE_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(fuzz::bytes(data, size));
    if (const auto id = deepLinkTrackId(url))
        fuzz::require(url.startsWith(QLatin1String("sorvane:")) && url.contains(*id), "an id from a link that is not a song link");
    return 0;
}
