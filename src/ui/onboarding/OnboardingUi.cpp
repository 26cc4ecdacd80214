/*
 * Gives QML the onboarding fonts, legal links and username hint through static helpers, and routes
 * link opening through a replaceable opener that falls back to QDesktopServices while empty.
 */
#include "OnboardingUi.h"

#include "Typography.h"
#include "services/Links.h"

#include <QDesktopServices>

namespace sorvane {
namespace {
OnboardingUi::Opener &opener()
{
    // One function-local static shared by every call of openExternally and setOpener.
    static OnboardingUi::Opener current;
    return current;
}
} // namespace

QFont OnboardingUi::serif(qreal pixelSize) { return Typography::serif(pixelSize, QFont::Medium); }

QFont OnboardingUi::sans(qreal pixelSize, int weight)
{
    QFont font(QStringLiteral("Inter"));
    // Rounded to whole pixels and held at 1 or more, since QFont does not take a pixel size of
    // zero or below.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QUrl OnboardingUi::termsURL() { return sorvane::termsURL(); }
QUrl OnboardingUi::privacyURL() { return sorvane::privacyURL(); }

void OnboardingUi::openExternally(const QUrl &url)
{
    // Invalid addresses are dropped before either path, so a test opener never sees them.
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
