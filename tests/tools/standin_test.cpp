/*
 * Drives StandinServices over real HTTP on a local port and checks that each service the app talks
 * to answers the way the app's client expects. The services cover the catalogue search and lookup,
 * artwork, the chart feed, artist metadata, lyrics, the video candidates and results page, the
 * OAuth consent and token pair, the backend's auth, rows and storage, the player script and the
 * video sound. Every fixture test gets a fresh StandinServices whose backend reads the fixture's
 * `clock`, so a test moves time by assigning to `clock` instead of waiting. The fault switches,
 * reached through `/standin/faults`, `/standin/player-fault` or the `faults()` and `playerFault()`
 * setters, are tested for changing one service's answers and nothing else.
 */
#include "BrowseRules.h"
#include "OnboardingRules.h"
#include "StandinRequests.h"
#include "StandinServices.h"

#include "TestSupport.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QUuid>
#include <QtEndian>
#include <QHostAddress>

#include <optional>

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinServices;

namespace {

// Fixture that owns one StandinServices per test. It sends requests through thin helpers that
// prefix `base` and add the backend's headers, so each test names only a path, its query and its
// body.
class StandinTest : public ::testing::Test {
protected:
    // Declared before `base` on purpose: members are initialised in declaration order, and `base`
    // reads `services.baseUrl()` during construction, so moving this line below `base` would read
    // an unconstructed object.
    StandinServices services;
    const QString base = services.baseUrl();
    // Test time for the backend, starting at the real current UTC time; tests add seconds to it to
    // expire tokens or end grace periods at once.
    QDateTime clock = QDateTime::currentDateTimeUtc();

    // The lambda captures `this` and returns `clock` on every call, so a later assignment to
    // `clock` is what the backend sees next; the fixture outlives `services`' use of the lambda
    // because both die together at the end of the test.
    void SetUp() override
    {
        services.backend().setClock([this] { return clock; });
    }

    // Every request goes to `base`, the fixture's own server, with method, path, query, raw body
    // and headers passed through unchanged to `test::send`.
    http::Response send(const QByteArray &method, const QString &path, const QList<http::QueryItem> &query = {},
                        const QByteArray &body = {}, const QList<http::Header> &headers = {})
    {
        return test::send(base, method, path, query, body, headers);
    }
    // GET with no body; headers are optional so unauthenticated catalogue calls stay short.
    http::Response get(const QString &path, const QList<http::QueryItem> &query = {}, const QList<http::Header> &headers = {})
    {
        return send("GET", path, query, {}, headers);
    }

    // Collects one string per array element: the element itself when `key` is empty, otherwise
    // that field of each object. A missing field or a non-string value turns into an empty string,
    // which keeps the list the same length as the array.
    static QStringList strings(const QJsonArray &a, const QString &key)
    {
        QStringList out;
        for (const QJsonValue &v : a)
            out.append(key.isEmpty() ? v.toString() : v.toObject().value(key).toString());
        return out;
    }

