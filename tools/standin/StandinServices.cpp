#include "StandinServices.h"

#include "StandinArtwork.h"
#include "StandinHttp.h"
#include "StandinMedia.h"
#include "StandinSeed.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QUuid>

#include <algorithm>

namespace sorvane::standin {
namespace {

using test::FakeResponse;
using test::RecordedRequest;

// Only the body and a single Content-Type header are set, and the status keeps FakeResponse's
// default; callers append further headers as needed.
FakeResponse page(const QByteArray &contentType, const QByteArray &body)
{
    FakeResponse r;
    r.body = body;
    r.headers = {{"Content-Type", contentType}};
    return r;
}

// JSON that may sit inside a <script> element: no "</" can close it early.
QByteArray scriptSafeJson(const QJsonObject &object)
{
    // For example, a search text holding "a</script>" becomes "a<\/script>", which a JSON reader
    // still decodes to the same string.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).replace("</", "<\\/");
}

// Edge lengths in pixels that an /art/ request may ask for; a size outside them answers 404
// instead of drawing.
constexpr int kMinArtwork = 16;
constexpr int kMaxArtwork = 1200;

} // namespace

StandinServices::StandinServices(QObject *parent)
    : QObject(parent)
    , m_server(new test::FakeHttpServer(this))
    , m_backend(QString::fromLatin1(kAnonKey))
    , m_google(QString::fromLatin1(kGoogleClientId))
{
    // The lambda reads m_google only when the backend checks a token, so Google ID tokens are
    // mapped to e-mails by the same StandinGoogle that serves /google/auth and /google/token.
    m_backend.setGoogleTokenCheck([this](const QString &idToken) { return m_google.emailOf(idToken); });
    // Needs m_catalogue's video durations, so it runs before the routes exist and before any
    // /iframe_api request can arrive.
    buildPlayerScript();
    // The covers the first screen (the chart) asks for, at the catalogue's size and enlarged. The
    // others are drawn when first asked for: each costs some 30 ms, and most runs never show them.
    for (qint64 albumId : StandinCatalogue::chartAlbumIds())
        for (int size : {100, 600})
            artworkFor(albumId, size);
    installRoutes();
}

StandinServices::~StandinServices() = default;

// Fills the bundled script's two placeholders with the catalogue's durations as a JSON object and
// with kDefaultVideoSeconds. If the resource cannot be opened, m_playerScript keeps what it held
// before, which is empty on the first call.
void StandinServices::buildPlayerScript()
{
    QFile script(QStringLiteral(":/standin/iframe_api.js"));
    if (script.open(QIODevice::ReadOnly))
        m_playerScript = script.readAll()
                             .replace("/*VIDEO_DURATIONS*/{}",
                                      QJsonDocument(m_catalogue.videoDurations()).toJson(QJsonDocument::Compact))
                             .replace("/*DEFAULT_DURATION*/30", QByteArray::number(kDefaultVideoSeconds));
}

void StandinServices::setSongSeconds(int seconds)
{
    // Lengths below one second are raised to one, so 0 and -5 both give a 1000 ms song. The cached
    // WAV and the script's durations came from the old length, so the WAV is dropped and the
    // script rebuilt.
    m_catalogue.setSongLength(std::max(1, seconds) * 1000);
    m_media = {};
    buildPlayerScript();
}

bool StandinServices::listen(quint16 port, QString *error)
{
    // Port 0, or the port already held, leaves the socket alone; the result only says whether the
    // server is listening.
    if (port == 0 || port == m_server->port())
        return m_server->port() != 0;
    // The fake server picks a free port when made; a fixed port means listening again.
    QTcpServer *tcp = m_server->findChild<QTcpServer *>();
    if (!tcp) {
        if (error)
            *error = QStringLiteral("the server has no listening socket");
        return false;
    }
    // Closing first frees the old port. If listening on the new one then fails, the server has no
    // listening socket at all.
    tcp->close();
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(tcp->errorString());
        return false;
    }
    return true;
}

QString StandinServices::baseUrl() const { return m_server->baseUrl(); }
quint16 StandinServices::port() const { return m_server->port(); }

