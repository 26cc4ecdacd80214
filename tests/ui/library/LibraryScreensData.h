/*
 * Builds a furnished library for screen tests, with cover art served from a fake server. coverPng
 * draws a numbered gradient PNG, and serveCovers routes cover requests to it while answering
 * searches with no results. coveredSong gives each song an artwork URL on that server, and
 * fillLibrary writes playlists, albums, artists, downloads, recent plays and a streak into an
 * AppState. Pass fillLibrary the server's base URL so that every cover it names can load.
 */
#pragma once

// A listener's library worth looking at: covers served by a fake server, playlists of every
// shape, albums, artists, downloads, recent plays and a streak.
#include "LibraryFixture.h"

#include "CatalogueFixtures.h"
#include "FakeHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace sorvane::test {

inline QByteArray coverPng(int n)
{
    static const QList<QPair<QColor, QColor>> colours = {
        {QColor("#2b5876"), QColor("#4e4376")}, {QColor("#ff512f"), QColor("#dd2476")},
        {QColor("#11998e"), QColor("#38ef7d")}, {QColor("#f7971e"), QColor("#ffd200")},
        {QColor("#8e2de2"), QColor("#4a00e0")}, {QColor("#355c7d"), QColor("#c06c84")},
    };
    // With six pairs, n picks index n % 6; for example n = 10 picks index 4.
    const auto pair = colours.value(n % colours.size());
    QImage image(300, 300, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, pair.first);
    g.setColorAt(1, pair.second);
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 160), 6));
    // The ring's radius is 40 + 10 * (n % 5), which runs from 40 to 80; n = 12 gives 60.
    p.drawEllipse(QPointF(150, 150), 40 + 10 * (n % 5), 40 + 10 * (n % 5));
    // Ends painting before the image is encoded into the buffer.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves /cover/<n>.png and answers catalogue searches with nothing.
inline void serveCovers(FakeHttpServer &server)
{
    server.routePrefix("GET", "/cover/", [](const RecordedRequest &request) {
        // "/cover/12.png" becomes "12.png", then "12", then 12; a name that is not a number gives
        // 0.
        const int n = request.path.section('/', -1).section('.', 0, 0).toInt();
        return FakeResponse{200, coverPng(n), {{"Content-Type", "image/png"}}};
    });
    server.route("GET", "/search", FakeHttpServer::json(catalogueAnswer({})));
}

inline Song coveredSong(const QString &base, int n, const QString &title, const QString &artist, qint64 duration)
{
    // The id "song-<n>" and the cover number come from the same n.
    Song s = librarySong("song-" + QString::number(n), duration, title);
    s.artist = artist;
    s.artworkURL = QUrl(base + "/cover/" + QString::number(n) + ".png");
    return s;
}

inline void fillLibrary(AppState &s, const QString &base)
{
    const QList<Song> songs = {
        coveredSong(base, 1, "Harbour Lights", "Night Owls", 215),
        coveredSong(base, 2, "Paper Moons", "Mara Velden", 187),
        coveredSong(base, 3, "Slow Static", "The Lanterns", 243),
        coveredSong(base, 4, "Golden Hour Drive", "Kofi & the Tides", 201),
        coveredSong(base, 5, "Low Tide", "Ines Duarte", 312),
        coveredSong(base, 6, "Northbound", "Night Owls", 198),
        coveredSong(base, 7, "Glass Garden", "Mara Velden", 264),
        coveredSong(base, 8, "Afterglow", "Sun Circuit", 229),
    };
    QList<Playlist> playlists = s.playlists();
    // Relies on the state already holding a first playlist, which gets songs 1 to 5.
    playlists[0].songs = songs.mid(0, 5);
    // mid(2, 4) takes songs 3 to 6.
    playlists.append(libraryPlaylist("Road trip", songs.mid(2, 4)));
    playlists.append(libraryPlaylist("Rainy days", {songs[6]}));
    playlists.append(libraryPlaylist("Empty for now"));
    s.setPlaylists(playlists);

    QList<AlbumItem> albums;
    const QStringList albumTitles = {"Harbour Lights", "Paper Moons (Deluxe)", "Static Bloom", "Tidal"};
    const QStringList albumArtists = {"Night Owls", "Mara Velden", "The Lanterns", "Kofi & the Tides"};
    for (int i = 0; i < albumTitles.size(); ++i) {
        AlbumItem a = libraryAlbum(100 + i, albumTitles[i], albumArtists[i]);
        // Album covers use numbers 10 to 13, so they differ from the songs' covers 1 to 8.
        a.artworkURL = QUrl(base + "/cover/" + QString::number(10 + i) + ".png");
        albums.append(a);
    }
    s.setSavedAlbums(albums);
    s.setFollowedArtists({libraryArtist(11, "Night Owls"), libraryArtist(12, "Mara Velden"),
                          libraryArtist(13, "The Lanterns"), libraryArtist(14, "Kofi & the Tides"),
                          libraryArtist(15, "Ines Duarte")});
    // Downloads are songs 1, 4, 6 and 8, in that stored order.
    s.setDownloadedSongs({songs[0], songs[3], songs[5], songs[7]});
    s.setRecentlyPlayed(songs);
    s.setListeningStreak(5);
}

} // namespace sorvane::test
