#include "Typography.h"

#include <QFontDatabase>
#include <QResource>

namespace sorvane {
namespace {

// Emoji in titles and names are drawn from the colour emoji face (the package recommends it)
// rather than whatever face the desktop's font setup would pick first, often a monochrome
// symbol face or none: a family later in the list is tried for every character the first
// lacks. Absent, it is skipped.
QStringList withEmoji(QStringList families)
{
    families.append(QStringLiteral("Noto Color Emoji"));
    return families;
}

} // namespace

bool Typography::addBundledFaces()
{
    // The only Debian package with Noto Serif's medium brings some 1,500 other faces, and every
    // Qt app on the machine pays for each of them when it starts; the two faces ride along in
    // the binary instead. The resources are stored uncompressed, so the font data is read in
    // place from the mapped binary, never copied.
    bool ok = true;
    for (const char *name : {":/sorvane/fonts/NotoSerif-Medium.ttf", ":/sorvane/fonts/NotoSerif-Regular.ttf"}) {
        const QResource face(QString::fromLatin1(name));
        const bool inPlace = face.isValid() && face.compressionAlgorithm() == QResource::NoCompression;
        const QByteArray data = inPlace
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(face.data()), face.size())
            : QByteArray();
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
            qWarning("Typography: could not load the bundled face %s", name);
            ok = false;
        }
    }
    return ok;
}

QFont Typography::sized(qreal pixelSize, int weight)
{
    QFont f;
    f.setFamilies(withEmoji({family()}));
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Typography::serif(qreal pixelSize, int weight)
{
    QFont f;
    // The bundled Noto Serif; DejaVu Serif only if the bundle could not be loaded.
    f.setFamilies(withEmoji({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")}));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Typography::rounded(qreal pixelSize, int weight)
{
    QFont f;
    // Quicksand ships its medium as a family of its own; semibold and up take its bold.
    QStringList families;
    if (weight >= QFont::Medium && weight < QFont::DemiBold)
        families << QStringLiteral("Quicksand Medium");
    families << QStringLiteral("Quicksand") << family();
    f.setFamilies(withEmoji(families));
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Typography::title()
{
    static const QFont f = sized(22, QFont::Medium);
    return f;
}

QFont Typography::body()
{
    static const QFont f = sized(16, QFont::Normal);
    return f;
}

QFont Typography::bodyMedium()
{
    static const QFont f = sized(16, QFont::Medium);
    return f;
}

QFont Typography::caption()
{
    static const QFont f = sized(13, QFont::Normal);
    return f;
}

QFont Typography::micro()
{
    static const QFont f = sized(11, QFont::Medium);
    return f;
}

} // namespace sorvane
