/*
 * Builds, compares and hashes the routes that open detail screens. Each factory sets the kind and
 * only that kind's payload, and both operator== and qHash look at the kind and then at that one
 * payload, so routes that compare equal also hash alike. The text helper turns a playlist id
 * string into a route, or into an invalid one when the id cannot be read.
 */
#include "DetailRoute.h"

#include <QHashFunctions>

namespace sorvane {

DetailRoute DetailRoute::forAlbum(const AlbumItem &album)
{
    DetailRoute route;
    route.kind = Album;
    route.album = album;
    return route;
}

DetailRoute DetailRoute::forArtist(const ArtistItem &artist)
{
    DetailRoute route;
    route.kind = Artist;
    route.artist = artist;
    return route;
}

DetailRoute DetailRoute::forPlaylist(const QUuid &id)
{
    DetailRoute route;
    route.kind = PlaylistRoute;
    route.playlistId = id;
    return route;
}

DetailRoute DetailRoute::forMix(const Mix &mix)
{
    DetailRoute route;
    route.kind = MixRoute;
    route.mix = mix;
    return route;
}

QString DetailRoute::kindName() const
{
    switch (kind) {
    case Album: return QStringLiteral("album");
    case Artist: return QStringLiteral("artist");
    case PlaylistRoute: return QStringLiteral("playlist");
    case MixRoute: return QStringLiteral("mix");
    case None: break;
    }
    // None falls through to an empty name.
    return {};
}

bool DetailRoute::operator==(const DetailRoute &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Album: return album == other.album;
    case Artist: return artist == other.artist;
    case PlaylistRoute: return playlistId == other.playlistId;
    case MixRoute: return mix == other.mix;
    // Two None routes are equal without any payload being compared.
    case None: return true;
    }
    return false;
}

size_t qHash(const DetailRoute &route, size_t seed)
{
    switch (route.kind) {
    case DetailRoute::Album: return qHashMulti(seed, int(route.kind), route.album);
    case DetailRoute::Artist: return qHashMulti(seed, int(route.kind), route.artist);
    case DetailRoute::PlaylistRoute: return qHashMulti(seed, int(route.kind), route.playlistId);
    case DetailRoute::MixRoute: return qHashMulti(seed, int(route.kind), route.mix);
    case DetailRoute::None: break;
    }
    // None hashes on the kind alone, which agrees with operator== treating every None route as
    // equal.
    return qHashMulti(seed, int(route.kind));
}

DetailRoute DetailRoutes::playlist(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    // A string that does not read as a UUID gives a null QUuid and so a default route, whose kind
    // is None and whose isValid() is false.
    return uuid.isNull() ? DetailRoute() : DetailRoute::forPlaylist(uuid);
}

} // namespace sorvane
