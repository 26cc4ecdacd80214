// The one-pass catalogue answer reader must read exactly what Qt's document reader reads,
// except where it is stricter on purpose.
#include "CatalogueReference.h"
#include "FuzzApp.h"

#include <QRegularExpression>

#include <cctype>
#include <cstring>

using namespace sorvane;

SORVANE_FUZZ_INIT

namespace {

// Text Qt's reader takes but the answer reader refuses by design (RFC 8259 forbids both): raw
// control characters and unknown escapes inside strings, numbers outside the JSON grammar
// (".2", "1.", "+1", "01"); also nesting deeper than the reader's limit (512; a little less
// here, so a refusal near the limit is not blamed on it).
bool onlyQtTakes(const QByteArray &body)
{
    bool inString = false;
    int depth = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const unsigned char c = body.at(i);
        if (inString) {
            if (c == '\\') {
                const char next = i + 1 < body.size() ? body.at(i + 1) : '\0';
                if (!std::strchr("\"\\/bfnrtu", next) || next == '\0')
                    return true;
                if (next == 'u') {
                    for (qsizetype h = i + 2; h < i + 6; ++h)
                        if (h >= body.size() || !std::isxdigit(static_cast<unsigned char>(body.at(h))))
                            return true;
                }
                ++i;
            }
            else if (c == '"')
                inString = false;
            else if (c < 0x20)
                return true;
        } else if (c == '"') {
            inString = true;
        } else if (std::strchr("-+.0123456789", c) && c != '\0') {
            qsizetype end = i;
            while (end < body.size() && body.at(end) != '\0' && std::strchr("-+.0123456789eE", body.at(end)))
                ++end;
            static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
            if (!number.match(QString::fromLatin1(body.mid(i, end - i))).hasMatch())
                return true;
            i = end - 1;
        } else if ((c == '[' || c == '{') && ++depth > 500) {
            return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    const auto read = ITunesAPI::decodeSearchResponse(body);
    const auto reference = test::referenceDecode(body);
    if (!read && reference && onlyQtTakes(body))
        return 0;
    fuzz::require(test::sameItems(read, reference), "the answer reader and the document reader disagree");
    return 0;
}
