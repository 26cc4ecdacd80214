/*
 * Fake catalogue, chart and artwork services that each test builds fresh. The constructor clears
 * settings, gives the notification store and the account database file names made unique with a
 * UUID, points the app's endpoints at the fake server, and then installs the routes. The route
 * handlers read the public fields each time a request arrives, so a test can change counts,
 * delays, held or failing terms, outages or artwork after construction. searches() then picks out
 * the recorded /search requests of one kind. The destructor drops the AppState before it clears
 * the current notification center.
 */
#pragma once

// A fake catalogue, chart feed and artwork server for the browse screens, with an AppState and
// a player on a fake page. Answers are made from the request, so a test can tell which query
// an answer belongs to: a song search for "rock" gives "rock 1" ... "rock n" by "rock band".

#include "FakeHttpServer.h"
#include "PlayerTestPage.h"
#include "TestSupport.h"

#include "platform/notifications/NotificationCenter.h"
#include "state/AppState.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QUuid>

#include <memory>

namespace sorvane::test {

class BrowseFixture {
public:
    BrowseFixture()
    {
        freshSettings();
        // Fixtures that share the same temp root cannot collide, because each one gets its own
        // notification file and database folder.
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(tempRoot() + "/n-" + unique + ".json"));
        state = std::make_unique<AppState>(tempRoot() + "/db-" + unique + "/accounts.sqlite");
        pointEndpointsAt(server.baseUrl());
        install();
    }

    ~BrowseFixture()
    {
        // The AppState is destroyed while the notification center that was set up with it is still
        // current; only then is that center cleared.
        state.reset();
        NotificationCenter::setCurrent(nullptr);
    }

    // How many results each kind of answer holds (a term not listed gets `songCount`...).
    int songCount = 20;
    // /search caps these counts at the request's limit, but /lookup returns albumTrackCount tracks
    // and albumCount albums in full.
    int artistCount = 6;
    int albumCount = 6;
    int chartCount = 8;
    int albumTrackCount = 9;
    // Delay of the answers for one search term, in ms.
    QHash<QString, int> delayForTerm;
    // Terms whose answers wait for server.releaseHeld(), for a test to look at the waiting screen.
    QStringList heldTerms;
    // Terms whose searches fail (dropped connection).
    QStringList failingTerms;
    // The catalogue and the chart answer 503 with a plain-text page, as a service that is down.
    bool catalogueDown = false;
    // Whether /art/ answers carry pictures (screenshots) or 404 (logic tests).
    bool servesArtwork = false;

    // The key sits in the second path section, which the /art/ route reads back; for example,
    // artUrl("a7") asks for "/art/a7/100x100bb.jpg" and is served with key "a7".
    QString artUrl(const QString &key) const { return server.baseUrl() + "/art/" + key + "/100x100bb.jpg"; }

    // The artist id cycles through 500 to 506 by track id (id 12 gives 505), and the artwork is
    // keyed by the track id.
    QJsonObject track(qint64 id, const QString &title, const QString &artist, qint64 albumId, int seconds) const
    {
        return QJsonObject{{"wrapperType", "track"},      {"kind", "song"},
                           {"trackId", id},               {"trackName", title},
                           {"artistName", artist},        {"artistId", 500 + (id % 7)},
                           {"collectionId", albumId},     {"collectionName", "Album " + QString::number(albumId)},
                           {"artworkUrl100", artUrl(QString::number(id))},
                           {"trackTimeMillis", seconds * 1000}, {"primaryGenreName", "Indie"}};
    }

    // The release year is 2000 plus id mod 25, so album 30 is dated 2005-05-01; its artwork key is
    // "a" followed by the id.
    QJsonObject album(qint64 id, const QString &title, const QString &artist) const
    {
        return QJsonObject{{"wrapperType", "collection"}, {"collectionType", "Album"},
                           {"collectionId", id},          {"collectionName", title},
                           {"artistName", artist},        {"artistId", 501},
                           {"artworkUrl100", artUrl("a" + QString::number(id))},
                           {"trackCount", 10},            {"releaseDate", QString::number(2000 + id % 25) + "-05-01T07:00:00Z"}};
    }

    // resultCount always equals the size of the array it is sent with.
    static QByteArray answer(const QJsonArray &results)
    {
        return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson(QJsonDocument::Compact);
    }

    // Draws a gradient with a ring, both taken from the key's hash, so the same key always gives
    // the same PNG: hues come from h mod 360 and (h / 360) mod 360, and the ring radius lies
    // between 80 and 119.
    static QByteArray picture(const QString &key)
    {
        const size_t h = qHash(key);
        const QColor from = QColor::fromHsv(int(h % 360), 150, 190);
        const QColor to = QColor::fromHsv(int((h / 360) % 360), 200, 90);
        QImage image(300, 300, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 300, 300);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.fillRect(image.rect(), g);
        p.setPen(QPen(QColor(255, 255, 255, 150), 8));
        p.drawEllipse(QPointF(150, 150), 80 + int(h % 40), 80 + int(h % 40));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QList<RecordedRequest> searches(const QString &entity) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requestsTo("/search"))
            if (r.query("entity") == entity)
                out.append(r);
        return out;
    }

    FakeHttpServer server;
    std::unique_ptr<AppState> state;
    PlayerRig rig;

