/*
 * Supplies the version text, the release notes and the site and support addresses, all taken from
 * build-time macros, plus the QML singleton VersionInfo that reads them and opens addresses.
 * configured() turns an empty macro into nothing, and shortVersion and buildNumber put "1.0" and
 * "1" in its place. The support number is kept in display form and reduced to a dialled form for
 * the call and chat addresses. Every open action builds its address and passes it through open(),
 * which ignores invalid or empty ones.
 */
#include "AboutInfo.h"

#include "services/Links.h"

#include "bundle_config.h"

#include <QDesktopServices>
#include <QVariantMap>

#ifndef SORVANE_BUILD_NUMBER
// An empty default makes bundleBuildNumber return nothing, so the number shown falls back to "1".
#define SORVANE_BUILD_NUMBER ""
#endif
#ifndef SORVANE_SUPPORT_EMAIL
#define SORVANE_SUPPORT_EMAIL "support@sorvane.app"
#endif
#ifndef SORVANE_SUPPORT_PHONE
#define SORVANE_SUPPORT_PHONE "+1 415 555 0134"
#endif

namespace sorvane::AboutInfo {
namespace {

// Decodes a macro's text as UTF-8 and returns nothing only for an empty text. White space is not
// trimmed, so a text of one space still counts as configured.
std::optional<QString> configured(const char *value)
{
    const QString text = QString::fromUtf8(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> bundleShortVersion() { return configured(SORVANE_VERSION); }

std::optional<QString> bundleBuildNumber() { return configured(SORVANE_BUILD_NUMBER); }

QString shortVersion(const std::optional<QString> &configuredValue)
{
    return configuredValue.value_or(QStringLiteral("1.0"));
}

QString buildNumber(const std::optional<QString> &configuredValue) { return configuredValue.value_or(QStringLiteral("1")); }

// Both parts fall back on their own. Short "2.0.0" with no build gives "2.0.0 (1)", and neither
// value configured gives "1.0 (1)".
QString versionString(const std::optional<QString> &shortValue, const std::optional<QString> &build)
{
    return shortVersion(shortValue) + QStringLiteral(" (") + buildNumber(build) + u')';
}

const QList<Release> &releaseNotes()
{
    // A function-local static, built once on the first call, so the returned reference stays valid
    // for the rest of the program.
    static const QList<Release> notes = {
        {QStringLiteral("2.0.0-beta"),
         {QStringLiteral("Sleep timer for bedtime listening"),
          QStringLiteral("Song context menus with add to queue and playlist options"),
          QStringLiteral("Playlist mosaic artwork covers"),
          QStringLiteral("Now-playing equalizer indicator in track lists"),
          QStringLiteral("Haptic feedback throughout the app"),
          QStringLiteral("Listening streak tracker on your profile"),
          QStringLiteral("Theme picker: Dark, OLED, and Light modes"),
          QStringLiteral("Draggable progress scrubber on mini player")}},
        {QStringLiteral("1.1.0"),
         {QStringLiteral("Real accounts with an on-device database"),
          QStringLiteral("Sign in with Apple and Google"),
          QStringLiteral("Synced, tappable lyrics"),
          QStringLiteral("Sharing for songs, albums, playlists and mixes"),
          QStringLiteral("Personal curation built from your listening")}},
        {QStringLiteral("1.0.0"),
         {QStringLiteral("First release: browse, search, playback, queue, library, radio and profiles")}},
    };
    return notes;
}

QString domainName()
{
    QString address = QString::fromUtf8(SORVANE_WEB_ADDRESS);
    const qsizetype scheme = address.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        address.remove(0, scheme + 3);
    return address;
}

QUrl webAddress() { return siteURL(QString()); }

QString supportEmail() { return QString::fromUtf8(SORVANE_SUPPORT_EMAIL); }

QString supportPhoneDisplay() { return QString::fromUtf8(SORVANE_SUPPORT_PHONE); }

// Keeps digits, and keeps a '+' only while nothing has been appended yet, so only a leading plus
// survives. "+1 (22) 3" gives "+1223", while "0 +1" gives "01".
QString supportPhoneDialled()
{
    QString out;
    for (const QChar c : supportPhoneDisplay())
        if (c.isDigit() || (c == u'+' && out.isEmpty()))
            out.append(c);
    return out;
}

QUrl supportMailURL() { return QUrl(QStringLiteral("mailto:") + supportEmail()); }

QUrl supportCallURL() { return QUrl(QStringLiteral("tel:") + supportPhoneDialled()); }

// The dialled form has at most one plus, at the start, so removing it leaves digits only.
QUrl supportWhatsAppURL()
{
    QString digits = supportPhoneDialled();
    digits.remove(u'+');
    return QUrl(QStringLiteral("https://wa.me/") + digits);
}

// Invalid or empty addresses are dropped silently. The result of openUrl is not checked, so a
// failure to open is not reported.
void open(const QUrl &address)
{
    if (address.isValid() && !address.isEmpty())
        QDesktopServices::openUrl(address);
}

} // namespace sorvane::AboutInfo

namespace sorvane {

// Turns each release into a map with "version" and "items" keys that QML can read, keeping the
// stored newest-first order.
QVariantList VersionInfo::releases() const
{
    QVariantList out;
    for (const AboutInfo::Release &release : AboutInfo::releaseNotes())
        out.append(QVariantMap{{QStringLiteral("version"), release.version}, {QStringLiteral("items"), release.items}});
    return out;
}

// The addresses for the terms and privacy pages come from termsURL() and privacyURL(). Like the
// others, they reach the desktop only if open() accepts them.
void VersionInfo::openWebsite() const { AboutInfo::open(AboutInfo::webAddress()); }
void VersionInfo::openTerms() const { AboutInfo::open(termsURL()); }
void VersionInfo::openPrivacy() const { AboutInfo::open(privacyURL()); }
void VersionInfo::openSupportEmail() const { AboutInfo::open(AboutInfo::supportMailURL()); }
void VersionInfo::callSupport() const { AboutInfo::open(AboutInfo::supportCallURL()); }
void VersionInfo::openWhatsApp() const { AboutInfo::open(AboutInfo::supportWhatsAppURL()); }

} // namespace sorvane
