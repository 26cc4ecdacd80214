#include "StandinArtwork.h"

#include "model/Records.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>

namespace sorvane::standin {
namespace {

// Each glyph is five cells wide and seven high; when drawn, one empty cell column separates
// neighbouring glyphs.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
using Glyph = std::array<quint8, kGlyphHeight>;

// 5x7 pixel letters and digits, one byte per row, most significant of the five bits on the left.
const Glyph *glyphFor(QChar c)
{
    static const Glyph letters[26] = {
        {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}, // A
        {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}, // B
        {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}, // C
        {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}, // D
        {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}, // E
        {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}, // F
        {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}, // G
        {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}, // H
        {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}, // I
        {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}, // J
        {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}, // K
        {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}, // L
        {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}, // M
        {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}, // N
        {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}, // O
        {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}, // P
        {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}, // Q
        {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}, // R
        {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}, // S
        {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}, // T
        {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}, // U
        {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}, // V
        {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}, // W
        {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}, // X
        {0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100}, // Y
        {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}, // Z
    };
    static const Glyph digits[10] = {
        {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}, // 0
        {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}, // 1
        {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}, // 2
        {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}, // 3
        {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}, // 4
        {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}, // 5
        {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}, // 6
        {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}, // 7
        {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}, // 8
        {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}, // 9
    };
    // Only the code ranges A-Z and 0-9 are matched, so lowercase letters, punctuation and
    // non-ASCII characters all return null.
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return &letters[u - u'A'];
    if (u >= u'0' && u <= u'9')
        return &digits[u - u'0'];
    return nullptr;
}

} // namespace

QImage artworkImage(const QString &title, const QColor &from, const QColor &to, int size)
{
    // The image starts uninitialised, but the first fillRect covers every pixel, so no stray data
    // shows.
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    // The glow is centred at 30% across and 25% down with a radius of 70% of the side, fading from
    // alpha 60 to fully transparent.
    QRadialGradient glow(size * 0.3, size * 0.25, size * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);

    QList<const Glyph *> glyphs;
    for (const QChar c : initials(title))
        if (const Glyph *g = glyphFor(c))
            glyphs.append(g);
    if (!glyphs.isEmpty()) {
        // n glyphs need 5n cell columns plus n-1 gaps; two glyphs give 11, the divisor used for
        // the cell size below.
        const int columns = int(glyphs.size()) * kGlyphWidth + int(glyphs.size()) - 1;
        // At size 600 a cell is 600 * 0.42 / 11 ≈ 22.9 px, so two glyphs span about 252 px; the
        // floor of 1 keeps cells visible on tiny images.
        const qreal unit = std::max<qreal>(1.0, size * 0.42 / 11.0); // two letters fill about 42%
        // Centres the glyph block; three glyphs (17 columns) at size 600 span about 389 px,
        // starting near x = 105.
        const qreal left = (size - columns * unit) / 2.0;
        const qreal top = (size - kGlyphHeight * unit) / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 225));
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    if ((*glyphs.at(i))[row] & (1 << (kGlyphWidth - 1 - col)))
                        p.drawRect(QRectF(left + (i * (kGlyphWidth + 1) + col) * unit, top + row * unit, unit, unit));
    }
    // Ends painting so the painter is no longer active on the image when it is returned.
    p.end();
    return image;
}

QByteArray artworkPng(const QString &title, const QColor &from, const QColor &to, int size)
{
    QByteArray out;
    // The buffer writes straight into out, so the encoded bytes are there once save returns.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    artworkImage(title, from, to, size).save(&buffer, "PNG");
    return out;
}

} // namespace sorvane::standin
