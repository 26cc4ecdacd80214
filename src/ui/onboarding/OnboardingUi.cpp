#include "OnboardingUi.h"

#include "services/Links.h"

#include <QDesktopServices>

namespace sorvane {
namespace {
OnboardingUi::Opener &opener()
{
    static OnboardingUi::Opener current;
    return current;
}
} // namespace

QFont OnboardingUi::serif(qreal pixelSize)
{
    QFont font;
    // The first installed of these wins; DejaVu Serif has no medium weight and falls back
    // to its regular face.
    font.setFamilies({QStringLiteral("Source Serif 4"), QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Medium);
    return font;
}

QFont OnboardingUi::sans(qreal pixelSize, int weight)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QUrl OnboardingUi::termsURL() { return sorvane::termsURL(); }
QUrl OnboardingUi::privacyURL() { return sorvane::privacyURL(); }

void OnboardingUi::openExternally(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void OnboardingUi::setOpener(Opener o) { opener() = std::move(o); }

QString OnboardingUi::usernameHint()
{
    return QStringLiteral("3\u201324 characters: lowercase letters, numbers, dots, underscores.");
}

} // namespace sorvane
