#include "playback/VideoResolver.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"

#include <QCache>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimer>

namespace sorvane::VideoResolver {
namespace {

// Song id -> ids found for it. Only touched on the main thread (requests complete there),
// so it needs no lock. Replays of a recent song cost no request; the songs least recently
// asked for make way, so days of listening to ever new songs do not grow it without end.
QCache<QString, QStringList> &cache()
{
    static QCache<QString, QStringList> c(kCachedSongs);
    return c;
}

constexpr int kMaxScannedIds = 6;
constexpr qsizetype kIdLength = 11;

const QByteArray kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36";
const QByteArray kConsentCookie = "CONSENT=YES+cb.20210328-17-p0.en+FX+805";

inline bool isIdChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

// Calls done on the owner's thread on a later turn, never inline.
void finishLater(const QObject *owner, Done done, Candidates found)
{
    QTimer::singleShot(0, owner, [done = std::move(done), found = std::move(found)] { done(found); });
}

// An answer whose connection closed before the announced length arrived.
bool cutShort(const http::Response &r)
{
    bool ok = false;
    const qint64 announced = r.header("Content-Length").toLongLong(&ok);
    return ok && r.body.size() < announced;
}

// Every results page carries its data in this script variable; a page without it (a consent
// wall, a captive portal, an error page) is not the site's answer to the search.
constexpr QStringView kResultsMarker = u"ytInitialData";

QStringList parseServerList(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    const QJsonArray array = doc.array();
    QStringList ids;
    ids.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isString())
            return {};   // not an array of strings: the whole answer is unusable
        // The id is spliced into page script later; anything not shaped like an id is dropped.
        QString id = v.toString();
        if (isValidVideoId(id))
            ids.append(std::move(id));
    }
    return ids;
}

} // namespace

bool isValidVideoId(const QString &id)
{
    if (id.size() != kIdLength)
        return false;
    for (QChar c : id)
        if (!isIdChar(c.unicode()))
            return false;
    return true;
}

QStringList scanVideoIds(QStringView page)
{
    static constexpr QStringView needle = u"\"videoId\":\"";
    const qsizetype n = needle.size();
    QStringList ids;
    qsizetype from = 0;
    while (ids.size() < kMaxScannedIds) {
        const qsizetype at = page.indexOf(needle, from);
        if (at < 0)
            break;
        const qsizetype start = at + n;
        const qsizetype end = start + kIdLength; // the closing quote
        bool match = end < page.size() && page[end] == u'"';
        for (qsizetype i = start; match && i < end; ++i)
            match = isIdChar(page[i].unicode());
        if (!match) {
            // A later occurrence may overlap this one (the literal ends with the quote it starts with).
            from = at + 1;
            continue;
        }
        const QStringView id = page.mid(start, kIdLength);
        bool seen = false;
        for (const QString &known : std::as_const(ids))
            seen = seen || known == id;
        if (!seen)
            ids.append(id.toString());
        from = end + 1;
    }
    return ids;
}

void serverCandidates(const Song &song, const QObject *owner, Done done)
{
    const QUrl url = http::makeUrl(Endpoints::current().server, QStringLiteral("/api/youtube/candidates"),
                                   {{QStringLiteral("title"), song.title}, {QStringLiteral("artist"), song.artist}});
    if (!url.isValid()) {
        finishLater(owner, std::move(done), {});
        return;
    }
    http::Request request;
    request.url = url;
    request.timeoutMs = kServerTimeoutMs;
    http::Client::send(request, owner, [done = std::move(done)](const http::Response &r) {
        // The status is not looked at: only a readable list counts.
        done(r.answered() ? parseServerList(r.body) : QStringList());
    });
}

void scrapeCandidates(const Song &song, const QObject *owner, Done done)
{
    const QString query = song.artist + u' ' + song.title + QStringLiteral(" audio");
    const QUrl url = http::makeUrl(Endpoints::current().youtube, QStringLiteral("/results"),
                                   {{QStringLiteral("search_query"), query}});
    if (!url.isValid()) {
        finishLater(owner, std::move(done), Candidates::failed());
        return;
    }
    http::Request request;
    request.url = url;
    request.timeoutMs = kResultsTimeoutMs;
    request.headers = {{"User-Agent", kUserAgent}, {"Cookie", kConsentCookie}};
    http::Client::send(request, owner, [done = std::move(done)](const http::Response &r) {
        if (!r.answered()) {
            done(Candidates::failed());
            return;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(r.body);
        if (decoder.hasError()) {
            done(Candidates::failed());
            return;
        }
        // Ids found are used whatever the status; with none, only a whole results page of the
        // site says the song has no video.
        Candidates found(scanVideoIds(text));
        found.unreachable = found.ids.isEmpty() && (!r.ok() || cutShort(r) || !text.contains(kResultsMarker));
        done(found);
    });
}

void candidates(const Song &song, const QObject *owner, Done done)
{
    if (const QStringList *hit = cache().object(song.id)) {
        finishLater(owner, std::move(done), *hit);
        return;
    }
    serverCandidates(song, owner, [song, owner, done = std::move(done)](const Candidates &fromServer) mutable {
        if (!fromServer.ids.isEmpty()) {
            cache().insert(song.id, new QStringList(fromServer.ids));
            done(fromServer);
            return;
        }
        scrapeCandidates(song, owner, [id = song.id, done = std::move(done)](const Candidates &scanned) {
            // An empty list is not kept: a moment offline must not leave the song unplayable.
            if (!scanned.ids.isEmpty())
                cache().insert(id, new QStringList(scanned.ids));
            done(scanned);
        });
    });
}

void clearCache() { cache().clear(); }

void setCacheLimit(int songs) { cache().setMaxCost(songs); }

} // namespace sorvane::VideoResolver