    // Posts a JSON body to the auth API under `/auth/v1/`, with `backendHeaders()` called without
    // a token, as for sign-up and sign-in before a session exists.
    http::Response auth(const QString &path, const QJsonObject &body, const QList<http::QueryItem> &query = {})
    {
        return send("POST", "/auth/v1/" + path, query, QJsonDocument(body).toJson(), backendHeaders());
    }
    // Signs up with a default password of seven characters, long enough to pass the weak-password
    // check that refuses "123" further down. A non-200 answer is reported with its body, but the
    // parsed body is still returned so the calling test carries on.
    QJsonObject signUp(const QString &email, const QString &password = QStringLiteral("secret1"))
    {
        const http::Response r = auth("signup", {{"email", email}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return object(r);
    }
    // Writes one row as compact JSON under `/rest/v1/`. The backend answers 201 on success; with
    // `merge` false the Prefer header is left out, and the table's key already existing then gives
    // 409 instead of a merge.
    http::Response upsert(const QString &table, const QJsonObject &row, const QString &token, bool merge = true)
    {
        QList<http::Header> prefer;
        // Asks for merge-on-conflict, so a second write with the same key updates only the columns
        // it names (the `streak` test relies on `name` surviving).
        if (merge)
            prefer.append(http::Header("Prefer", "resolution=merge-duplicates,return=minimal"));
        return send("POST", "/rest/v1/" + table, {}, QJsonDocument(row).toJson(QJsonDocument::Compact),
                    backendHeaders(token, prefer));
    }
    // Reads at most one row whose `email` equals the given address, using the `eq.` filter form; a
    // reader who may not see the row gets an empty array, not an error status.
    http::Response fetchRow(const QString &table, const QString &email, const QString &token)
    {
        return get("/rest/v1/" + table, {{"email", "eq." + email}, {"limit", "1"}}, backendHeaders(token));
    }
};

// Table-driven search: each case gives the term, entity type, limit and the field whose values
// must come back in exactly this order. `resultCount` is also checked against the expected size,
// so an empty result must report 0.
TEST_F(StandinTest, SearchFindsByTitleArtistAndAlbumPerEntity)
{
    struct Case {
        QString term, entity, limit, key;
        QStringList expected;
    };
    // The `orla` cases show the limit at work: with limit 2 only the first two of Orla Vennick's
    // songs come back, and an empty term matches nothing rather than everything.
    const Case cases[] = {
        // Whole-term title matches first, then the artist's songs in catalogue order.
        {"kettle", "song", "20", "trackName", {"Copper Kettle Waltz", "Porchlight Static", "Bicycle Ghosts", "Salt & Cinder"}},
        {"Salt & Cinder", "song", "20", "trackName", {"Salt & Cinder"}},
        {"night bus", "song", "20", "trackName", {"Night Bus Cartography", "Sodium Lamps", "Last Stop Lullaby"}},
        {"orla", "song", "2", "trackName", {"Glasshouse Weather", "Tin Roof Rain"}},
        {"orla", "album", "12", "collectionName", {"Glasshouse Weather", "Small Lights (Deluxe Edition)", "Paper Crowns - Single"}},
        {"MOTHS", "musicArtist", "16", "artistName", {"The Kettle Moths"}},
        {"no such words", "song", "20", "trackName", {}},
        {"", "song", "20", "trackName", {}},
    };
    // Each failing case prints its term and entity, since several cases share a term.
    for (const Case &c : cases) {
        const http::Response r = get("/search", {{"term", c.term}, {"media", "music"}, {"entity", c.entity}, {"limit", c.limit}});
        ASSERT_EQ(r.status, 200);
        const QJsonObject body = object(r);
        EXPECT_EQ(strings(body.value("results").toArray(), c.key), c.expected) << c.term.toStdString() << " / " << c.entity.toStdString();
        EXPECT_EQ(body.value("resultCount").toInt(), c.expected.size());
    }
}

// Genre names also work as search terms, case-insensitively ("JAZZ") and combined with a word from
// a title ("jazz waltz" narrows to one song).
TEST_F(StandinTest, SearchFindsTheSongsOfAGenreByItsName)
{
    // Limit 50 is used so that the whole genre, not a first page of it, is compared.
    const auto songs = [this](const QString &term) {
        return object(get("/search", {{"term", term}, {"media", "music"}, {"entity", "song"}, {"limit", "50"}}))
            .value("results")
            .toArray();
    };
    const struct {
        QString term;
        QStringList expected;
    } cases[] = {
        {"JAZZ", {"Blue Hour Ledger", "Copper Kettle Waltz"}},
        {"r&b", {"Velvet Switchboard", "Slow Dial Tone"}},
        {"slow glass", {"Slow Glass"}},
        {"jazz waltz", {"Copper Kettle Waltz"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strings(songs(c.term), "trackName"), c.expected) << c.term.toStdString();

    // Genre tiles and radio stations search with the genre's name as the app writes it; offline,
    // each finds songs, all of that genre.
    QStringList offered = onboarding::onboardingGenres() + BrowseRules::radioDefaultGenres();
    // Adds the browse tiles' genre names to the onboarding and radio lists, so every genre name
    // the app can send is tried.
    for (const BrowseRules::BrowseGenre &genre : BrowseRules::browseGenres())
        offered.append(genre.name);
    // Genres shared by several lists are searched once only, which keeps failure output free of
    // repeats.
    offered.removeDuplicates();
    for (const QString &genre : offered) {
        const QJsonArray found = songs(genre);
        EXPECT_FALSE(found.isEmpty()) << genre.toStdString();
        // Every result, not just the first, must belong to the searched genre; `contains` accepts
        // a genre whose name includes the term, such as a compound genre name.
        for (const QString &name : strings(found, "primaryGenreName"))
            EXPECT_TRUE(name.contains(genre, Qt::CaseInsensitive)) << genre.toStdString() << " found " << name.toStdString();
    }
}

// Pins the field names and JSON types the client parses for a song, using "tin roof" which finds
// Tin Roof Rain first.
TEST_F(StandinTest, SongItemsCarryTheFieldsAndTypesTheClientReads)
{
    const QJsonObject song = object(get("/search", {{"term", "tin roof"}, {"entity", "song"}})).value("results")[0].toObject();
    EXPECT_EQ(song.value("wrapperType").toString(), "track");
    // QJsonValue reports every JSON number as a double, so these three checks only require the ids
    // to be numbers rather than strings.
    EXPECT_TRUE(song.value("trackId").isDouble());
    EXPECT_TRUE(song.value("collectionId").isDouble());
    EXPECT_TRUE(song.value("artistId").isDouble());
    // 187950 ms is the song's full length; SongLengthCanBeShortenedForEverySong shows the same
    // field becoming 7000 once `setSongSeconds(7)` is used.
    EXPECT_EQ(song.value("trackTimeMillis").toInt(), 187950);
    EXPECT_EQ(song.value("collectionName").toString(), "Glasshouse Weather");
    EXPECT_EQ(song.value("primaryGenreName").toString(), "Pop");
    // Artwork links are absolute URLs on this server, with the size written into the file name,
    // which ArtworkIsServedAtTheEnlargedAddress swaps for a larger one.
    EXPECT_TRUE(song.value("artworkUrl100").toString().startsWith(base + "/art/"));
    EXPECT_TRUE(song.value("artworkUrl100").toString().contains("100x100bb"));
}

// Lookup returns the looked-up item first, followed by its related items of the requested entity,
// each tagged by `wrapperType`.
TEST_F(StandinTest, LookupByTrackAlbumAndArtist)
{
    struct Case {
        QList<http::QueryItem> query;
        QStringList wrappers;
        QStringList names;   // trackName, collectionName or artistName of each item
    };
    // An album lookup with entity song gives the collection followed by its tracks in album order;
    // the artist with limit 2 gives the artist plus two songs, so the limit counts only the
    // related items. The unknown id 4242 gives an empty result list rather than an error status.
    const Case cases[] = {
        {{{"id", "9300005"}}, {"track"}, {"Cardboard Moon"}},
        {{{"id", "9200001"}, {"entity", "song"}}, {"collection", "track", "track", "track"},
         {"Glasshouse Weather", "Glasshouse Weather", "Tin Roof Rain", "Northbound Letters"}},
        // Albums newest first.
        {{{"id", "9100001"}, {"entity", "album"}, {"limit", "150"}}, {"artist", "collection", "collection", "collection"},
         {"Orla Vennick", "Paper Crowns - Single", "Glasshouse Weather", "Small Lights (Deluxe Edition)"}},
        {{{"id", "9100003"}, {"entity", "song"}, {"limit", "2"}}, {"artist", "track", "track"},
         {"Juno Marrowfield", "Night Bus Cartography", "Sodium Lamps"}},
        {{{"id", "4242"}}, {}, {}},
    };
    for (const Case &c : cases) {
        const QJsonArray results = object(get("/lookup", c.query)).value("results").toArray();
        QStringList names;
        for (const QJsonValue &v : results) {
            const QJsonObject o = v.toObject();
            const QString w = o.value("wrapperType").toString();
            // Picks the name field that matches the item's wrapper type, so mixed lists of
            // artists, collections and tracks compare as one list of names.
            names.append(o.value(w == "track" ? "trackName" : w == "collection" ? "collectionName" : "artistName").toString());
        }
        // The first query item is always the id, so failures print which lookup broke.
        EXPECT_EQ(strings(results, "wrapperType"), c.wrappers) << c.query.first().second.toStdString();
        EXPECT_EQ(names, c.names) << c.query.first().second.toStdString();
    }
    // A non-numeric id and a missing id are both refused with 400, unlike an unknown numeric id.
    EXPECT_EQ(get("/lookup", {{"id", "abc"}}).status, 400);
    EXPECT_EQ(get("/lookup").status, 400);
}

// The client enlarges artwork by rewriting the size token in the 100-pixel URL; that rewritten
// address must serve a real PNG of the new size.
TEST_F(StandinTest, ArtworkIsServedAtTheEnlargedAddress)
{
    const QJsonObject album = object(get("/search", {{"term", "night bus"}, {"entity", "album"}})).value("results")[0].toObject();
    QString url = album.value("artworkUrl100").toString();
    url.replace("100x100bb", "600x600bb");
    http::Request request;
    request.url = QUrl(url);
    // The artwork URL is absolute, so it is sent as a full request rather than through the
    // fixture's path-based `get`.
    const http::Response picture = test::sendAndWait(request);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    const QImage image = QImage::fromData(picture.body, "PNG");
    EXPECT_EQ(image.size(), QSize(600, 600));

    // Only square sizes within a limit, for ids that exist, are served: 600x500 is not square, id
    // 1 has no album and 5000x5000 is over the limit, so all three give 404.
    EXPECT_EQ(get("/art/9200005/600x500bb.png").status, 404);
    EXPECT_EQ(get("/art/1/100x100bb.png").status, 404);
    EXPECT_EQ(get("/art/9200005/5000x5000bb.png").status, 404);
}

// The number in the feed path is how many albums are asked for; only six exist, so asking for
// twelve yields six and asking for three yields three.
TEST_F(StandinTest, ChartFeedListsAtMostTheCountAskedFor)
{
    const QJsonArray all = object(get("/api/v2/us/music/most-played/12/albums.json")).value("feed")["results"].toArray();
    ASSERT_EQ(all.size(), 6);
    for (const QJsonValue &v : all) {
        const QJsonObject item = v.toObject();
        bool numeric = false;
        // The id must be a string holding digits, not a JSON number; `toLongLong` only reports
        // success when the whole string parses.
        item.value("id").toString().toLongLong(&numeric);
        EXPECT_TRUE(numeric);
        for (const char *key : {"name", "artistName", "artworkUrl100", "releaseDate"})
            EXPECT_TRUE(item.value(key).isString()) << key;
    }
    EXPECT_EQ(object(get("/api/v2/us/music/most-played/3/albums.json")).value("feed")["results"].toArray().size(), 3);
    // A count that is not a number does not match the feed path at all, hence 404.
    EXPECT_EQ(get("/api/v2/us/music/most-played/many/albums.json").status, 404);
}

// Artist search returns ids in UUID form, and release groups of type album for that id leave
// singles out: "Paper Crowns - Single" must not appear.
TEST_F(StandinTest, ArtistMetadataNamesAlbumsButNotSingles)
{
    const QJsonArray artists = object(get("/ws/2/artist", {{"query", "Orla Vennick"}, {"fmt", "json"}})).value("artists").toArray();
    ASSERT_FALSE(artists.isEmpty());
    const QString id = artists[0].toObject().value("id").toString();
    EXPECT_FALSE(QUuid::fromString(id).isNull());

    const QJsonObject groups = object(get("/ws/2/release-group", {{"artist", id}, {"type", "album"}, {"fmt", "json"}}));
    // Sorted first because only the set of titles is pinned, not their order.
    QStringList titles = strings(groups.value("release-groups").toArray(), "title");
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Glasshouse Weather", "Small Lights"}));

    EXPECT_TRUE(object(get("/ws/2/artist", {{"query", "Nobody At All"}, {"fmt", "json"}})).value("artists").toArray().isEmpty());
    // An artist id that is not a UUID is refused with 400 before any search.
    EXPECT_EQ(get("/ws/2/release-group", {{"artist", "not-an-id"}, {"type", "album"}}).status, 400);
}

// The lyrics get endpoint matches on artist, title and duration in seconds: 187 matches Tin Roof
// Rain's 187950 ms, while 150 does not and gives 404.
TEST_F(StandinTest, LyricsGetMatchesLengthAndSearchListsRecords)
{
    const http::Response synced = get("/api/get", {{"artist_name", "Orla Vennick"}, {"track_name", "Tin Roof Rain"}, {"duration", "187"}});
    ASSERT_EQ(synced.status, 200);
    EXPECT_TRUE(object(synced).value("syncedLyrics").toString().startsWith("[00:01.50]Tin roof rain"));
    EXPECT_TRUE(object(synced).value("plainLyrics").toString().startsWith("Tin roof rain"));

    EXPECT_EQ(get("/api/get", {{"artist_name", "Orla Vennick"}, {"track_name", "Tin Roof Rain"}, {"duration", "150"}}).status, 404);
    // A song of this artist can still have no lyrics record, answering 404 as for a wrong length.
    EXPECT_EQ(get("/api/get", {{"artist_name", "Orla Vennick"}, {"track_name", "Northbound Letters"}, {"duration", "241"}}).status, 404);

    // An instrumental is found, with both lyric fields null rather than empty strings.
    const QJsonObject instrumental = object(get("/api/get", {{"artist_name", "Saffron Dray Quartet"}, {"track_name", "Blue Hour Ledger"}, {"duration", "318"}}));
    EXPECT_TRUE(instrumental.value("syncedLyrics").isNull());
    EXPECT_TRUE(instrumental.value("plainLyrics").isNull());

    // Search answers with a JSON array of records instead of one object; Cardboard Moon has plain
    // lyrics only, and no match gives an empty array rather than 404.
    const QJsonArray found = array(get("/api/search", {{"artist_name", "Orla Vennick"}, {"track_name", "Cardboard Moon"}}));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].toObject().value("syncedLyrics").isNull());
    EXPECT_FALSE(found[0].toObject().value("plainLyrics").toString().isEmpty());
    EXPECT_TRUE(array(get("/api/search", {{"artist_name", "Nobody"}, {"track_name", "Nothing"}})).isEmpty());
}

// The config endpoint hands out the same client id the OAuth test uses, and video candidates are
// matched on title and artist ignoring case.
TEST_F(StandinTest, ServerConfigAndVideoCandidates)
{
    EXPECT_EQ(object(get("/api/config")).value("googleClientID").toString(), StandinServices::kGoogleClientId);

    // Eleven characters from letters, digits, underscore and dash; each candidate id must have
    // that shape.
    static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    struct Case {
        QString title, artist;
        int count;
    };
    // The third case pairs a real title with the wrong artist, so matching needs both fields to
    // agree, not just one.
    const Case cases[] = {
        {"Salt & Cinder", "The Kettle Moths", 1},
        {"tin roof rain", "orla vennick", 1},
        {"Tin Roof Rain", "The Kettle Moths", 0},
    };
    for (const Case &c : cases) {
        const QJsonArray ids = array(get("/api/youtube/candidates", {{"title", c.title}, {"artist", c.artist}}));
        ASSERT_EQ(ids.size(), c.count) << c.title.toStdString();
        for (const QJsonValue &id : ids)
            EXPECT_TRUE(idForm.match(id.toString()).hasMatch()) << id.toString().toStdString();
    }
    // The id of a song is the same from the server and from the results page.
    const QString serverId = array(get("/api/youtube/candidates", {{"title", "Salt & Cinder"}, {"artist", "The Kettle Moths"}}))[0].toString();
    // The results page is searched with artist, title and "audio", as a text query.
    const http::Response page = get("/results", {{"search_query", "The Kettle Moths Salt & Cinder audio"}});
    ASSERT_EQ(page.status, 200);
    static const QRegularExpression pattern(QStringLiteral("\"videoId\":\"([A-Za-z0-9_-]{11})\""));
    QStringList ids;
    // Collects each distinct `videoId` in the order it first appears in the page, since the same
    // id can be repeated in the markup.
    for (auto it = pattern.globalMatch(QString::fromUtf8(page.body)); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (!ids.contains(id))
            ids.append(id);
    }
    // At least three distinct videos must be listed, and the first must be the one the server
    // names as the candidate, so both routes pick the same video.
    ASSERT_GE(ids.size(), 3);
    EXPECT_EQ(ids.first(), serverId);
}

// Sign-up returns a full session, sign-in checks the password against the stored account, and each
// refusal carries a status and an `error_code`.
TEST_F(StandinTest, SignUpGivesASessionAndSignInChecksThePassword)
{
    // Mixed case in the address is stored lower-cased, as the `user.email` check below shows.
    const QJsonObject session = signUp("Ana+x@Example.com");
    EXPECT_FALSE(session.value("access_token").toString().isEmpty());
    EXPECT_FALSE(session.value("refresh_token").toString().isEmpty());
    EXPECT_EQ(session.value("expires_in").toInt(), 3600);
    EXPECT_FALSE(session.value("user")["id"].toString().isEmpty());
    EXPECT_EQ(session.value("user")["email"].toString(), "ana+x@example.com");

    struct Case {
        QString path;
        QJsonObject body;
        QList<http::QueryItem> query;
        int status;
        QString code;
    };
    // The first case is the same address as above but lower-cased, so duplicate detection is also
    // case-insensitive; a three-character password is weak, a malformed address fails validation,
    // and both a wrong password and an unknown address give the same `invalid_credentials`.
    const Case cases[] = {
        {"signup", {{"email", "ana+x@example.com"}, {"password", "another1"}}, {}, 422, "user_already_exists"},
        {"signup", {{"email", "bo@example.com"}, {"password", "123"}}, {}, 422, "weak_password"},
        {"signup", {{"email", "not an address"}, {"password", "secret1"}}, {}, 400, "validation_failed"},
        {"token", {{"email", "ana+x@example.com"}, {"password", "wrong12"}}, {{"grant_type", "password"}}, 400, "invalid_credentials"},
        {"token", {{"email", "nobody@example.com"}, {"password", "secret1"}}, {{"grant_type", "password"}}, 400, "invalid_credentials"},
        {"token", {{"refresh_token", "made-up"}}, {{"grant_type", "refresh_token"}}, 400, "refresh_token_not_found"},
    };
    for (const Case &c : cases) {
        const http::Response r = auth(c.path, c.body, c.query);
        EXPECT_EQ(r.status, c.status) << c.path.toStdString() << " " << r.body.toStdString();
        EXPECT_EQ(object(r).value("error_code").toString(), c.code);
    }

    // Sign-in with a differently cased address reaches the same user id.
    const http::Response signIn = auth("token", {{"email", "ANA+x@example.com"}, {"password", "secret1"}}, {{"grant_type", "password"}});
    ASSERT_EQ(signIn.status, 200);
    EXPECT_EQ(object(signIn).value("user")["id"], session.value("user")["id"]);
    const QString token = object(signIn).value("access_token").toString();
    // Each sign-in issues a new access token even for the same user.
    EXPECT_NE(token, session.value("access_token").toString());

    // The new token is accepted for reading the current user.
    const http::Response user = get("/auth/v1/user", {}, backendHeaders(token));
    EXPECT_EQ(user.status, 200);
    EXPECT_EQ(object(user).value("email").toString(), "ana+x@example.com");

    // Without the project key nothing is answered.
    const http::Response keyless = send("POST", "/auth/v1/token", {{"grant_type", "password"}},
                                        R"({"email":"ana+x@example.com","password":"secret1"})", {{"Content-Type", "application/json"}});
    EXPECT_EQ(keyless.status, 401);
}

// Walks the authorization-code flow with a code challenge: consent returns a code, the token
// endpoint trades it once together with the matching verifier, and the resulting id token then
// signs the listener in to the backend.
TEST_F(StandinTest, GoogleCodeIsExchangedOnceWithItsVerifierForATokenTheBackendTakes)
{
    // 43 characters long; the challenge below is its SHA-256 digest in URL-safe Base64 without
    // padding, as the S256 method defines.
    const QString verifier = "v-" + QString(41, 'a');
    const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Port 9 is never contacted; the redirect URI is only compared and echoed back in the Location
    // header.
    const QString redirect = "http://127.0.0.1:9/oauth2callback";
    // The consent page, not followed: where would the browser go?
    const auto consent = [&](const QString &clientId, const QString &redirectUri) {
        // The request uses a manual redirect policy so the 302 and its Location can be read rather
        // than followed to the callback address.
        QNetworkAccessManager manager;
        QUrl url(base + "/google/auth");
        url.setQuery(QUrlQuery{{"client_id", clientId}, {"redirect_uri", redirectUri}, {"response_type", "code"},
                               {"code_challenge", challenge}, {"code_challenge_method", "S256"}, {"state", "s1"}});
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // Spins the event loop until the reply finishes; a timeout fails the expectation but still
        // returns whatever the reply holds.
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        return std::pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         QUrl::fromEncoded(reply->rawHeader("Location")));
    };
    const QString client = StandinServices::kGoogleClientId;
    // An unknown client id gives 401, and a known client with an unregistered redirect URI gives
    // 400.
    EXPECT_EQ(consent("other-client", redirect).first, 401);
    EXPECT_EQ(consent(client, "https://elsewhere.example/cb").first, 400);
    const auto [status, back] = consent(client, redirect);
    ASSERT_EQ(status, 302);
    EXPECT_EQ(back.adjusted(QUrl::RemoveQuery), QUrl(redirect));
    EXPECT_EQ(QUrlQuery(back).queryItemValue("state"), "s1");
    // The code is fully decoded so any escaped characters are sent back as the server issued them.
    const QString code = QUrlQuery(back).queryItemValue("code", QUrl::FullyDecoded);
    ASSERT_FALSE(code.isEmpty());

    // Trades a code and verifier as a form-encoded body, the way a token endpoint of this kind
    // expects.
    const auto exchange = [&](const QString &c, const QString &v) {
        return send("POST", "/google/token", {},
                    http::encodeQuery({{"client_id", client}, {"code", c}, {"grant_type", "authorization_code"},
                                       {"redirect_uri", redirect}, {"code_verifier", v}}),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    // A wrong verifier fails, and this failed attempt already spends the code: the right verifier
    // on the next line is refused too.
    EXPECT_EQ(exchange(code, "the wrong verifier").status, 400);
    EXPECT_EQ(exchange(code, verifier).status, 400) << "a code is spent by its first exchange";
    // A second consent is needed to get a fresh code after the first was spent.
    const auto [again, back2] = consent(client, redirect);
    ASSERT_EQ(again, 302);
    const QString second = QUrlQuery(back2).queryItemValue("code", QUrl::FullyDecoded);
    const http::Response tokens = exchange(second, verifier);
    ASSERT_EQ(tokens.status, 200) << tokens.body.toStdString();
    // A successful exchange also spends the code.
    EXPECT_EQ(exchange(second, verifier).status, 400);
    const QString idToken = object(tokens).value("id_token").toString();
    // The id token has three dot-separated parts; the middle one is the Base64url JSON payload
    // holding the claims.
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(idToken.split('.').value(1).toLatin1(),
                                                                              QByteArray::Base64UrlEncoding)).object();
    EXPECT_EQ(claims.value("email").toString(), "listener@example.com");
    EXPECT_EQ(claims.value("name").toString(), "Stand-in Listener");

    // The backend signs the token's listener in; a token from anywhere else is refused.
    const http::Response session = auth("token", {{"provider", "google"}, {"id_token", idToken}}, {{"grant_type", "id_token"}});
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(object(session).value("user")["email"].toString(), "listener@example.com");
    // One extra character breaks the token's signature, so the backend refuses it with 400.
    const http::Response forged = auth("token", {{"provider", "google"}, {"id_token", idToken + "x"}}, {{"grant_type", "id_token"}});
    EXPECT_EQ(forged.status, 400);
}

// Access tokens expire after the backend's lifetime and are refused until a refresh token renews
// the session.
TEST_F(StandinTest, ExpiredTokensAreRefusedUntilRefreshed)
{
    // Sixty seconds, so moving `clock` forward by 61 puts the token just past its expiry.
    services.backend().setTokenLifetime(60);
    const QJsonObject session = signUp("cy@example.com");
    // Advances the backend's time without waiting, through the lambda installed in SetUp.
    clock = clock.addSecs(61);
    const QString stale = session.value("access_token").toString();
    // The two services refuse an expired token differently: 403 from auth and 401 from the rows
    // API.
    EXPECT_EQ(get("/auth/v1/user", {}, backendHeaders(stale)).status, 403);
    EXPECT_EQ(fetchRow("users", "cy@example.com", stale).status, 401);

    // The refresh token is passed as the QJsonValue from the session, without conversion, so it is
    // sent as the same JSON string.
    const http::Response refreshed = auth("token", {{"refresh_token", session.value("refresh_token")}}, {{"grant_type", "refresh_token"}});
    ASSERT_EQ(refreshed.status, 200);
    const QString fresh = object(refreshed).value("access_token").toString();
    EXPECT_EQ(get("/auth/v1/user", {}, backendHeaders(fresh)).status, 200);

    // A used refresh token still works for a moment (two calls refreshing at once), then not.
    EXPECT_EQ(auth("token", {{"refresh_token", session.value("refresh_token")}}, {{"grant_type", "refresh_token"}}).status, 200);
    // Eleven seconds on, the reused refresh token is refused, so the grace period for a used
    // refresh token is shorter than that.
    clock = clock.addSecs(11);
    EXPECT_EQ(auth("token", {{"refresh_token", session.value("refresh_token")}}, {{"grant_type", "refresh_token"}}).status, 400);
}

// Rows are written through upsert and read back only by the signed-in owner of the row's email.
TEST_F(StandinTest, RowsAreUpsertedMergedAndReadBackByTheirOwner)
{
    const QString email = "dee+1@example.com";
    const QString token = signUp(email).value("access_token").toString();
    const QJsonObject row{{"email", email}, {"name", "Dee"}, {"username", ""}, {"bio", ""},
                          {"streak", 0}, {"last_listened", 0}, {"avatar_url", ""}};
    // Both writes answer 201; the second names only `streak` and `last_listened` and merges them
    // into the existing row.
    EXPECT_EQ(upsert("users", row, token).status, 201);
    // A fractional timestamp near 1.7e9 seconds is written so the read-back shows the column keeps
    // the fraction rather than truncating it.
    EXPECT_EQ(upsert("users", {{"email", email}, {"streak", 4}, {"last_listened", 1.7e9 + 0.25}}, token).status, 201);

    const QJsonArray rows = array(fetchRow("users", email, token));
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject stored = rows[0].toObject();
    EXPECT_EQ(stored.value("name").toString(), "Dee");
    EXPECT_EQ(stored.value("streak").toInt(), 4);
    EXPECT_DOUBLE_EQ(stored.value("last_listened").toDouble(), 1.7e9 + 0.25);

    // List columns hold JSON text, so the row must round-trip exactly, string for string, as the
    // equality on the next check requires.
    const QJsonObject library{{"email", email}, {"recently_played", "[]"}, {"playlists", R"([{"id":"x"}])"},
                              {"saved_albums", "[]"}, {"followed_artists", "[]"}};
    EXPECT_EQ(upsert("libraries", library, token).status, 201);
    EXPECT_EQ(array(fetchRow("libraries", email, token))[0].toObject(), library);

    // Another account sees nothing and writes nothing here; nobody signed in neither.
    const QString other = signUp("eve@example.com").value("access_token").toString();
    // Another account's read gives an empty array rather than an error, while its write is refused
    // with 403 and an anonymous write with 401.
    EXPECT_TRUE(array(fetchRow("users", email, other)).isEmpty());
    EXPECT_EQ(upsert("users", row, other).status, 403);
    EXPECT_EQ(upsert("users", row, {}).status, 401);
    EXPECT_TRUE(array(fetchRow("users", email, {})).isEmpty());

    struct Case {
        QString table;
        QJsonObject row;
        bool merge;
        int status;
    };
    // Each refused write leaves the stored row alone: the final check finds `streak` still 4 after
    // all of them.
    const Case refused[] = {
        {"users", row, false, 409},                                                    // key exists, no merge asked
        {"users", {{"email", email}, {"nickname", "D"}}, true, 400},                   // no such column
        {"libraries", {{"email", email}, {"playlists", QJsonArray{}}}, true, 400},     // lists are stored as text
        {"users", {{"email", email}, {"streak", 1.5}}, true, 400},
        {"users", {{"name", "no key"}}, true, 400},
        {"songs", {{"email", email}}, true, 404},
    };
    for (const Case &c : refused)
        EXPECT_EQ(upsert(c.table, c.row, token, c.merge).status, c.status) << QJsonDocument(c.row).toJson().toStdString();
    EXPECT_EQ(array(fetchRow("users", email, token))[0].toObject().value("streak").toInt(), 4);
}

// Avatars are written with a bearer token and read back from the public path without one.
TEST_F(StandinTest, AvatarUploadIsPubliclyReadable)
{
    const QString token = signUp("fay@example.com").value("access_token").toString();
    // A short fixed header followed by 100 filler bytes; the body is compared byte for byte on
    // read-back.
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(100, 'x');
    auto upload = [&](const QString &bearer, const QByteArray &upsertFlag) {
        QList<http::Header> h{{"apikey", StandinServices::kAnonKey}, {"Content-Type", "image/jpeg"}, {"x-upsert", upsertFlag}};
        if (!bearer.isEmpty())
            h.append(http::Header("Authorization", "Bearer " + bearer.toUtf8()));
        return send("POST", "/storage/v1/object/avatars/fay_example_com.jpg", {}, jpeg, h);
    };
    // Overwriting with x-upsert true succeeds each time, while x-upsert false on an existing
    // object gives 409, and an upload without a bearer gives 403.
    EXPECT_EQ(upload(token, "true").status, 200);
    EXPECT_EQ(upload(token, "true").status, 200);
    EXPECT_EQ(upload(token, "false").status, 409);
    EXPECT_EQ(upload({}, "true").status, 403);

    // The `v` query value does not change which object is served, so the app can append one to a
    // URL without breaking the read.
    const http::Response picture = get("/storage/v1/object/public/avatars/fay_example_com.jpg", {{"v", "1700000000"}});
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, jpeg);
    EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(get("/storage/v1/object/public/avatars/nobody.jpg").status, 404);
}

// The player script is served as JavaScript with every song's length filled in where the
// placeholder stood.
TEST_F(StandinTest, PlayerScriptCarriesEachSongsLength)
{
    const http::Response script = get("/iframe_api");
    ASSERT_EQ(script.status, 200);
    EXPECT_TRUE(script.header("Content-Type").startsWith("text/javascript"));
    EXPECT_FALSE(script.body.contains("/*VIDEO_DURATIONS*/"));
    // Song durations are keyed by video id in seconds; 203.412 is the same length the video sound
    // for SV-09300001 must last.
    EXPECT_TRUE(script.body.contains("\"SV-09300001\":203.412"));
    EXPECT_TRUE(script.body.contains("onYouTubeIframeAPIReady"));
}

// A player fault set from code or from the control endpoint appears in every script served
// afterwards, as a JSON object or as null.
TEST_F(StandinTest, PlayerFaultReachesTheScriptServedFromThenOn)
{
    // Reads the value assigned to PAGE_FAULT in the script text.
    const auto faultIn = [&] {
        const http::Response script = get("/iframe_api");
        // A reloaded page must not be given a cached copy from before the switch.
        EXPECT_EQ(script.header("Cache-Control"), "no-store");
        const qsizetype at = script.body.indexOf("var PAGE_FAULT = ");
        // 17 is the length of "var PAGE_FAULT = "; for a script containing "var PAGE_FAULT =
        // null;" the slice from there to the next semicolon is "null".
        return script.body.mid(at + 17, script.body.indexOf(';', at) - at - 17);
    };
    EXPECT_EQ(faultIn(), "null");

    QString error;
    // A bare "hang" takes a default delay, which the script shows as afterMs 3000.
    ASSERT_TRUE(services.playerFault().set("hang", &error)) << error.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(faultIn()).object(), (QJsonObject{{"kind", "hang"}, {"afterMs", 3000}}));
    // The control endpoint takes "kind:milliseconds" and echoes the new setting under `player`.
    const http::Response set = send("POST", "/standin/player-fault", {{"fault", "throw:250"}});
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(object(set).value("player").toString(), "throw:250");
    EXPECT_EQ(QJsonDocument::fromJson(faultIn()).object(), (QJsonObject{{"kind", "throw"}, {"afterMs", 250}}));

