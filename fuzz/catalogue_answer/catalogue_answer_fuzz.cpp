// The one-pass catalogue answer reader must read exactly what Qt's document reader reads,
// except where it is stricter on purpose.
#include "CatalogueReference.h"
#include "FuzzApp.h"

#include <QRegularExpression>

#include <cctype>
#include <cmath>
#include <cstring>

using namespace sorvane;

SORVANE_FUZZ_INIT

namespace {

// A whole number beyond 2^53 written with a fraction or an exponent may have been rounded on
// the way in ("9007199254740993.0" reads as ...992): Qt's reader takes it as an integer anyway,
// the answer reader refuses it.
bool roundedWhole(const QByteArray &text)
{
    if (text.indexOf('.') < 0 && text.indexOf('e') < 0 && text.indexOf('E') < 0)
        return false;
    const double d = text.toDouble();
    return std::trunc(d) == d && std::fabs(d) >= 9007199254740992.0 && std::fabs(d) < 9223372036854775808.0;
}

struct QtDiffers {
    // Text Qt's reader takes but the answer reader refuses by design: raw control characters and
    // unknown escapes inside strings, numbers outside the JSON grammar (".2", "1.", "+1", "01"),
    // all of which RFC 8259 forbids; rounded whole numbers; nesting deeper than the reader's
    // limit (512; a little less here, so a refusal near the limit is not blamed on it).
    bool takesMore = false;
    // A key or text that opens with U+FEFF: Qt's reader drops that character when the string has
    // no escapes; the answer reader keeps every character.
    bool dropsAnOpeningBom = false;
};

QtDiffers whereQtDiffers(const QByteArray &body)
{
    QtDiffers differs;
    bool inString = false;
    int depth = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const unsigned char c = body.at(i);
        if (inString) {
            if (c == '\\') {
                const char next = i + 1 < body.size() ? body.at(i + 1) : '\0';
                if (!std::strchr("\"\\/bfnrtu", next) || next == '\0')
                    differs.takesMore = true;
                if (next == 'u') {
                    for (qsizetype h = i + 2; h < i + 6; ++h)
                        if (h >= body.size() || !std::isxdigit(static_cast<unsigned char>(body.at(h))))
                            differs.takesMore = true;
                }
                ++i;
            }
            else if (c == '"')
                inString = false;
            else if (c < 0x20)
                differs.takesMore = true;
        } else if (c == '"') {
            inString = true;
            if (body.mid(i + 1, 3) == "\xEF\xBB\xBF")
                differs.dropsAnOpeningBom = true;
        } else if (std::strchr("-+.0123456789", c) && c != '\0') {
            qsizetype end = i;
            while (end < body.size() && body.at(end) != '\0' && std::strchr("-+.0123456789eE", body.at(end)))
                ++end;
            static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
            const QByteArray text = body.mid(i, end - i);
            if (!number.match(QString::fromLatin1(text)).hasMatch() || roundedWhole(text))
                differs.takesMore = true;
            i = end - 1;
        } else if ((c == '[' || c == '{') && ++depth > 500) {
            differs.takesMore = true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return differs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    const auto read = ITunesAPI::decodeSearchResponse(body);
    const auto reference = test::referenceDecode(body);
    const QtDiffers differs = whereQtDiffers(body);
    if (differs.dropsAnOpeningBom || (!read && reference && differs.takesMore))
        return 0;
    fuzz::require(test::sameItems(read, reference), "the answer reader and the document reader disagree");
    return 0;
}