QJsonObject StandinServices::endpointsJson() const
{
    const QString base = baseUrl();
    return {
        {"itunes", base},
        {"chart", base},
        {"musicbrainz", base},
        {"lrclib", base},
        {"server", base},
        {"youtube", base},
        {"googleAuth", base + "/google/auth"},
        {"googleToken", base + "/google/token"},
        {"bundle", QJsonObject{
                       {"SERVER_URL", base},
                       {"SUPABASE_URL", base},
                       {"SUPABASE_ANON_KEY", QString::fromLatin1(kAnonKey)},
                       {"GOOGLE_OAUTH_CLIENT_ID", QString::fromLatin1(kGoogleClientId)},
                   }},
    };
}

bool StandinServices::writeEndpoints(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // open, write or commit leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(QJsonDocument(endpointsJson()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void StandinServices::serve(const QByteArray &method, const QString &path, Handler handler, bool prefix)
{
    // The service name is worked out once from the registered path. The handler reaches
    // m_faults.answer as a callable rather than as a finished response, so it runs only if answer
    // calls it.
    auto logged = [this, service = StandinFaults::serviceOf(path), handler = std::move(handler)](const RecordedRequest &request) {
        const FakeResponse response = m_faults.answer(service, request.path, [&] { return handler(request); });
        // The log line uses the path without its query, and shows "reset" instead of a status when
        // the answer drops the connection.
        if (m_log)
            m_log(QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(request.method), request.path)
                      .arg(response.dropConnection ? QStringLiteral("reset") : QString::number(response.status)));
        return response;
    };
    // A prefix route takes every path that begins with `path`, e.g. "/art/" takes
    // "/art/42/100x100bb.png"; an exact route needs the whole path.
    if (prefix)
        m_server->routePrefix(method, path, std::move(logged));
    else
        m_server->route(method, path, std::move(logged));
}

void StandinServices::applyRevocation()
{
    // Only a revocation kind switched on for "backend" acts. RevokedAll is passed as true and any
    // other revocation kind as false, together with the fault's refusal.
    const StandinFaults::Fault fault = m_faults.faultOf(QStringLiteral("backend"));
    if (!StandinFaults::isRevocation(fault.kind))
        return;
    m_backend.revokeSessions(fault.kind == StandinFaults::Kind::RevokedAll, fault.refusal);
}

QJsonObject StandinServices::seedListener(bool foreign)
{
    // Rows are built from the backend's clock, so "last_listened" is yesterday by that clock, and
    // from baseUrl(), so artwork addresses point back at this server.
    const QJsonObject users = StandinSeed::usersRow(m_backend.now());
    const QJsonObject libraries = StandinSeed::librariesRow(m_catalogue, baseUrl(), foreign);
    m_backend.putListener(QString::fromLatin1(StandinSeed::kEmail), QString::fromLatin1(StandinSeed::kPassword),
                          users, libraries);
    return {{"email", QString::fromLatin1(StandinSeed::kEmail)}, {"users", users}, {"libraries", libraries}};
}

