// Timed lyrics text from the lyrics service.
#include "FuzzApp.h"

#include "services/LyricsService.h"

using namespace sorvane;

SORVANE_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<LyricLine> lines = LyricsService::parseLRC(QString::fromUtf8(fuzz::bytes(data, size)));
    for (qsizetype n = 1; n < lines.size(); ++n)
        fuzz::require(lines[n - 1].time <= lines[n].time, "lines out of time order");
    // Blanks are tabs and space separators; other white space (line or form feeds) is text.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    for (const LyricLine &line : lines)
        fuzz::require(line.text.isEmpty() || (!blank(line.text.front()) && !blank(line.text.back())),
                      "a line keeps outer blanks");
    return 0;
}
