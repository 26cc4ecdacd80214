/*
 * Pulls a song id out of a raw "sorvane:" link by parsing it by hand. The scheme is checked first,
 * the query and fragment are cut off, and a "//" authority's host becomes the first path token.
 * The link is accepted only when the tokens begin with "song" followed by an integer.
 */
#include "services/DeepLink.h"

#include <QStringList>
#include <QUrl>

namespace sorvane {
namespace {

bool isSchemeChar(QChar c, bool first)
{
    if (c.isLetter() && c.unicode() < 128)
        return true;
    // After the first character, ASCII digits, "+", "-" and "." are also allowed.
    return !first && ((c.isDigit() && c.unicode() < 128) || c == u'+' || c == u'-' || c == u'.');
}

// An optional sign, then digits only, in the signed 64-bit range.
bool isInteger(const QString &token)
{
    if (token.isEmpty())
        return false;
    qsizetype start = (token.front() == u'+' || token.front() == u'-') ? 1 : 0;
    if (start == token.size())
        return false;
    for (qsizetype i = start; i < token.size(); ++i)
        if (token.at(i) < u'0' || token.at(i) > u'9')
            return false;
    // The digit check has already passed, so ok only reports whether the value fits in 64 bits.
    bool ok = false;
    // toLongLong rejects a leading "+", so parse the digits and apply the sign ourselves.
    const QString digits = token.mid(start);
    if (token.front() == u'-')
        (QStringLiteral("-") + digits).toLongLong(&ok);
    else
        digits.toLongLong(&ok);
    return ok;
}

} // namespace

std::optional<QString> deepLinkTrackId(const QString &rawUrl)
{
    const qsizetype colon = rawUrl.indexOf(u':');
    // No colon, or a colon in first place, means there is no scheme.
    if (colon <= 0)
        return std::nullopt;
    for (qsizetype i = 0; i < colon; ++i)
        if (!isSchemeChar(rawUrl.at(i), i == 0))
            return std::nullopt;
    // The comparison is case-sensitive, so "SORVANE:song/1" is refused.
    if (rawUrl.left(colon) != QLatin1String("sorvane"))
        return std::nullopt;

    QString rest = rawUrl.mid(colon + 1);
    const qsizetype end = [&] {
        const qsizetype q = rest.indexOf(u'?'), h = rest.indexOf(u'#');
        if (q < 0)
            return h;
        return h < 0 ? q : qMin(q, h);
    }();
    if (end >= 0)
        rest.truncate(end);

    QStringList tokens;
    if (rest.startsWith(QLatin1String("//"))) {
        rest.remove(0, 2);
        const qsizetype slash = rest.indexOf(u'/');
        QString authority = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash);
        // Drop user info and port; what is left is the host.
        authority = authority.mid(authority.lastIndexOf(u'@') + 1);
        const qsizetype port = authority.lastIndexOf(u':');
        // A bracketed IPv6 host keeps its colons.
        if (port >= 0 && !authority.startsWith(u'['))
            authority.truncate(port);
        const QString host = QUrl::fromPercentEncoding(authority.toUtf8());
        if (host == QLatin1String("oauth2callback"))
            return std::nullopt;
        if (!host.isEmpty())
            tokens.append(host);
    }
    for (const QString &component : rest.split(u'/', Qt::SkipEmptyParts))
        tokens.append(QUrl::fromPercentEncoding(component.toUtf8()));

    if (tokens.size() < 2 || tokens.at(0) != QLatin1String("song") || !isInteger(tokens.at(1)))
        return std::nullopt;
    return tokens.at(1);
}

} // namespace sorvane