    // Anything else is refused and changes nothing.
    for (const char *bad : {"hang:x", "hang:-1", "freeze", "none:5", ""})
        EXPECT_FALSE(services.playerFault().set(bad, &error)) << bad;
    // Two parameters in one request are refused with 400, and the GET afterwards shows the earlier
    // setting unchanged.
    EXPECT_EQ(send("POST", "/standin/player-fault", {{"fault", "hang"}, {"kind", "hang"}}).status, 400);
    EXPECT_EQ(object(get("/standin/player-fault")).value("player").toString(), "throw:250");

    ASSERT_TRUE(services.playerFault().set("none", &error));
    EXPECT_EQ(faultIn(), "null");
}

// Each video's sound, as the video host serves media: a WAV as long as the song, whole or by
// the range asked for, privately cacheable for hours.
TEST_F(StandinTest, VideoSoundLastsTheSongAndIsServedWholeOrByRange)
{
    // Returns a WAV body's length in seconds, or -1 if the body is not a canonical 44-byte-header
    // WAV, so a malformed body fails the EXPECT_NEAR.
    const auto secondsOf = [](const QByteArray &wav) {
        // Reads a little-endian 32-bit field at the given byte offset, the byte order WAV headers
        // use.
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        // Requires the RIFF, "WAVEfmt " and "data" markers at their fixed offsets and a data size
        // at offset 40 equal to the bytes after the header, then divides that size by the byte
        // rate at offset 28.
        return wav.size() >= 44 && wav.startsWith("RIFF") && wav.mid(8, 8) == "WAVEfmt "
                && wav.mid(36, 4) == "data" && u32(40) == quint32(wav.size() - 44)
            ? double(u32(40)) / u32(28)
            : -1.0;
    };
    // Video ids of the form "SV-" plus a track id carry that song's length.
    const http::Response whole = get("/videoplayback/SV-09300001");
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Type"), "audio/wav");
    EXPECT_EQ(whole.header("Cache-Control"), "private, max-age=21299");
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_NEAR(secondsOf(whole.body), 203.412, 0.001);
    // A well-formed eleven-character id that is not a known song still gets sound, of the default
    // length.
    EXPECT_NEAR(secondsOf(get("/videoplayback/abcdefghijk").body), StandinServices::kDefaultVideoSeconds, 0.001);
    const QByteArray size = QByteArray::number(whole.body.size());

    const struct {
        QByteArray range;
        int status;
        qint64 first, length;
        QByteArray contentRange;
    } cases[] = {
        {"bytes=0-", 206, 0, whole.body.size(), "bytes 0-" + QByteArray::number(whole.body.size() - 1) + '/' + size},
        {"bytes=100-199", 206, 100, 100, "bytes 100-199/" + size},
        {"bytes=100-" + size, 206, 100, whole.body.size() - 100, "bytes 100-" + QByteArray::number(whole.body.size() - 1) + '/' + size},
        {"bytes=" + size + "-", 416, 0, 0, "bytes */" + size},
        {"bytes=200-100", 416, 0, 0, "bytes */" + size},
        {"bytes=0-1,5-9", 416, 0, 0, "bytes */" + size},
    };
    // The body is compared only for 206 answers, as the slice from `first` of `length` bytes of
    // the whole file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const http::Response part = get("/videoplayback/SV-09300001", {}, {{"Range", c.range}});
        EXPECT_EQ(part.status, c.status);
        EXPECT_EQ(part.header("Content-Range"), c.contentRange);
        if (c.status == 206)
            EXPECT_EQ(part.body, whole.body.mid(c.first, c.length));
    }
    // An id that is neither an "SV-" song nor eleven characters long gives 404.
    EXPECT_EQ(get("/videoplayback/no-good").status, 404);

