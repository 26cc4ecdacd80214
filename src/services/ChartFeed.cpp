/*
 * Turns the chart feed's JSON into chart items and then into albums. topAlbums calls
 * topAlbumsFetched, which builds the feed path, sends an HTTP GET, decodes the body with
 * decodeChartResponse and maps each item through albumFromChartItem before calling the callback.
 * Decoding is all-or-nothing: one bad element spoils the whole answer.
 */
#include "services/ITunesAPI.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"
#include "platform/json/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>

#include <limits>

namespace sorvane::ITunesAPI {

namespace {

// A signed decimal: optional "+" or "-", then digits only, within 64 bits.
std::optional<qint64> strictDecimal(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate on the negative side, which holds one more value than the positive one.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Refuses the step that would pass min. With value = -922337203685477580 and digit 9, the
        // bound is -922337203685477580.0 truncated toward zero, the value is not below it, and the
        // step gives min + 1; with digit 9 one place later it overflows and is refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

std::optional<QList<RSSItem>> decodeChartResponse(const QByteArray &body)
{
    const auto doc = json::parse(body);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const QJsonObject root = doc->object();
    json::Reader rootReader{root};
    const auto feed = rootReader.object(QStringLiteral("feed"));
    if (!feed)
        return std::nullopt;
    json::Reader feedReader{*feed};
    // The feed object must hold a "results" array, otherwise the reader reports not ok and nothing
    // is returned.
    const QJsonArray results = feedReader.requiredArray(QStringLiteral("results"));
    if (!feedReader.ok)
        return std::nullopt;

    QList<RSSItem> items;
    items.reserve(results.size());
    for (const QJsonValue &element : results) {
        // Any element that is not an object, or that lacks one of the four required strings,
        // discards every item read so far. Only "releaseDate" may be absent.
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        json::Reader r{object};
        RSSItem item;
        item.id = r.requiredString(QStringLiteral("id"));
        item.name = r.requiredString(QStringLiteral("name"));
        item.artistName = r.requiredString(QStringLiteral("artistName"));
        item.artworkUrl100 = r.requiredString(QStringLiteral("artworkUrl100"));
        item.releaseDate = r.string(QStringLiteral("releaseDate"));
        if (!r.ok)
            return std::nullopt;
        items.append(std::move(item));
    }
    return items;
}

AlbumItem albumFromChartItem(const RSSItem &item)
{
    AlbumItem album;
    // An id that is empty, non-numeric or out of range becomes 0 rather than failing the item.
    album.id = strictDecimal(item.id).value_or(0);
    album.title = item.name;
    album.artist = item.artistName;
    album.artworkURL = artworkURL(item.artworkUrl100);
    album.year = yearOf(item.releaseDate);
    // The chart item carries no track count or artist id, so these are set to fixed empty values.
    album.trackCount = 0;
    album.artistId = std::nullopt;
    return album;
}

void topAlbumsFetched(int count, const QObject *owner, Done<Fetched<QList<AlbumItem>>> done)
{
    // With no callback there is nothing to report to, so no request is sent.
    if (!done)
        return;
    // The feed is read for one country only.
    const QString path = QStringLiteral("/api/v2/us/music/most-played/%1/albums.json").arg(count);
    http::Client::get(http::makeUrl(Endpoints::current().chart, path), owner,
                      [done = std::move(done)](const http::Response &response) {
                          // A transport failure and an unreadable body are treated alike: an empty
                          // list with the second field true. Success passes false.
                          const auto items = response.answered() ? decodeChartResponse(response.body) : std::nullopt;
                          if (!items) {
                              done(Fetched<QList<AlbumItem>>{{}, true});
                              return;
                          }
                          QList<AlbumItem> albums;
                          albums.reserve(items->size());
                          for (const RSSItem &item : *items)
                              albums.append(albumFromChartItem(item));
                          done(Fetched<QList<AlbumItem>>{std::move(albums), false});
                      });
}

void topAlbums(int count, const QObject *owner, Done<QList<AlbumItem>> done)
{
    if (!done)
        return;
    topAlbumsFetched(count, owner, [done = std::move(done)](Fetched<QList<AlbumItem>> result) {
        // The failure flag is dropped, so a failed fetch and an empty chart both arrive as an
        // empty list.
        done(std::move(result.value));
    });
}

} // namespace sorvane::ITunesAPI