private:
    // A plain-text 503 page, not JSON, so the client has to cope with a body it cannot parse.
    static FakeResponse down() { return FakeHttpServer::text("Service Unavailable", "text/plain", 503); }

    void install()
    {
        server.route("GET", "/search", [this](const RecordedRequest &r) {
            if (catalogueDown)
                return down();
            const QString term = r.query("term");
            const QString entity = r.query("entity");
            FakeResponse response;
            response.delayMs = delayForTerm.value(term, 0);
            response.held = heldTerms.contains(term);
            if (failingTerms.contains(term)) {
                response.dropConnection = true;
                return response;
            }
            QJsonArray results;
            // Each term gets its own block of 100 ids: the hash mod 100000, times 100. A hash
            // ending in 00042 gives songs 4201, 4202 and so on, all on album 4200.
            const qint64 base = qint64(qHash(term) % 100000) * 100;
            // Like the service, never more than the limit asked for.
            const int limit = r.query("limit").toInt();
            if (entity == "song") {
                for (int i = 1; i <= std::min(songCount, limit); ++i)
                    results.append(track(base + i, term + " " + QString::number(i), term + " band", base, 150 + 13 * i));
            } else if (entity == "musicArtist") {
                for (int i = 1; i <= std::min(artistCount, limit); ++i)
                    results.append(QJsonObject{{"wrapperType", "artist"}, {"artistId", base + i},
                                               {"artistName", term + " artist " + QString::number(i)},
                                               {"primaryGenreName", "Rock"}});
            } else if (entity == "album") {
                for (int i = 1; i <= std::min(albumCount, limit); ++i)
                    results.append(album(base + i, term + " album " + QString::number(i), term + " band"));
            }
            response.body = answer(results);
            return response;
        });
        server.route("GET", "/lookup", [this](const RecordedRequest &r) {
            if (catalogueDown)
                return down();
            const qint64 id = r.query("id").toLongLong();
            const QString entity = r.query("entity");
            QJsonArray results;
            if (entity == "song") {
                // Any non-empty limit marks an artist lookup, which is headed by an artist
                // wrapper; without one, the result is an album. Tracks follow with ids id·100 + i,
                // so lookup 7 gives 701 to 709.
                const bool forArtist = r.query("limit").size() > 0;
                results.append(forArtist ? QJsonObject{{"wrapperType", "artist"}, {"artistId", id}, {"artistName", "Lookup"}}
                                         : album(id, "Album " + QString::number(id), "Lookup band"));
                for (int i = 1; i <= albumTrackCount; ++i)
                    results.append(track(id * 100 + i, "Track " + QString::number(i), "Lookup band", id, 120 + 20 * i));
            } else if (entity == "album") {
                // The album lookup returns an artist wrapper followed by albumCount albums with
                // ids id·10 + i.
                results.append(QJsonObject{{"wrapperType", "artist"}, {"artistId", id}, {"artistName", "Lookup"}});
                for (int i = 1; i <= albumCount; ++i)
                    results.append(album(id * 10 + i, "Record " + QString::number(i), "Lookup band"));
            }
            return FakeHttpServer::json(answer(results));
        });
        server.routePrefix("GET", "/api/v2/", [this](const RecordedRequest &) {
            if (catalogueDown)
                return down();
            QJsonArray results;
            // The chart entries are numbered 9001 upward, with artwork keys "c1", "c2" and so on.
            for (int i = 1; i <= chartCount; ++i)
                results.append(QJsonObject{{"id", QString::number(9000 + i)}, {"name", "Chart album " + QString::number(i)},
                                           {"artistName", "Chart artist " + QString::number(i)},
                                           {"artworkUrl100", artUrl("c" + QString::number(i))},
                                           {"releaseDate", "2024-03-01"}});
            const QJsonObject feed{{"title", "Top Albums"}, {"results", results}};
            return FakeHttpServer::json(QJsonDocument(QJsonObject{{"feed", feed}}).toJson(QJsonDocument::Compact));
        });
        // This route answers 404 with "{}" every time, even when catalogueDown is false.
        server.routePrefix("GET", "/ws/2/", [](const RecordedRequest &) { return FakeHttpServer::json("{}", 404); });
        server.routePrefix("GET", "/art/", [this](const RecordedRequest &r) {
            // With servesArtwork off, every picture request gets an empty 404.
            if (!servesArtwork)
                return FakeHttpServer::text("", "text/plain", 404);
            const QString key = r.path.section('/', 2, 2);
            FakeResponse response;
            response.headers = {{"Content-Type", "image/png"}};
            response.body = picture(key);
            return response;
        });
    }
};

} // namespace sorvane::test