    // Shortened songs get shortened sound.
    services.setSongSeconds(7);
    EXPECT_NEAR(secondsOf(get("/videoplayback/SV-09300001").body), 7.0, 0.001);
}

// Short songs for long listening runs: the catalogue, the lyrics look-up and the videos agree
// on the new length, so the app still resolves and plays every song.
TEST_F(StandinTest, SongLengthCanBeShortenedForEverySong)
{
    // After `setSongSeconds(7)` the catalogue, the lyrics look-up and the player script must all
    // report the same seven seconds.
    services.setSongSeconds(7);
    const QJsonObject song = object(get("/search", {{"term", "tin roof"}, {"entity", "song"}})).value("results")[0].toObject();
    EXPECT_EQ(song.value("trackTimeMillis").toInt(), 7000);
    // The lyrics look-up now matches on the shortened duration, so the app's lookup with the new
    // length still finds the record.
    EXPECT_EQ(get("/api/get", {{"artist_name", "Orla Vennick"}, {"track_name", "Tin Roof Rain"}, {"duration", "7"}}).status, 200);
    const http::Response script = get("/iframe_api");
    // The script lists the short length and no longer contains the full one.
    EXPECT_TRUE(script.body.contains("\"SV-09300001\":7"));
    EXPECT_FALSE(script.body.contains("203.412"));
}

