/*
 * Holds the pure checks and fixed texts of the sign-in and onboarding screens as free functions
 * with no shared state beside two function-local static lists built on first call. The submit
 * checks are built from the smaller ones: loginCanSubmit and signUpCanSubmit call looksLikeEmail,
 * and signUpCanSubmit and profileCanContinue trim with trimSpaces, so a change to either moves
 * every form. suggestUsername folds a name into lower-case a-z and 0-9 and bounds it by the
 * header's length limits.
 */
#include "OnboardingRules.h"

#include "state/AppState.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace sorvane::onboarding {
namespace {

// A space separator (Zs) or a tab: what the forms trim. Line breaks are not among them.
bool isTrimmedSpace(QChar c)
{
    // Category Zs covers the ordinary space and the no-break space; the tab is a control
    // character, hence its separate test.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

bool looksLikeEmail(const QString &text)
{
    // Only presence is tested, in any order or position, so "a.b@" and even "@." pass.
    return text.contains(u'@') && text.contains(u'.');
}

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The two indices close in from each end and never cross, so an all-space string leaves begin
    // == end and an empty result; "\t Ann \n" gives "Ann \n", because the line break stops the
    // back scan at once.
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool loginCanSubmit(const QString &email, const QString &password)
{
    // The address is not trimmed here, and the password only has to be non-empty, so a single
    // space submits.
    return looksLikeEmail(email) && !password.isEmpty();
}

bool passwordsMismatch(const QString &password, const QString &confirm)
{
    // Typing "pa" against "pass" already counts as a mismatch; only the untouched field stays
    // quiet.
    return !confirm.isEmpty() && confirm != password;
}

bool signUpCanSubmit(const QString &name, const QString &email, const QString &password, const QString &confirm,
                     bool agreedToTerms)
{
    // The password length is counted by AppState::characterCount against AppState::kPasswordMin
    // rather than by QString::size; only the name is trimmed, and password and confirm must match
    // exactly, spaces included.
    return !trimSpaces(name).isEmpty() && looksLikeEmail(email)
           && AppState::characterCount(password) >= AppState::kPasswordMin && password == confirm && agreedToTerms;
}

bool profileCanContinue(const QString &username)
{
    // A username of tabs only cannot continue, but one holding a single line break can, since
    // trimSpaces keeps line breaks.
    return !trimSpaces(username).isEmpty();
}

QString profileInitial(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("\u2022");
    // toNextBoundary from the start gives the end of the first grapheme cluster, so a base letter
    // with a combining accent stays whole; a negative result means no boundary and the whole name
    // is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end < 0 ? name.size() : end).toUpper();
}

QString suggestUsername(const QString &name)
{
    // Only what the username check takes: accents come off their letters (é gives e), a few
    // letters without a decomposition are spelt out, digits of any script become 0-9, and
    // everything else (other scripts, punctuation, emoji, white space) is dropped.
    static const QHash<char32_t, QLatin1StringView> spelt = {
        {U'ß', QLatin1StringView("ss")}, {U'æ', QLatin1StringView("ae")}, {U'œ', QLatin1StringView("oe")},
        {U'ø', QLatin1StringView("o")},  {U'ł', QLatin1StringView("l")},  {U'đ', QLatin1StringView("d")},
        {U'ð', QLatin1StringView("d")},  {U'þ', QLatin1StringView("th")}, {U'ı', QLatin1StringView("i")},
    };
    // NFKD splits accented letters into a base letter plus combining marks and maps compatibility
    // forms to plain ones; lowering afterwards lets the a-z test take the base letters and the
    // table use lower-case keys.
    const QString folded = name.normalized(QString::NormalizationForm_KD).toLower();
    QString out;
    // Iterating code points keeps characters beyond the BMP whole. For "José Ø": folded is
    // j,o,s,e, a combining acute, a space and ø; the mark and space are dropped and ø is spelt
    // "o", giving "joseo".
    for (const char32_t c : folded.toUcs4()) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
            out += QChar(c);
        else if (const int digit = QChar::digitValue(c); digit >= 0)
            out += QChar(u'0' + digit);
        else if (const auto it = spelt.constFind(c); it != spelt.constEnd())
            out += *it;
    }
    // Truncation precedes the minimum test, and by now every character is one ASCII unit; "Al"
    // folds to "al", size 2, so the suggestion is empty rather than short.
    out.truncate(kUsernameMaxLength);
    return out.size() < kUsernameMinLength ? QString() : out;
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
    // Function-local static: built once on first call and returned by reference, so every caller
    // sees the same list in the same order.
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
    // A count of zero or below gives the skip text.
    return selectedCount > 0 ? QStringLiteral("Continue") : QStringLiteral("Skip this step");
}

} // namespace sorvane::onboarding