void StandinServices::installRoutes()
{
    // The stand-in's own fault switches.
    serve("GET", "/standin/faults", [this](const RecordedRequest &) { return reply(200, m_faults.toJson()); });
    serve("POST", "/standin/faults", [this](const RecordedRequest &r) {
        // All or nothing: a bad assignment leaves every switch as it was.
        StandinFaults faults = m_faults;
        bool backendNamed = false;
        // Each query pair is one assignment such as "backend=KIND". The first one set() rejects
        // answers 400 with set()'s reason, and the copy is discarded.
        for (const auto &[service, kind] : formQuery(r.rawQuery())) {
            QString error;
            if (!faults.set(service + u'=' + kind, &error))
                return reply(400, QJsonObject{{"error", error}});
            backendNamed = backendNamed || service == QLatin1String("backend");
        }
        m_faults = faults;
        // A revocation acts each time it is asked for, never by a change to another service.
        if (backendNamed)
            applyRevocation();
        return reply(200, m_faults.toJson());
    });

    serve("POST", "/standin/seed-listener", [this](const RecordedRequest &r) {
        // An empty query seeds without the foreign playlist and "foreign=true" seeds with it.
        // "foreign=yes" or any other key answers 400. With a repeated key, the last one wins.
        bool foreign = false;
        for (const auto &[key, value] : formQuery(r.rawQuery())) {
            const bool yes = value == QLatin1String("1") || value == QLatin1String("true");
            const bool no = value == QLatin1String("0") || value == QLatin1String("false");
            if (key != QLatin1String("foreign") || !(yes || no))
                return reply(400, QJsonObject{{"error", "expected nothing, or foreign=1 (or 0)"}});
            foreign = yes;
        }
        return reply(200, seedListener(foreign));
    });

    serve("GET", "/standin/player-fault", [this](const RecordedRequest &) {
        return reply(200, QJsonObject{{"player", m_playerFault.toText()}});
    });
    serve("POST", "/standin/player-fault", [this](const RecordedRequest &r) {
        StandinPlayerFault fault = m_playerFault;
        for (const auto &[key, value] : formQuery(r.rawQuery())) {
            // The preset message is what a wrong key reports; for the right key with a bad value,
            // set() gets the chance to write its own reason. Changes go to a copy first, as in the
            // faults route, so a 400 leaves the switch as it was.
            QString error = QStringLiteral("expected fault=KIND");
            if (key != QLatin1String("fault") || !fault.set(value, &error))
                return reply(400, QJsonObject{{"error", error}});
        }
        m_playerFault = fault;
        return reply(200, QJsonObject{{"player", m_playerFault.toText()}});
    });

    // Catalogue.
    serve("GET", "/search", [this](const RecordedRequest &r) {
        return reply(200, m_catalogue.search(baseUrl(), formQuery(r.rawQuery())));
    });
    serve("GET", "/lookup", [this](const RecordedRequest &r) {
        const auto query = formQuery(r.rawQuery());
        if (const auto answer = m_catalogue.lookup(baseUrl(), query))
            return reply(200, *answer);
        // The 400 body echoes the id as sent, or empty text when the key is missing.
        return reply(400, QJsonObject{{"errorMessage", "Invalid value(s) for key(s): [id]"},
                                      {"queryParameters", QJsonObject{{"id", valueOf(query, "id")}}}});
    });
    serve("GET", "/art/", [this](const RecordedRequest &r) { return artwork(r); }, true);

    // Chart feed.
    serve("GET", "/api/v2/", [this](const RecordedRequest &r) { return chart(r); }, true);

    // Artist metadata.
    serve("GET", "/ws/2/artist", [this](const RecordedRequest &r) {
        const auto query = formQuery(r.rawQuery());
        // A query of only whitespace counts as missing, so "query=%20" answers 400.
        if (valueOf(query, "query").trimmed().isEmpty())
            return reply(400, QJsonObject{{"error", "Missing required parameter: query"}});
        return reply(200, m_catalogue.metadataArtistSearch(valueOf(query, "query")));
    });
    serve("GET", "/ws/2/release-group", [this](const RecordedRequest &r) {
        const auto query = formQuery(r.rawQuery());
        const QString artist = valueOf(query, "artist");
        // The artist must parse as a UUID, so "artist=abc" answers 400, while a well-formed UUID
        // the catalogue does not know answers 404.
        if (QUuid::fromString(artist).isNull())
            return reply(400, QJsonObject{{"error", "Invalid artist."}});
        if (const auto groups = m_catalogue.metadataReleaseGroups(artist, valueOf(query, "type")))
            return reply(200, *groups);
        return reply(404, QJsonObject{{"error", "Not Found"}});
    });

    // Lyrics.
    serve("GET", "/api/get", [this](const RecordedRequest &r) {
        const auto query = formQuery(r.rawQuery());
        const QString artist = valueOf(query, "artist_name");
        const QString track = valueOf(query, "track_name");
        if (artist.isEmpty() || track.isEmpty())
            return reply(400, QJsonObject{{"code", 400}, {"name", "ValidationError"},
                                          {"message", "artist_name and track_name are required"}});
        std::optional<double> duration;
        // Duration is optional, but a present key must hold a number: "duration=215.5" passes
        // 215.5, "duration=" or "duration=abc" answer 400, and no key passes no duration.
        if (hasKey(query, "duration")) {
            bool ok = false;
            const double seconds = valueOf(query, "duration").toDouble(&ok);
            if (!ok)
                return reply(400, QJsonObject{{"code", 400}, {"name", "ValidationError"},
                                              {"message", "duration must be a number"}});
            duration = seconds;
        }
        if (const auto record = m_catalogue.lyricsGet(artist, track, duration))
            return reply(200, *record);
        return reply(404, QJsonObject{{"code", 404}, {"name", "TrackNotFound"},
                                      {"message", "Failed to find specified track"}});
    });
    serve("GET", "/api/search", [this](const RecordedRequest &r) {
        const auto query = formQuery(r.rawQuery());
        const QString q = valueOf(query, "q");
        const QString track = valueOf(query, "track_name");
        // Either q or track_name suffices; artist_name is passed as given, possibly empty.
        if (q.trimmed().isEmpty() && track.trimmed().isEmpty())
            return reply(400, QJsonObject{{"code", 400}, {"name", "ValidationError"},
                                          {"message", "q or track_name is required"}});
        return reply(200, m_catalogue.lyricsSearch(q, valueOf(query, "artist_name"), track));
    });

    // The service's own server.
    serve("GET", "/api/config", [](const RecordedRequest &) {
        return reply(200, QJsonObject{{"googleClientID", QString::fromLatin1(kGoogleClientId)}});
    });
    serve("GET", "/api/youtube/candidates", [this](const RecordedRequest &r) {
        const auto query = formQuery(r.rawQuery());
        const QString title = valueOf(query, "title");
        const QString artist = valueOf(query, "artist");
        if (title.trimmed().isEmpty() || artist.trimmed().isEmpty())
            return reply(400, QJsonObject{{"error", "title and artist are required"}});
        // The answer is an array of zero or one video ids: the matching catalogue track's, or
        // none.
        QJsonArray ids;
        if (const auto *track = m_catalogue.findTrack(title, artist))
            ids.append(StandinCatalogue::videoId(track->id));
        return reply(200, ids);
    });
    // An exact route, so it answers only the root path itself.
    serve("GET", "/", [](const RecordedRequest &) {
        return page("text/html; charset=utf-8",
                    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sorvane</title></head><body>"
                    "<h1>Sorvane</h1><p>Local stand-in services. Shared links, terms and privacy pages land "
                    "here while the app runs offline.</p></body></html>");
    });

    // Video site.
    serve("GET", "/results", [this](const RecordedRequest &r) { return resultsPage(r); });
    serve("GET", "/iframe_api", [this](const RecordedRequest &) { return playerScript(); });
    serve("GET", "/videoplayback/", [this](const RecordedRequest &r) { return media(r); }, true);

    // Google sign-in.
    serve("GET", "/google/auth", [this](const RecordedRequest &r) { return m_google.authorize(r); });
    serve("POST", "/google/token", [this](const RecordedRequest &r) { return m_google.token(r); });

    // Hosted backend.
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        // Each backend area is a prefix route for every listed method, and all of them hand the
        // request unchanged to m_backend.handle.
        serve(method, "/auth/v1/", [this](const RecordedRequest &r) { return m_backend.handle(r); }, true);
        serve(method, "/rest/v1/", [this](const RecordedRequest &r) { return m_backend.handle(r); }, true);
    }
    // Storage takes uploads only by POST and PUT; reads are routed only under the public prefix.
    for (const QByteArray method : {"POST", "PUT"})
        serve(method, "/storage/v1/object/", [this](const RecordedRequest &r) { return m_backend.handle(r); }, true);
    serve("GET", "/storage/v1/object/public/", [this](const RecordedRequest &r) { return m_backend.handle(r); }, true);
}

