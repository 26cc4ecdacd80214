#include "OnboardingRules.h"

#include "state/AppState.h"

#include <QTextBoundaryFinder>

namespace sorvane::onboarding {
namespace {

// A space separator (Zs) or a tab: what the forms trim. Line breaks are not among them.
bool isTrimmedSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The first code point of a user-perceived character.
char32_t firstCodePoint(QStringView cluster)
{
    if (cluster.isEmpty())
        return 0;
    const QChar first = cluster.at(0);
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, cluster.at(1));
    return first.unicode();
}

bool isLetterOrNumber(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

bool looksLikeEmail(const QString &text)
{
    return text.contains(u'@') && text.contains(u'.');
}

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool loginCanSubmit(const QString &email, const QString &password)
{
    return looksLikeEmail(email) && !password.isEmpty();
}

bool passwordsMismatch(const QString &password, const QString &confirm)
{
    return !confirm.isEmpty() && confirm != password;
}

bool signUpCanSubmit(const QString &name, const QString &email, const QString &password, const QString &confirm,
                     bool agreedToTerms)
{
    return !trimSpaces(name).isEmpty() && looksLikeEmail(email)
           && AppState::characterCount(password) >= AppState::kPasswordMin && password == confirm && agreedToTerms;
}

bool profileCanContinue(const QString &username)
{
    return !trimSpaces(username).isEmpty();
}

QString profileInitial(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("\u2022");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end < 0 ? name.size() : end).toUpper();
}

QString suggestUsername(const QString &name)
{
    QString lowered = name.toLower();
    lowered.remove(u' ');
    QString out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lowered);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(lowered).mid(start, next - start);
        if (isLetterOrNumber(firstCodePoint(cluster)))
            out += cluster;
        start = next;
    }
    return out;
}

QString resetConfirmation(const QString &address)
{
    return QStringLiteral("Reset link sent to ") + address + QStringLiteral(". Check your inbox.");
}

QString resetHint() { return QStringLiteral("Enter your email above, then tap Forgot password."); }

QString verifyExplanation(const QString &address)
{
    return QStringLiteral("We sent a confirmation link to ") + (address.isEmpty() ? QStringLiteral("your email") : address)
           + QStringLiteral(". Tap it, then come back to continue.");
}

QString notVerifiedMessage() { return QStringLiteral("Not verified yet \u2014 check your inbox and try again."); }

QString appleFailureMessage()
{
    return QStringLiteral(
        "Apple sign-in failed. On a real device this needs the Sign In with Apple capability enabled for your team.");
}

const QStringList &onboardingGenres()
{
    static const QStringList genres{
        QStringLiteral("Indie"),    QStringLiteral("Hip-hop"), QStringLiteral("Jazz"),    QStringLiteral("Electronic"),
        QStringLiteral("Classical"), QStringLiteral("R&B"),    QStringLiteral("Folk"),    QStringLiteral("Techno"),
        QStringLiteral("Pop"),      QStringLiteral("Ambient"), QStringLiteral("Metal"),   QStringLiteral("Soul"),
        QStringLiteral("Latin"),    QStringLiteral("Country"),
    };
    return genres;
}

const QList<Feature> &valuePropFeatures()
{
    static const QList<Feature> features{
        {QStringLiteral("moon.zzz.fill"), QStringLiteral("Sleep Timer"),
         QStringLiteral("Set bed-time limits and fall asleep to your favorite music.")},
        {QStringLiteral("paintpalette.fill"), QStringLiteral("OLED & Light Themes"),
         QStringLiteral("Customize your look with OLED true black and Light modes.")},
        {QStringLiteral("cloud.fill"), QStringLiteral("Cloud Synced Database"),
         QStringLiteral("Sync profiles and music library safely with Supabase.")},
        {QStringLiteral("lock.fill"), QStringLiteral("Native Background Play"),
         QStringLiteral("Lockscreen audio controls with high-quality album artwork.")},
        {QStringLiteral("waveform"), QStringLiteral("Mini-Player Scrubber"),
         QStringLiteral("Slide to seek quickly from the floating mini player.")},
    };
    return features;
}

QString genreButtonTitle(int selectedCount)
{
    return selectedCount > 0 ? QStringLiteral("Continue") : QStringLiteral("Skip this step");
}

} // namespace sorvane::onboarding