// The endpoints file the app loads must point each service, the OAuth pages and the bundle's keys
// at this server.
TEST_F(StandinTest, EndpointsFileIsReadByTheApp)
{
    // Written under the test temp root so repeated runs overwrite the same file.
    const QString path = test::tempRoot() + "/endpoints.json";
    QString error;
    ASSERT_TRUE(services.writeEndpoints(path, &error)) << error.toStdString();
    const std::optional<Endpoints> e = Endpoints::fromFile(path, &error);
    ASSERT_TRUE(e) << error.toStdString();
    // Every plain service address is exactly `base`, because one server answers all their paths.
    for (const QString &address : {e->itunes, e->chart, e->musicbrainz, e->lrclib, e->server, e->youtube})
        EXPECT_EQ(address, base);
    EXPECT_TRUE(e->googleAuth.startsWith(base + "/"));
    EXPECT_TRUE(e->googleToken.startsWith(base + "/"));
    EXPECT_EQ(e->bundle.value("SERVER_URL"), base);
    EXPECT_EQ(e->bundle.value("SUPABASE_URL"), base);
    EXPECT_EQ(e->bundle.value("SUPABASE_ANON_KEY"), StandinServices::kAnonKey);
    EXPECT_EQ(e->bundle.value("GOOGLE_OAUTH_CLIENT_ID"), StandinServices::kGoogleClientId);

    // Writing into a directory that does not exist fails, returning false.
    EXPECT_FALSE(services.writeEndpoints(test::tempRoot() + "/no/such/dir/endpoints.json", &error));
}

