#include "Typography.h"

namespace sorvane {

QFont Typography::sized(qreal pixelSize, int weight)
{
    QFont f(family());
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Typography::serif(qreal pixelSize, int weight)
{
    QFont f;
    // The first installed wins; DejaVu Serif has no medium and falls back to its regular.
    f.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")});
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
    f.setFamilies(families);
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
