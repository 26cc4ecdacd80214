// The video ids found in a results page from the video site.
#include "FuzzApp.h"

#include "playback/VideoResolver.h"

#include <QSet>

using namespace sorvane;

SORVANE_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so every input is scanned as a page.
    const QString page = QString::fromUtf8(fuzz::bytes(data, size));
    const QStringList ids = VideoResolver::scanVideoIds(page);
    // Each id must be unique, valid by isValidVideoId and found in the page, with six at most.
    fuzz::require(ids.size() <= 6, "more than six ids");
    fuzz::require(QSet<QString>(ids.begin(), ids.end()).size() == ids.size(), "an id twice");
    for (const QString &id : ids)
        fuzz::require(VideoResolver::isValidVideoId(id) && page.contains(id), "an id that is not in the page or not an id");
    return 0;
}