// Listening on a port already in use fails with an error message; once the port is free the
// services bind it and answer the app's own HTTP client.
TEST(StandinPort, ListensOnTheGivenPortOrSaysWhyNot)
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which the probe then holds so that `busy` is sure
    // to find it taken.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = probe.serverPort();

    StandinServices busy;
    QString error;
    EXPECT_FALSE(busy.listen(taken, &error));
    EXPECT_FALSE(error.isEmpty());

    // Closing the probe frees the port for the second StandinServices.
    probe.close();
    StandinServices services;
    ASSERT_TRUE(services.listen(taken, &error)) << error.toStdString();
    EXPECT_EQ(services.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(taken));

    std::optional<http::Response> out;
    QObject owner;
    // Uses the app's asynchronous client, with `owner` as the callback's context, and waits until
    // the callback has stored the response.
    http::Client::get(http::makeUrl(services.baseUrl(), "/api/config"), &owner, [&](const http::Response &r) { out = r; });
    ASSERT_TRUE(test::waitUntil([&] { return out.has_value(); }));
    EXPECT_EQ(out->status, 200);
}

} // namespace

// Each fault as the app's HTTP client meets it, switched through the control endpoint and
// confined to its service.
TEST_F(StandinTest, FaultSwitchesBreakOneServiceUntilSwitchedOff)
{
    // Every catalogue fault is checked on the same song search, against the healthy body recorded
    // before any switch.
    const QList<http::QueryItem> song{{"term", "Porchlight"}, {"entity", "song"}};
    const QByteArray healthy = get("/search", song).body;
    ASSERT_FALSE(healthy.isEmpty());

    struct Case {
        const char *fault;
        std::function<void(const http::Response &)> check;
    };
    // Each check describes the fault as the client sees it: an answered 503, a failed transport, a
    // body that is not a full JSON object, non-JSON with 200, the right shape with wrong types,
    // 429 with Retry-After, an HTML page, or an empty 200 body.
    const Case cases[] = {
        {"down", [](const http::Response &r) {
             EXPECT_TRUE(r.answered());
             EXPECT_EQ(r.status, 503);
         }},
        {"reset", [](const http::Response &r) { EXPECT_EQ(r.outcome, http::Response::Outcome::TransportFailed); }},
        {"truncated", [](const http::Response &r) { EXPECT_FALSE(r.ok() && QJsonDocument::fromJson(r.body).isObject()); }},
        {"garbage", [](const http::Response &r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(QJsonDocument::fromJson(r.body).isNull());
         }},
        {"wrong-types", [](const http::Response &r) {
             const QJsonObject first = object(r).value("results").toArray().first().toObject();
             EXPECT_TRUE(first.value("trackName").isDouble());
             EXPECT_TRUE(first.value("trackId").isString());
             EXPECT_TRUE(object(r).value("resultCount").isString());
         }},
        {"rate-limited", [](const http::Response &r) {
             EXPECT_EQ(r.status, 429);
             EXPECT_FALSE(r.header("Retry-After").isEmpty());
         }},
        {"portal", [](const http::Response &r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.header("Content-Type").startsWith("text/html"));
             EXPECT_TRUE(r.body.contains("<html>"));
         }},
        {"empty", [](const http::Response &r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.body.isEmpty());
         }},
    };
    // Each case sets a new catalogue fault over the previous one without switching off in between,
    // and the echoed value confirms which fault is active.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        const http::Response set = send("POST", "/standin/faults", {{"catalogue", c.fault}});
        ASSERT_EQ(set.status, 200);
        EXPECT_EQ(object(set).value("catalogue").toString(), c.fault);
        c.check(get("/search", song));
        // `/api/config` must stay healthy under every catalogue fault, showing the switch touches
        // no other service.
        EXPECT_EQ(get("/api/config").status, 200) << "another service failed too";
    }
    // Switching to "none" restores the catalogue to a byte-identical answer.
    EXPECT_EQ(send("POST", "/standin/faults", {{"catalogue", "none"}}).status, 200);
    EXPECT_EQ(get("/search", song).body, healthy);
}

