/*
 * Builds the app's web links from a base address: the trimmed bundle value of "SERVER_URL", or
 * else the endpoint's server. The base is joined with "/#/" and a share path, or with a fixed page
 * suffix, then parsed strictly as an absolute URL. The path helpers make the song, album, playlist
 * and mix segments that callers pass to shareURL.
 */
#include "services/Links.h"

#include "platform/endpoints/Endpoints.h"

namespace sorvane {
namespace {

// Separator_Space covers the plain space and no-break spaces; line breaks fall in other
// categories, so they survive trimming.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Absolute addresses only; anything else counts as "does not parse".
std::optional<QUrl> parseAbsolute(const QString &text)
{
    // StrictMode reports malformed text as invalid instead of correcting it, so a bad base or path
    // yields nullopt here.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QString> infoPlistString(const QString &key)
{
    const auto &bundle = Endpoints::current().bundle;
    const auto it = bundle.constFind(key);
    if (it == bundle.constEnd())
        return std::nullopt;
    const QString &value = *it;
    qsizetype begin = 0, end = value.size();
    while (begin < end && isBlank(value.at(begin)))
        ++begin;
    while (end > begin && isBlank(value.at(end - 1)))
        --end;
    if (begin == end)
        return std::nullopt;
    return value.mid(begin, end - begin);
}

QString linkBase()
{
    return infoPlistString(QStringLiteral("SERVER_URL")).value_or(Endpoints::current().server);
}

QUrl shareURL(const QString &path)
{
    const QString base = linkBase();
    if (auto url = parseAbsolute(base + QStringLiteral("/#/") + path))
        return *url;
    return parseAbsolute(base).value_or(QUrl());
}

QUrl siteURL(const QString &suffix) { return parseAbsolute(linkBase() + suffix).value_or(QUrl()); }

QUrl termsURL() { return siteURL(QStringLiteral("/#/terms")); }

QUrl privacyURL() { return siteURL(QStringLiteral("/#/privacy")); }

QString songSharePath(const QString &songId) { return QStringLiteral("song/") + songId; }

// Decimal text, so album 17 gives "album/17".
QString albumSharePath(qint64 albumId) { return QStringLiteral("album/") + QString::number(albumId); }

QString playlistSharePath(const QUuid &playlistId)
{
    // Braces are dropped and the text lowercased, so one playlist always gives the same path text.
    return QStringLiteral("playlist/") + playlistId.toString(QUuid::WithoutBraces).toLower();
}

QString mixSharePath(const QString &mixTitle)
{
    // Plain blanks become "-"; the rest is percent-encoded so that "/", "#", "%" or "?" in a
    // title stay inside this one path segment.
    const QString segment = mixTitle.toLower().replace(u' ', u'-');
    return QStringLiteral("mix/") + QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace sorvane
