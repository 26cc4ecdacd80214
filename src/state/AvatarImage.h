#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace sorvane {

// Turns a picked photo into the JPEG that is uploaded as the avatar: decoded with its EXIF
// orientation applied, the longer side brought down to kMaxSide points (never enlarged),
// drawn at the screen's scale and encoded at quality kQuality. Pure functions that touch no
// shared state, so they run on a worker thread.
class AvatarImage {
public:
    static constexpr int kMaxSide = 512;
    static constexpr int kQuality = 80;
    // Larger inputs are refused before decoding.
    static constexpr qint64 kMaxInputBytes = 64LL * 1024 * 1024;

    // The JPEG bytes, or nothing when the data is not a picture that can be decoded and
    // encoded. `scale` is pixels per point (the screen's device pixel ratio).
    static std::optional<QByteArray> fromData(const QByteArray &data, double scale = 1.0);
    // The same for a local file; nothing when it cannot be read.
    static std::optional<QByteArray> fromFile(const QString &path, double scale = 1.0);

    // The size in pixels a picture of `source` pixels (already upright) is drawn at.
    static QSize targetSize(const QSize &source, double scale = 1.0);
};

} // namespace sorvane
