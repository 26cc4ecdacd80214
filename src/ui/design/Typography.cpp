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
