/*
 * Holds the music views' text and image rules as static functions that QML and C++ both call.
 * Several of them only pass through to the verified-artist check, the initials helper and the
 * artwork loader.
 */
#include "MusicRules.h"

#include "model/Records.h"
#include "platform/artwork/ArtworkLoader.h"

#include "VerifiedArtists.h"

namespace sorvane {

QString MusicRules::durationText(qint64 seconds)
{
    // Zero and negative lengths show the dash placeholder instead of 0:00.
    if (seconds < 1)
        return QStringLiteral("\u2013:\u2013\u2013");
    // For example, 125 s gives 2:05, from 125/60 = 2 and 125%60 = 5 padded to two digits.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool MusicRules::isVerifiedArtist(const QString &artist)
{
    return sorvane::isVerifiedArtist(artist);
}

QString MusicRules::spokenSong(const QString &title, const QString &artist, bool isCurrent, bool isPlaying)
{
    QStringList parts;
    // Blank or whitespace-only parts are dropped, so a missing artist leaves no stray comma.
    for (const QString &part : {title.trimmed(), artist.trimmed()})
        if (!part.isEmpty())
            parts << part;
    if (isCurrent)
        parts << (isPlaying ? QStringLiteral("now playing") : QStringLiteral("paused"));
    return parts.join(QStringLiteral(", "));
}

QString MusicRules::initials(const QString &name)
{
    return sorvane::initials(name);
}

QList<QUrl> MusicRules::mosaicAddresses(const QList<SongFields> &songs)
{
    QList<QUrl> out;
    // Songs after the fourth are never looked at, so fewer than four covers come back when some
    // songs have no artwork.
    for (qsizetype i = 0; i < songs.size() && i < 4; ++i) {
        if (songs[i].artworkURL)
            out.append(*songs[i].artworkURL);
    }
    return out;
}

QList<QUrl> MusicRules::mosaicAddresses(const QVariant &songs)
{
    return mosaicAddresses(SongFields::listFrom(songs));
}

bool MusicRules::isLoadableImageUrl(const QUrl &url)
{
    return artwork::isLoadableAddress(url);
}

} // namespace sorvane
