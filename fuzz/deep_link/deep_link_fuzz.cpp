// Song links handed to the app by the desktop.
#include "FuzzApp.h"

#include "services/DeepLink.h"

#include <QRegularExpression>

using namespace sorvane;

SORVANE_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(fuzz::bytes(data, size));
    // The id may have been percent-encoded in the link, so it is checked for its form only.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (const auto id = deepLinkTrackId(url))
        fuzz::require(url.startsWith(QLatin1String("sorvane:")) && number.match(*id).hasMatch(),
                      "an id that is not a number, or from a link that is not a song link");
    return 0;
}
