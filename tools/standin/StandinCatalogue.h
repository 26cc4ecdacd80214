#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorvane::standin {

// The offline catalogue: a few invented artists, their albums and songs, the lyrics of some
// songs, and the answers of every catalogue-like service built from them. Addresses inside
// answers (artwork) start at the base the answers are built for.
class StandinCatalogue {
public:
    struct Artist {
        qint64 id;
        QString name;
        QString genre;
        bool isGroup;
    };
    struct Album {
        qint64 id;
        qint64 artistId;
        QString title;
        QString releaseDate;   // ISO 8601, as the catalogue writes it
        QString releaseTitle;  // the title the artist-metadata service knows it by
        QString releaseType;   // "Album" or "Single"
        QColor from, to;       // artwork gradient
    };
    struct Track {
        qint64 id;
        qint64 albumId;
        int number;
        QString title;
        int milliseconds;
    };
    struct Lyrics {
        qint64 trackId;
        QString synced;        // empty: none
        QString plain;         // empty: none
        bool instrumental = false;
    };

    StandinCatalogue();

    const QList<Artist> &artists() const { return m_artists; }
    const QList<Album> &albums() const { return m_albums; }
    const QList<Track> &tracks() const { return m_tracks; }
    // Gives every song the same length (long listening runs want short songs); the catalogue's
    // answers and the videos' lengths agree, so the resolver still matches them.
    void setSongLength(int milliseconds);

    const Artist *artist(qint64 id) const;
    const Album *album(qint64 id) const;
    const Track *track(qint64 id) const;
    // Case-insensitive exact match of both names, blanks at the ends ignored.
    const Track *findTrack(const QString &title, const QString &artistName) const;

    // The video id the player plays for a song: 11 characters of [A-Za-z0-9_-].
    static QString videoId(qint64 trackId);
    // Length of each song's video, in seconds, keyed by video id.
    QJsonObject videoDurations() const;

    // Catalogue service. `query` holds the decoded query items.
    QJsonObject search(const QString &base, const QList<QPair<QString, QString>> &query) const;
    // Nothing when the id list is missing or not numeric (the service answers 400 then).
    std::optional<QJsonObject> lookup(const QString &base, const QList<QPair<QString, QString>> &query) const;

    // Chart feed of the most-played albums, at most `count` entries.
    QJsonObject chart(const QString &base, const QString &country, int count) const;
    // The albums of that feed, most played first.
    static QList<qint64> chartAlbumIds();

    // Artist-metadata service: artist search and the release groups of one artist.
    QJsonObject metadataArtistSearch(const QString &query) const;
    static QString metadataId(const Artist &artist);
    // Nothing when no artist has that id.
    std::optional<QJsonObject> metadataReleaseGroups(const QString &artistId, const QString &type) const;

    // Lyrics service. get: one record or nothing; search: every matching record.
    std::optional<QJsonObject> lyricsGet(const QString &artistName, const QString &trackName,
                                         std::optional<double> duration) const;
    QJsonArray lyricsSearch(const QString &query, const QString &artistName, const QString &trackName) const;

    // The video ids a results page lists for a search text: the song's own id first when the
    // text names a song, then a few others.
    QStringList resultsPageIds(const QString &searchText) const;

    static QString artworkUrl(const QString &base, qint64 albumId, int size);

    // A song as the app codes it in a listener's library (Song::toJson, src/model/Records.cpp),
    // made from the catalogue's own answer for it the way the app reads that answer: the track
    // id as text, the length in whole seconds, the 600-pixel artwork. Empty for an unknown id.
    QJsonObject librarySong(const QString &base, qint64 trackId) const;

private:
    QJsonObject songItem(const QString &base, const Track &t) const;
    QJsonObject albumItem(const QString &base, const Album &a) const;
    QJsonObject artistItem(const Artist &a) const;
    QJsonObject lyricsRecord(const Track &t, const Lyrics &l) const;
    QList<const Track *> tracksOf(const Album &a) const;
    QList<const Album *> albumsOf(const Artist &a) const;
    QList<const Track *> songsOf(const Artist &a) const;

    QList<Artist> m_artists;
    QList<Album> m_albums;
    QList<Track> m_tracks;
    QList<Lyrics> m_lyrics;
};

} // namespace sorvane::standin
