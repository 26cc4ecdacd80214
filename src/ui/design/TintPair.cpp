/*
 * Holds the fixed table of six placeholder colour pairs and picks one for a key by hashing the
 * key's bytes.
 */
#include "TintPair.h"

#include <cstdint>

namespace sorvane {

const std::array<TintPair, 6> &TintPair::all()
{
    static const std::array<TintPair, 6> table = {{
        {QColor(35, 48, 59), QColor(127, 163, 188)},
        {QColor(51, 38, 31), QColor(201, 155, 127)},
        {QColor(31, 49, 40), QColor(127, 191, 154)},
        {QColor(46, 36, 54), QColor(169, 143, 208)},
        {QColor(46, 42, 74), QColor(139, 124, 255)},
        {QColor(74, 32, 22), QColor(255, 90, 54)},
    }};
    return table;
}

std::uint64_t TintPair::djb2(const QByteArray &bytes)
{
    // Unsigned arithmetic wraps exactly like the signed two's-complement hash would.
    std::uint64_t h = 5381;
    // Bytes are widened as unsigned, so values above 127 add positively.
    for (char c : bytes)
        h = h * 33 + std::uint64_t(static_cast<unsigned char>(c));
    return h;
}

int TintPair::indexForHash(std::uint64_t hash)
{
    const bool negative = static_cast<std::int64_t>(hash) < 0;
    // Two's-complement negation: a hash of 2^64 − 1 reads as −1, which gives magnitude 1 and index
    // 1.
    const std::uint64_t magnitude = negative ? ~hash + 1 : hash;
    return int(magnitude % all().size());
}

} // namespace sorvane
