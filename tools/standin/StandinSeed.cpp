#include "StandinSeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace sorvane::standin {
namespace {

QString fixedId(const char *name)
{
    static const QUuid space(QStringLiteral("3f0c2a5e-7d41-4b8e-9a57-5d2f1c0e8b61"));
    return QUuid::createUuidV5(space, QString::fromLatin1(name)).toString(QUuid::WithoutBraces).toUpper();
}

// A list column as the app writes it: the array as compact JSON text, every "/" escaped.
QString listColumn(const QJsonArray &items)
{
    QByteArray text = QJsonDocument(items).toJson(QJsonDocument::Compact);
    // A "/" can only stand inside a string in JSON text, so a plain replace is exact.
    text.replace("/", "\\/");
    return QString::fromUtf8(text);
}

QJsonObject playlist(const QString &id, const QString &name, const QJsonValue &songs, bool likedSongs)
{
    return {{"id", id}, {"name", name}, {"songs", songs}, {"isLikedSongs", likedSongs}};
}

} // namespace

QString StandinSeed::likedSongsId() { return fixedId("mika/liked-songs"); }
QString StandinSeed::roadTripId() { return fixedId("mika/road-trip"); }
QString StandinSeed::foreignPlaylistId() { return fixedId("mika/shared-by-jo"); }

QDateTime StandinSeed::lastListened(const QDateTime &now)
{
    // Noon: yesterday in the listener's zone even if the app's zone is a few hours off ours.
    return QDateTime(now.toLocalTime().date().addDays(-1), QTime(12, 0, 0, 250), Qt::LocalTime);
}

QJsonObject StandinSeed::usersRow(const QDateTime &now)
{
    return {
        {"email", QString::fromLatin1(kEmail)},
        {"name", QString::fromLatin1(kName)},
        {"username", QString::fromLatin1(kUsername)},
        {"bio", QString::fromLatin1(kBio)},
        {"streak", kStreak},
        {"last_listened", double(lastListened(now).toMSecsSinceEpoch()) / 1000.0},
        {"avatar_url", QString()},
    };
}

QJsonObject StandinSeed::librariesRow(const StandinCatalogue &catalogue, const QString &base, bool foreign)
{
    QJsonArray roadTrip;
    for (qint64 id : kRoadTripSongs)
        roadTrip.append(catalogue.librarySong(base, id));
    QJsonArray playlists{
        playlist(likedSongsId(), QStringLiteral("Liked songs"), QJsonArray{catalogue.librarySong(base, kLikedSong)}, true),
        playlist(roadTripId(), QStringLiteral("Road Trip"), roadTrip, false),
    };
    if (foreign)
        playlists.append(playlist(foreignPlaylistId(), QStringLiteral("Shared by Jo"),
                                  QStringLiteral("see the other app"), false));
    return {
        {"email", QString::fromLatin1(kEmail)},
        {"recently_played", listColumn(QJsonArray{catalogue.librarySong(base, kRecentlyPlayedSong)})},
        {"playlists", listColumn(playlists)},
        {"saved_albums", listColumn(QJsonArray{})},
        {"followed_artists", listColumn(QJsonArray{})},
    };
}

} // namespace sorvane::standin