QByteArray StandinServices::artworkFor(qint64 albumId, int size)
{
    // The cache key joins album and size, e.g. "42/600", so each size of a cover is drawn once.
    const QString key = QStringLiteral("%1/%2").arg(albumId).arg(size);
    const auto cached = m_artwork.constFind(key);
    if (cached != m_artwork.constEnd())
        return *cached;
    const StandinCatalogue::Album *album = m_catalogue.album(albumId);
    // An unknown album gives an empty result that is not cached, and the caller turns it into 404.
    if (!album)
        return {};
    const QByteArray png = artworkPng(album->title, album->from, album->to, size);
    m_artwork.insert(key, png);
    return png;
}

FakeResponse StandinServices::artwork(const RecordedRequest &request)
{
    // The back-reference \2 requires a square: "/art/42/600x600bb.png" matches but
    // "/art/42/600x300bb.png" does not. A matching size must still lie within
    // kMinArtwork..kMaxArtwork, so "10x10bb" also answers 404.
    static const QRegularExpression form(QStringLiteral("^/art/(\\d{1,12})/(\\d{2,4})x\\2bb\\.png$"));
    const QRegularExpressionMatch m = form.match(request.path);
    const int size = m.hasMatch() ? m.captured(2).toInt() : 0;
    const QByteArray png = size >= kMinArtwork && size <= kMaxArtwork ? artworkFor(m.captured(1).toLongLong(), size) : QByteArray();
    if (png.isEmpty())
        return FakeResponse{404, "not found", {{"Content-Type", "text/plain"}}};
    FakeResponse r = page("image/png", png);
    // Covers may be cached for a day, unlike the player script, which is sent no-store.
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=86400")));
    return r;
}

