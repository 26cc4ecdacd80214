#include "MusicRules.h"

#include "platform/artwork/ArtworkLoader.h"

#include "VerifiedArtists.h"

namespace sorvane {

QString MusicRules::durationText(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("\u2013:\u2013\u2013");
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool MusicRules::isVerifiedArtist(const QString &artist)
{
    return sorvane::isVerifiedArtist(artist);
}

QList<QUrl> MusicRules::mosaicAddresses(const QList<SongFields> &songs)
{
    QList<QUrl> out;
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