// A revocation on the server's side, switched on while sessions exist: their access tokens
// are refused by every backend service as a token whose signature does not verify, while the
// refresh token renews the session; "revoked-all" takes the refresh tokens too.
TEST_F(StandinTest, RevokedSessionsAreRefusedByEveryServiceUntilRenewed)
{
    // One session made before the switch, so the revocation has a token and a refresh token to act
    // on.
    const QJsonObject session = signUp("cy@example.com");
    const QString token = session.value("access_token").toString();
    const auto refresh = [&](const QJsonValue &refreshToken) {
        return auth("token", {{"refresh_token", refreshToken}}, {{"grant_type", "refresh_token"}});
    };
    // Uploads with the given bearer and x-upsert true, so repeated uploads of the same avatar do
    // not conflict.
    const auto uploadWith = [&](const QString &bearer) {
        return send("POST", "/storage/v1/object/avatars/cy.jpg", {}, "jpeg",
                    {{"apikey", StandinServices::kAnonKey}, {"Authorization", "Bearer " + bearer.toUtf8()},
                     {"Content-Type", "image/jpeg"}, {"x-upsert", "true"}});
    };

    // The fault is set on the backend service and echoed under `backend`.
    const http::Response set = send("POST", "/standin/faults", {{"backend", "revoked"}});
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(object(set).value("backend").toString(), "revoked");
    const http::Response user = get("/auth/v1/user", {}, backendHeaders(token));
    EXPECT_EQ(user.status, 403);
    EXPECT_EQ(object(user).value("error_code").toString(), "bad_jwt");
    EXPECT_TRUE(object(user).value("msg").toString().startsWith("invalid JWT"));
    // The rows API refuses the same token with a bare 401.
    EXPECT_EQ(fetchRow("users", "cy@example.com", token).status, 401);
    // Storage wraps its refusal in a 400: the failed check, or in its older form the token.
    const http::Response upload = uploadWith(token);
    EXPECT_EQ(upload.status, 400);
    EXPECT_EQ(object(upload),
              (QJsonObject{{"statusCode", "403"}, {"error", "Unauthorized"}, {"message", "signature verification failed"}}));

    // The refresh token still renews the session under "revoked", and the new access token works
    // on both auth and storage.
    const http::Response renewed = refresh(session.value("refresh_token"));
    ASSERT_EQ(renewed.status, 200);
    const QString fresh = object(renewed).value("access_token").toString();
    EXPECT_EQ(get("/auth/v1/user", {}, backendHeaders(fresh)).status, 200);
    EXPECT_EQ(uploadWith(fresh).status, 200);
    EXPECT_EQ(send("POST", "/standin/faults", {{"catalogue", "down"}}).status, 200);
    // Setting a catalogue fault after the renewal must not revoke the backend's new session again.
    EXPECT_EQ(get("/auth/v1/user", {}, backendHeaders(fresh)).status, 200) << "revoked again by another switch";

    // "revoked-all" refuses the renewed access token and its refresh token too.
    ASSERT_EQ(send("POST", "/standin/faults", {{"backend", "revoked-all"}}).status, 200);
    EXPECT_EQ(get("/auth/v1/user", {}, backendHeaders(fresh)).status, 403);
    EXPECT_EQ(refresh(object(renewed).value("refresh_token")).status, 400);
    // Sessions made afterwards are not touched.
    const QJsonObject later = signUp("di@example.com");
    // A session created after the switch is accepted, so revocation applies only to sessions that
    // already existed.
    EXPECT_EQ(get("/auth/v1/user", {}, backendHeaders(later.value("access_token").toString())).status, 200);

    // The setter takes "service=fault"; revocation is only valid for the backend, "soon" is not a
    // known form, and "down" takes no ":expired".
    QString error;
    EXPECT_FALSE(services.faults().set("catalogue=revoked", &error));
    EXPECT_FALSE(services.faults().set("all=revoked-all", &error));
    EXPECT_FALSE(services.faults().set("backend=revoked:soon", &error));
    EXPECT_FALSE(services.faults().set("backend=down:expired", &error));
}