FakeResponse StandinServices::chart(const RecordedRequest &request)
{
    // "/api/v2/us/music/most-played/25/albums.json" gives country "us" and 25 albums. A count of 0
    // or above 200, or a path that does not match, answers 404 in the feed's error shape.
    static const QRegularExpression form(QStringLiteral("^/api/v2/([a-z]{2})/music/most-played/(\\d{1,3})/albums\\.json$"));
    const QRegularExpressionMatch m = form.match(request.path);
    const int count = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (count <= 0 || count > 200)
        return reply(404, QJsonObject{{"errors", QJsonArray{QJsonObject{{"status", "404"}, {"title", "Resource Not Found"}}}}});
    return reply(200, m_catalogue.chart(baseUrl(), m.captured(1), count));
}

FakeResponse StandinServices::resultsPage(const RecordedRequest &request) const
{
    const QString searchText = valueOf(formQuery(request.rawQuery()), "search_query");
    QJsonArray items;
    // n numbers the results from 1, so the titles read "<search text> (1)", "<search text> (2)"
    // and so on.
    int n = 0;
    for (const QString &id : m_catalogue.resultsPageIds(searchText)) {
        // Each result names its id twice, as the real page does (renderer and link).
        items.append(QJsonObject{{"videoRenderer", QJsonObject{
            {"videoId", id},
            {"title", QJsonObject{{"runs", QJsonArray{QJsonObject{{"text", QStringLiteral("%1 (%2)").arg(searchText).arg(++n)}}}}}},
            {"navigationEndpoint", QJsonObject{{"watchEndpoint", QJsonObject{{"videoId", id}}}}},
        }}});
    }
    const QJsonObject data{{"contents", QJsonObject{{"sectionListRenderer", QJsonObject{
        {"contents", QJsonArray{QJsonObject{{"itemSectionRenderer", QJsonObject{{"contents", items}}}}}}}}}}};
    // The search text is HTML-escaped for the title, and the data passes through scriptSafeJson so
    // no value can end the script element early.
    const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
        + searchText.toHtmlEscaped().toUtf8() + "</title></head><body><script>var ytInitialData = "
        + scriptSafeJson(data) + ";</script></body></html>";
    return page("text/html; charset=utf-8", html);
}

FakeResponse StandinServices::media(const RecordedRequest &request)
{
    // An id is exactly 11 letters, digits, "_" or "-"; any other path under /videoplayback/
    // answers 404.
    static const QRegularExpression form(QStringLiteral("^/videoplayback/([A-Za-z0-9_-]{11})$"));
    const QRegularExpressionMatch m = form.match(request.path);
    if (!m.hasMatch())
        return FakeResponse{404, "not found", {{"Content-Type", "text/plain"}}};
    const QString id = m.captured(1);
    // A player asks for a file in several ranges: the one asked for last is kept.
    if (m_media.first != id) {
        // A duration the catalogue lists as a number is used; any other id plays for
        // kDefaultVideoSeconds.
        const QJsonValue known = m_catalogue.videoDurations().value(id);
        m_media = {id, mediaWav(id, known.isDouble() ? known.toDouble() : kDefaultVideoSeconds)};
    }
    // The Range value goes on as raw bytes, and an empty one gets the whole file.
    return mediaAnswer(m_media.second, request.header("Range"));
}

FakeResponse StandinServices::playerScript() const
{
    QByteArray script = m_playerScript;
    // The fault placeholder is filled on a copy, from the switch as it is now, so m_playerScript
    // keeps the placeholder for the next request.
    script.replace("/*PAGE_FAULT*/null", m_playerFault.scriptValue());
    FakeResponse r = page("text/javascript; charset=utf-8", script);
    // A reloaded page must fetch it again, to see the fault switch as it is now.
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return r;
}

} // namespace sorvane::standin
