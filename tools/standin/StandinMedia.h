#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QString>

namespace sorvane::standin {

// A video's sound: a quiet tone of the video's own pitch, `seconds` long, as 16-bit mono PCM in
// a WAV file (about 21.5 KiB a second, near a music stream's rate).
QByteArray mediaWav(const QString &videoId, double seconds);

// The media answer the video host gives: the whole file, or the byte range asked for
// ("Range: bytes=FIRST-[LAST]"), privately cacheable for about six hours, with a
// modification date and an entity tag.
test::FakeResponse mediaAnswer(const QByteArray &file, const QByteArray &range);

} // namespace sorvane::standin
