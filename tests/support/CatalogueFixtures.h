/*
 * Builds catalogue and chart service answers as JSON bytes for tests and benchmarks. Item builders
 * fill every key the service sends, varying only the ids and names passed in. catalogueAnswer
 * wraps items into the service's top-level object, and chartAnswer wraps chart entries inside a
 * "feed" object. catalogueSongSearchAnswer strings these together into a full search answer of any
 * size, so a test controls only the result count.
 */
#pragma once

// Answers of the catalogue and chart services as they arrive, including the keys the app
// does not read. Header-only so benchmarks can use them too.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace sorvane::test {

// A song result whose ids, names and prices are fixed except for trackId, title and artist, so
// tests can tell items apart by id or title alone.
inline QJsonObject catalogueTrackItem(qint64 trackId, const QString &title, const QString &artist = "Night Owls")
{
    // The track id is put into the artwork path, so each track's artwork address is distinct;
    // 1440857790 gives ".../1440857790/source/100x100bb.jpg".
    const QString art = QStringLiteral("https://is1-ssl.mzstatic.example/image/thumb/Music126/v4/3e/5c/aa/%1/source/100x100bb.jpg").arg(trackId);
    // The 30 and 60 pixel addresses come from the 100 pixel one by replacing its size marker, so
    // all three differ only in size.
    return QJsonObject{
        {"wrapperType", "track"},
        {"kind", "song"},
        {"artistId", 909253},
        {"collectionId", 1440857781},
        {"trackId", trackId},
        {"artistName", artist},
        {"collectionName", "Harbour Lights"},
        {"trackName", title},
        {"collectionCensoredName", "Harbour Lights"},
        {"trackCensoredName", title},
        {"artistViewUrl", "https://music.example/us/artist/night-owls/909253?uo=4"},
        {"collectionViewUrl", "https://music.example/us/album/harbour-lights/1440857781?i=1440857790&uo=4"},
        {"trackViewUrl", "https://music.example/us/album/harbour-lights/1440857781?i=1440857790&uo=4"},
        {"previewUrl", "https://audio-ssl.itunes.example/itunes-assets/AudioPreview115/v4/aa/bb/cc/mzaf_123.plus.aac.p.m4a"},
        {"artworkUrl30", QString(art).replace("100x100bb", "30x30bb")},
        {"artworkUrl60", QString(art).replace("100x100bb", "60x60bb")},
        {"artworkUrl100", art},
        {"collectionPrice", 9.99},
        {"trackPrice", 1.29},
        {"releaseDate", "2019-05-03T07:00:00Z"},
        {"collectionExplicitness", "notExplicit"},
        {"trackExplicitness", "notExplicit"},
        {"discCount", 1},
        {"discNumber", 1},
        {"trackCount", 12},
        {"trackNumber", 3},
        {"trackTimeMillis", 215999},
        {"country", "USA"},
        {"currency", "USD"},
        {"primaryGenreName", "Alternative"},
        {"isStreamable", true},
    };
}

// An album result with fixed artwork, track count and genre; only the collection id, title and
// artist vary.
inline QJsonObject catalogueAlbumItem(qint64 collectionId, const QString &title, const QString &artist = "Night Owls")
{
    return QJsonObject{
        {"wrapperType", "collection"},
        {"collectionType", "Album"},
        {"artistId", 909253},
        {"collectionId", collectionId},
        {"artistName", artist},
        {"collectionName", title},
        {"artworkUrl100", "https://is1-ssl.mzstatic.example/image/thumb/a/100x100bb.jpg"},
        {"trackCount", 10},
        {"releaseDate", "2016-09-23T07:00:00Z"},
        {"primaryGenreName", "Rock"},
    };
}

// An artist result; only the id and name vary, and the link address is the same for every artist.
inline QJsonObject catalogueArtistItem(qint64 artistId, const QString &name)
{
    return QJsonObject{
        {"wrapperType", "artist"},
        {"artistType", "Artist"},
        {"artistName", name},
        {"artistLinkUrl", "https://music.example/us/artist/x/1?uo=4"},
        {"artistId", artistId},
        {"primaryGenreName", "Rock"},
    };
}

// "resultCount" is always the number of results passed, as in the service's own answers; an empty
// array gives a count of 0.
inline QByteArray catalogueAnswer(const QJsonArray &results)
{
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson(QJsonDocument::Compact);
}

// A song search answer of n full results, as the service sends it.
inline QByteArray catalogueSongSearchAnswer(int n)
{
    // The ids count up from 1440857790: n = 3 gives ids 1440857790, 1440857791 and 1440857792,
    // titled "Track number 0 (Remastered)" to "Track number 2 (Remastered)".
    QJsonArray results;
    for (int i = 0; i < n; ++i)
        results.append(catalogueTrackItem(1440857790 + i, QStringLiteral("Track number %1 (Remastered)").arg(i)));
    return catalogueAnswer(results);
}

// A chart entry whose id and name vary while date, artist id and addresses stay fixed; the artist
// id is a string here, as chart feeds send it.
inline QJsonObject chartEntry(const QString &id, const QString &name, const QString &artist = "Night Owls")
{
    return QJsonObject{
        {"artistName", artist},
        {"id", id},
        {"name", name},
        {"releaseDate", "2024-03-01"},
        {"kind", "albums"},
        {"artistId", "909253"},
        {"artistUrl", "https://music.example/us/artist/x/909253"},
        {"contentAdvisoryRating", "Explict"},
        {"artworkUrl100", "https://is1-ssl.mzstatic.example/image/thumb/c/100x100bb.jpg"},
        {"genres", QJsonArray{}},
        {"url", "https://music.example/us/album/x/1"},
    };
}

// The entries go under "feed"/"results" beside a fixed title, id and country.
inline QByteArray chartAnswer(const QJsonArray &results)
{
    const QJsonObject feed{{"title", "Top Albums"}, {"id", "https://rss.example/feed"}, {"country", "us"}, {"results", results}};
    return QJsonDocument(QJsonObject{{"feed", feed}}).toJson(QJsonDocument::Compact);
}

} // namespace sorvane::test
