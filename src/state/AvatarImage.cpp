#include "state/AvatarImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

QSize transposed(const QSize &s) { return QSize(s.height(), s.width()); }

std::optional<QByteArray> encodeJpeg(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(AvatarImage::kQuality);
    if (!writer.write(image) || out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

QSize AvatarImage::targetSize(const QSize &source, double scale)
{
    if (source.isEmpty())
        return {};
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1.0;
    const double factor = std::min(double(kMaxSide) / std::max(source.width(), source.height()), 1.0);
    const auto side = [&](int length) { return std::max(1, int(std::lround(length * factor * scale))); };
    return QSize(side(source.width()), side(source.height()));
}

std::optional<QByteArray> AvatarImage::fromData(const QByteArray &data, double scale)
{
    if (data.isEmpty() || data.size() > kMaxInputBytes)
        return std::nullopt;

    QByteArray bytes = data; // QBuffer needs a non-const array; this is a shallow copy
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);

    // Big photos are decoded straight at the target size where the format can (JPEG can):
    // a full decode of a 48-megapixel photo would pass the reader's allocation limit.
    const QSize stored = reader.size();
    if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize upright = turned ? transposed(stored) : stored;
        const QSize target = targetSize(upright, scale);
        if (target.width() < upright.width())
            reader.setScaledSize(turned ? transposed(target) : target);
    }

    const QImage decoded = reader.read();
    if (decoded.isNull())
        return std::nullopt;

    // Drawn into an opaque picture of the target size from the origin; transparent parts
    // come out black, as JPEG has no alpha.
    const QSize target = targetSize(decoded.size(), scale);
    if (target.isEmpty())
        return std::nullopt;
    QImage canvas(target, QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (decoded.size() == target)
            painter.drawImage(QPoint(0, 0), decoded);
        else
            painter.drawImage(QRect(QPoint(0, 0), target),
                              decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return encodeJpeg(canvas);
}

std::optional<QByteArray> AvatarImage::fromFile(const QString &path, double scale)
{
    // Only regular files: opening a pipe or a device could block the worker for good.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxInputBytes)
        return std::nullopt;
    const QByteArray data = file.read(kMaxInputBytes + 1);
    if (data.size() > kMaxInputBytes)
        return std::nullopt;
    return fromData(data, scale);
}

} // namespace sorvane