// How the revoked tokens are refused: as failing their signature or their expiry check, and
// storage in its current or its older wording.
TEST_F(StandinTest, ARevocationRefusesTheTokensTheWayItSays)
{
    // Each fault chooses both the storage error body and how the auth message ends; plain
    // "revoked" behaves as "revoked:signature".
    const struct {
        const char *fault;
        QJsonObject storage;
        const char *authMessageEnd;
    } cases[] = {
        {"revoked:signature",
         {{"statusCode", "403"}, {"error", "Unauthorized"}, {"message", "signature verification failed"}},
         "signature is invalid"},
        {"revoked:expired",
         {{"statusCode", "403"}, {"error", "Unauthorized"}, {"message", "\"exp\" claim timestamp check failed"}},
         "token is expired"},
        {"revoked-all:expired",
         {{"statusCode", "403"}, {"error", "Unauthorized"}, {"message", "\"exp\" claim timestamp check failed"}},
         "token is expired"},
        {"revoked:invalid-jwt",
         {{"statusCode", "400"}, {"error", "InvalidJWT"},
          {"message", "invalid JWT: unable to parse or verify signature, token signature is invalid: signature is invalid"}},
         "signature is invalid"},
    };
    // Counts cases so each sign-up uses a new address; reusing one would be refused as an existing
    // user.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        const QString token = signUp(QStringLiteral("revoked%1@example.com").arg(++n)).value("access_token").toString();
        const QString fault = QString::fromLatin1(c.fault);
        // No fault here contains '=', so `section('=', -1)` passes the whole fault string.
        const http::Response set = send("POST", "/standin/faults", {{"backend", fault.section('=', -1)}});
        ASSERT_EQ(set.status, 200);
        // The ":signature" form is reported back as plain "revoked", while the other forms are
        // echoed unchanged.
        EXPECT_EQ(object(set).value("backend").toString(), fault.endsWith(":signature") ? "revoked" : fault);
        // This upload sends no x-upsert header; the expected answer is still the revocation's 400.
        const http::Response upload =
            send("POST", "/storage/v1/object/avatars/x.jpg", {}, "jpeg",
                 {{"apikey", StandinServices::kAnonKey}, {"Authorization", "Bearer " + token.toUtf8()},
                  {"Content-Type", "image/jpeg"}});
        EXPECT_EQ(upload.status, 400);
        EXPECT_EQ(object(upload), c.storage);
        const http::Response user = get("/auth/v1/user", {}, backendHeaders(token));
        EXPECT_EQ(user.status, 403);
        EXPECT_TRUE(object(user).value("msg").toString().endsWith(c.authMessageEnd)) << object(user).value("msg").toString().toStdString();
    }
}

// A slow fault delays answers by its milliseconds, and an invalid setting, alone or next to a
// valid one, leaves every switch as it was.
TEST_F(StandinTest, SlowFaultDelaysTheAnswerAndBadAssignmentsChangeNothing)
{
    QString error;
    // Sets the fault through the setter directly, without the control endpoint.
    ASSERT_TRUE(services.faults().set("lyrics=slow:400", &error)) << error.toStdString();
    QElapsedTimer timer;
    // Times the whole request; it must take at least the 400 ms the fault asks for and still
    // return a normal JSON array.
    timer.start();
    const http::Response slow = get("/api/search", {{"q", "Porchlight"}});
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_EQ(slow.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(slow.body).isArray());

    for (const char *bad : {"lyrics=slow:x", "lyrics=slowly", "nowhere=down", "catalogue", "catalogue=sleepy"})
        EXPECT_FALSE(services.faults().set(bad, &error)) << bad;
    // One valid and one invalid assignment in a single request give 400, and the GET below shows
    // the valid one was not applied either.
    EXPECT_EQ(send("POST", "/standin/faults", {{"backend", "down"}, {"catalogue", "sleepy"}}).status, 400);
    const QJsonObject now = object(get("/standin/faults"));
    EXPECT_EQ(now.value("lyrics").toString(), "slow:400");
    EXPECT_EQ(now.value("backend").toString(), "none") << "a refused request switched a fault on";

    // "all" switches every service, yet the fault switches stay reachable; "all=none" clears every
    // fault, after which the results page answers 200.
    ASSERT_TRUE(services.faults().set("all=down", &error));
    EXPECT_EQ(get("/api/search", {{"q", "x"}}).status, 503);
    EXPECT_EQ(get("/standin/faults").status, 200) << "the switches themselves must stay reachable";
    ASSERT_TRUE(services.faults().set("all=none", &error));
    EXPECT_EQ(get("/results", {{"search_query", "x"}}).status, 200);
}
