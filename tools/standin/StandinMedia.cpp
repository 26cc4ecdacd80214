/*
 * Makes the sound a video plays and serves it the way a media host does. mediaWav writes a 44-byte
 * WAV header, then a sine tone whose pitch comes from the video id, so different ids tend to sound
 * different. mediaAnswer turns such a file into a whole-file or single byte-range response with
 * caching and validator headers.
 */
#include "StandinMedia.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::standin {
namespace {

constexpr int kRate = 11025;
constexpr double kLevel = 0.05 * 32767;   // quiet

// The page's pitch for the same id, so a change of song can be heard.
double pitchFor(const QString &id)
{
    quint32 h = 0;
    for (const QChar c : id)
        h = h * 31 + c.unicode();
    // The id's hash picks one of twelve semitone steps above 220 Hz: h % 12 == 0 gives 220, and h
    // % 12 == 6 gives 220 * 2^0.5, about 311.
    return 220 * std::pow(2.0, (h % 12) / 12.0);
}

void put32(char *at, quint32 v) { qToLittleEndian(v, at); }
void put16(char *at, quint16 v) { qToLittleEndian(v, at); }

} // namespace

QByteArray mediaWav(const QString &videoId, double seconds)
{
    // There is always at least one sample, and a negative length counts as zero: 2 seconds gives
    // 22050 samples and 44100 data bytes in a 44144-byte file, while -1 gives one sample.
    const qint64 samples = std::max<qint64>(1, std::llround(std::max(0.0, seconds) * kRate));
    const qint64 dataBytes = samples * 2;
    QByteArray out(44 + dataBytes, Qt::Uninitialized);
    char *h = out.data();
    memcpy(h, "RIFF", 4);
    put32(h + 4, quint32(36 + dataBytes));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);          // format chunk size
    put16(h + 20, 1);           // PCM
    put16(h + 22, 1);           // mono
    put32(h + 24, kRate);
    put32(h + 28, kRate * 2);   // bytes a second
    put16(h + 32, 2);           // bytes a frame
    put16(h + 34, 16);          // bits a sample
    memcpy(h + 36, "data", 4);
    put32(h + 40, quint32(dataBytes));
    const double step = 2 * std::numbers::pi * pitchFor(videoId) / kRate;
    char *data = h + 44;
    for (qint64 i = 0; i < samples; ++i)
        put16(data + 2 * i, quint16(qint16(std::lround(kLevel * std::sin(step * double(i))))));
    return out;
}

test::FakeResponse mediaAnswer(const QByteArray &file, const QByteArray &range)
{
    test::FakeResponse r;
    const qint64 size = file.size();
    r.headers = {{"Content-Type", "audio/wav"},
                 {"Accept-Ranges", "bytes"},
                 {"Cache-Control", "private, max-age=21299"},
                 // Validators, as the host's media has: without a strong one a browser keeps no
                 // part of a file it was sent in ranges.
                 {"Last-Modified", "Mon, 06 May 2024 09:12:44 GMT"},
                 {"ETag", '"' + QByteArray::number(qHash(file), 16) + '"'}};
    // Without a Range header the whole file is sent, and the status keeps FakeResponse's default.
    if (range.isEmpty()) {
        r.body = file;
        return r;
    }
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d{1,15})-(\\d{0,15})$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(range.trimmed()));
    // Only "bytes=FIRST-[LAST]" is read: "bytes=100-" runs to the end, while a suffix form such as
    // "bytes=-500" does not match and gets 416.
    const qint64 first = m.hasMatch() ? m.captured(1).toLongLong() : -1;
    qint64 last = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toLongLong() : size - 1;
    if (first < 0 || first >= size || last < first) {
        r.status = 416;
        r.headers.append({"Content-Range", "bytes */" + QByteArray::number(size)});
        return r;
    }
    // A LAST past the end is cut to the last byte: "bytes=0-99999" on a 44144-byte file sends
    // bytes 0-44143.
    last = std::min(last, size - 1);
    r.status = 206;
    r.body = file.mid(first, last - first + 1);
    r.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                          + QByteArray::number(size)});
    return r;
}

} // namespace sorvane::standin
