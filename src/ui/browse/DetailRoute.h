#pragma once

#include "model/Records.h"

#include <QObject>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// What a list pushes to open a detail screen: an album, an artist, a playlist (by id only, so
// the screen always shows the playlist as the state holds it now) or a generated mix. Equal
// when the kind and every field of the payload are equal. Never stored.
struct DetailRoute {
    Q_GADGET
    QML_VALUE_TYPE(detailRoute)
    Q_PROPERTY(sorvane::DetailRoute::Kind kind MEMBER kind CONSTANT)
    Q_PROPERTY(sorvane::AlbumItem album MEMBER album CONSTANT)
    Q_PROPERTY(sorvane::ArtistItem artist MEMBER artist CONSTANT)
    Q_PROPERTY(QString playlistId READ playlistIdText CONSTANT)
    Q_PROPERTY(sorvane::Mix mix MEMBER mix CONSTANT)
    Q_PROPERTY(bool isValid READ isValid CONSTANT)
    // "album", "artist", "playlist", "mix" or "" (QML reads no enum of a value type).
    Q_PROPERTY(QString kindName READ kindName CONSTANT)
public:
    // Capitalised for QML, in the order that hashing feeds them.
    enum Kind { None = -1, Album = 0, Artist = 1, PlaylistRoute = 2, MixRoute = 3 };
    Q_ENUM(Kind)

    Kind kind = None;
    AlbumItem album;
    ArtistItem artist;
    QUuid playlistId;
    Mix mix;

    static DetailRoute forAlbum(const AlbumItem &album);
    static DetailRoute forArtist(const ArtistItem &artist);
    static DetailRoute forPlaylist(const QUuid &id);
    static DetailRoute forMix(const Mix &mix);

    bool isValid() const { return kind != None; }
    QString kindName() const;
    QString playlistIdText() const { return playlistId.toString(QUuid::WithoutBraces).toUpper(); }

    // Only the payload of the route's kind takes part.
    bool operator==(const DetailRoute &other) const;
};

size_t qHash(const DetailRoute &route, size_t seed = 0);

// QML face: DetailRoutes.album(model.item) and so on, for the lists that push routes.
class DetailRoutes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static sorvane::DetailRoute album(const sorvane::AlbumItem &album) { return DetailRoute::forAlbum(album); }
    Q_INVOKABLE static sorvane::DetailRoute artist(const sorvane::ArtistItem &artist) { return DetailRoute::forArtist(artist); }
    // The id in its text form, as the playlist models give it; an unreadable id gives no route.
    Q_INVOKABLE static sorvane::DetailRoute playlist(const QString &id);
    Q_INVOKABLE static sorvane::DetailRoute mix(const sorvane::Mix &mix) { return DetailRoute::forMix(mix); }
};

} // namespace sorvane

Q_DECLARE_METATYPE(sorvane::DetailRoute)
