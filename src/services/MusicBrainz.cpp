#include "services/ITunesAPI.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"
#include "platform/json/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sorvane::ITunesAPI {

const QByteArray musicBrainzUserAgent = "Sorvane/1.1.0 ( support@sorvane.app )";

namespace {

constexpr int kMusicBrainzTimeoutMs = 60000;

void musicBrainzGet(const QString &path, const QList<http::QueryItem> &query, const QObject *owner,
                    http::Completion done)
{
    http::Request request;
    request.url = http::makeUrl(Endpoints::current().musicbrainz, path, query);
    request.headers = {{"User-Agent", musicBrainzUserAgent}};
    request.timeoutMs = kMusicBrainzTimeoutMs;
    http::Client::send(request, owner, std::move(done));
}

// The body's top-level object; nothing when it is not one.
std::optional<QJsonObject> rootObject(const QByteArray &body)
{
    const auto doc = json::parse(body);
    if (!doc || !doc->isObject())
        return std::nullopt;
    return doc->object();
}

// "release-group-count" of a page; nothing when absent or not a whole number.
std::optional<qint64> releaseGroupCount(const QJsonObject &root)
{
    json::Reader reader{root};
    const auto count = reader.integer(QStringLiteral("release-group-count"));
    return reader.ok ? count : std::nullopt;
}

// Reads an optional array of objects under `key`, each with the required text `field`.
// Outer nothing: the object does not decode. Inner nothing: the array is absent.
std::optional<std::optional<QStringList>> decodeList(const std::optional<QJsonObject> &root, const QString &key,
                                                     const QString &field)
{
    if (!root)
        return std::nullopt;
    json::Reader rootReader{*root};
    const auto array = rootReader.array(key);
    if (!rootReader.ok)
        return std::nullopt;
    if (!array)
        return std::optional<QStringList>();

    QStringList values;
    values.reserve(array->size());
    for (const QJsonValue &element : *array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        json::Reader r{object};
        const QString value = r.requiredString(field);
        if (!r.ok)
            return std::nullopt;
        values.append(value);
    }
    return std::optional<QStringList>(values);
}

// The album release groups come a page at a time; a prolific artist's studio albums may sit
// past the first page. Pages are read until the stated count is reached, a page comes back
// short, or the bound is hit. A failure on any page gives no set: a partial one would narrow
// the albums to the wrong few.
constexpr int kReleaseGroupPage = 100;
constexpr int kMaxReleaseGroupPages = 10;

void readReleaseGroups(const QString &artistId, int page, TitleSet titles, const QObject *owner,
                       Done<std::optional<TitleSet>> done)
{
    musicBrainzGet(QStringLiteral("/ws/2/release-group"),
                   {{"artist", artistId},
                    {"type", "album"},
                    {"limit", QString::number(kReleaseGroupPage)},
                    {"offset", QString::number(page * kReleaseGroupPage)},
                    {"fmt", "json"}},
                   owner,
                   [artistId, page, titles = std::move(titles), owner, done](const http::Response &groups) mutable {
                       if (!groups.answered()) {
                           done(std::nullopt);
                           return;
                       }
                       const auto body = rootObject(groups.body);
                       const auto read = decodeList(body, QStringLiteral("release-groups"), QStringLiteral("title"));
                       if (!read || !*read) {
                           done(std::nullopt);
                           return;
                       }
                       for (const QString &title : **read)
                           titles.insert(title.toLower().trimmed());
                       const qint64 seen = qint64(page) * kReleaseGroupPage + (*read)->size();
                       const qint64 total = releaseGroupCount(*body).value_or(0);
                       const bool more = (*read)->size() == kReleaseGroupPage && seen < total;
                       if (!more || page + 1 >= kMaxReleaseGroupPages) {
                           done(std::move(titles));
                           return;
                       }
                       readReleaseGroups(artistId, page + 1, std::move(titles), owner, std::move(done));
                   });
}

} // namespace

void studioAlbumTitles(const QString &artistName, const QObject *owner, Done<std::optional<TitleSet>> done)
{
    if (!done)
        return;
    musicBrainzGet(
        QStringLiteral("/ws/2/artist"), {{"query", artistName}, {"fmt", "json"}}, owner,
        [owner, done = std::move(done)](const http::Response &response) {
            if (!response.answered()) {
                done(std::nullopt);
                return;
            }
            const auto ids = decodeList(rootObject(response.body), QStringLiteral("artists"), QStringLiteral("id"));
            if (!ids || !*ids || (*ids)->isEmpty()) {
                done(std::nullopt);
                return;
            }
            // The service lists the best match first.
            readReleaseGroups((*ids)->first(), 0, TitleSet(), owner, std::move(done));
        });
}

QList<AlbumItem> selectAlbums(const QList<AlbumItem> &albums, const std::optional<TitleSet> &titles)
{
    QList<QString> keys;
    keys.reserve(albums.size());
    for (const AlbumItem &album : albums)
        keys.append(normalizedTitle(album.title));

    QList<AlbumItem> out;
    QSet<QString> taken;
    if (titles && !titles->isEmpty()) {
        for (qsizetype i = 0; i < albums.size(); ++i) {
            const QString &key = keys[i];
            const bool passes = titles->contains(key) || titles->contains(albums[i].title.toLower().trimmed());
            if (!passes || taken.contains(key))
                continue;
            taken.insert(key);
            out.append(albums[i]);
        }
        if (!out.isEmpty())
            return out;
    }
    // No set, or nothing matched it: the artist screen never loses its albums to the filter.
    taken.clear();
    for (qsizetype i = 0; i < albums.size(); ++i) {
        if (taken.contains(keys[i]))
            continue;
        taken.insert(keys[i]);
        out.append(albums[i]);
    }
    return out;
}

} // namespace sorvane::ITunesAPI
