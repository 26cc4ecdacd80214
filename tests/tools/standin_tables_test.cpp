// The stand-in's switches for the backend mirror's data-loss fault: a fault on one backend table
// alone ("users", "libraries"), and a listener whose backend already holds a profile and a
// library, optionally with a playlist this version of the app cannot decode.
#include "StandinRequests.h"
#include "StandinSeed.h"

#include "CatalogueAwait.h"
#include "TestSupport.h"
#include "model/Records.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"
#include "services/ITunesAPI.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>

#include <cmath>
#include <functional>
#include <optional>

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinSeed;
using sorvane::standin::StandinServices;

namespace {

// The seeded account. `Backend` uses it by default, and `fetch` always filters on it.
const QString kEmail = StandinSeed::kEmail;
const QString kPassword = StandinSeed::kPassword;

// Talks to a stand-in at `base` the way the app does.
struct Backend {
    QString base;

    // The password grant sends no bearer token. The raw response is returned, so callers can check
    // refusals such as 400 or 503.
    http::Response signIn(const QString &email = kEmail, const QString &password = kPassword) const
    {
        return send(base, "POST", "/auth/v1/token", {{"grant_type", "password"}},
                    QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(), backendHeaders());
    }
    // Signs in again on each call. A failed sign-in gives an empty token, which callers assert
    // against.
    QString token() const
    {
        const http::Response r = signIn();
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return object(r).value("access_token").toString();
    }
    // Selects the seeded email's row with limit 1, whichever account the token belongs to. A
    // healthy answer is a JSON array.
    http::Response fetch(const QString &table, const QString &token) const
    {
        return send(base, "GET", "/rest/v1/" + table, {{"select", "*"}, {"email", "eq." + kEmail}, {"limit", "1"}},
                    {}, backendHeaders(token));
    }
    // Merge-duplicates on email updates an existing row instead of conflicting. `return=minimal`
    // makes success a bodiless 201, which the tests expect.
    http::Response upsert(const QString &table, const QJsonObject &row, const QString &token) const
    {
        return send(base, "POST", "/rest/v1/" + table, {{"on_conflict", "email"}},
                    QJsonDocument(row).toJson(QJsonDocument::Compact),
                    backendHeaders(token, {{"Prefer", "resolution=merge-duplicates,return=minimal"}}));
    }
    http::Response faults(const QList<http::QueryItem> &assignments) const
    {
        return send(base, "POST", "/standin/faults", assignments);
    }
    // Maps every fault target to its current kind, with "none" meaning off.
    QJsonObject faultsNow() const { return object(send(base, "GET", "/standin/faults")); }
};

// The row a healthy read answers with: an array holding the listener's one row.
QJsonObject onlyRow(const http::Response &r)
{
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    const QJsonArray rows = array(r);
    EXPECT_EQ(rows.size(), 1) << r.body.toStdString();
    return rows.first().toObject();
}

// List columns are stored as JSON text inside a string, so this parses that text. A string that is
// not an array yields an empty QJsonArray after the expectations fail.
QJsonArray listColumn(const QJsonObject &row, const char *column)
{
    const QJsonValue text = row.value(QLatin1String(column));
    EXPECT_TRUE(text.isString()) << column << " is stored as JSON text";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << column;
    EXPECT_TRUE(doc.isArray()) << column;
    return doc.array();
}

class StandinTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend asks this lambda for the time, so seeded timestamps follow `clock` (the
        // profile test checks `last_listened` against it).
        services.backend().setClock([this] { return clock; });
        test::pointEndpointsAt(services.baseUrl());
    }
    void TearDown() override { Endpoints::setCurrent(Endpoints::builtIn()); }

    // The app's own reading of the catalogue's answer for a song.
    std::optional<Song> catalogueSong(const QString &id)
    {
        // Blocks until the lookup's callback delivers, with `owner` as the callback's context
        // object.
        return test::awaitResult<std::optional<Song>>([&](auto done) { ITunesAPI::lookupSong(id, &owner, done); });
    }

    StandinServices services;
    // Initialized from `services`, which must stay declared above it, because members are built in
    // declaration order.
    Backend backend{services.baseUrl()};
    // A fixed moment, so seeded times and dates are the same on every run.
    QDateTime clock = QDateTime(QDate(2024, 6, 19), QTime(9, 30), Qt::LocalTime).toUTC();
    QObject owner;
};

} // namespace

// A fault on one table hits that table's reads and writes alone: sign-in, storage and the other
// table answer normally, and "all=none" clears it.
TEST_F(StandinTablesTest, ATableFaultHitsItsTableOnly)
{
    struct Case {
        const char *kind;
        bool carriedOut;   // a write under it lands (only the answer is damaged)
        // Gets the faulted read's response and how long it took in milliseconds.
        std::function<void(const http::Response &, qint64 elapsedMs)> check;
    };
    // Nine kinds. Those where only the answer is damaged (slow, truncated, garbage, wrong-types,
    // empty) still store the write. Down, reset, rate-limited and portal do not.
    const Case cases[] = {
        {"down", false, [](const http::Response &r, qint64) {
             // `answered()` separates an HTTP 503 from the transport failure that "reset" gives.
             EXPECT_TRUE(r.answered());
             EXPECT_EQ(r.status, 503);
         }},
        {"reset", false, [](const http::Response &r, qint64) {
             EXPECT_EQ(r.outcome, http::Response::Outcome::TransportFailed);
         }},
        {"slow:300", true, [](const http::Response &r, qint64 elapsed) {
             // Only the read is timed, so the 300 ms is the fault's delay and not the sign-in's.
             EXPECT_GE(elapsed, 300);
             EXPECT_EQ(onlyRow(r).value("email").toString(), kEmail);
         }},
        {"truncated", true, [](const http::Response &r, qint64) {
             // Either the request fails or the body is not a whole JSON array.
             EXPECT_FALSE(r.ok() && QJsonDocument::fromJson(r.body).isArray()) << r.body.toStdString();
         }},
        {"garbage", true, [](const http::Response &r, qint64) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(QJsonDocument::fromJson(r.body).isNull());
         }},
        {"wrong-types", true, [](const http::Response &r, qint64) {
             EXPECT_EQ(r.status, 200);
             const QJsonObject row = array(r).first().toObject();
             // "wrong-types" keeps the row's shape but turns text into numbers: the email comes
             // back as a number.
             EXPECT_TRUE(row.value("email").isDouble()) << r.body.toStdString();
         }},
        {"rate-limited", false, [](const http::Response &r, qint64) {
             EXPECT_EQ(r.status, 429);
             EXPECT_EQ(r.header("Retry-After"), "60");
             EXPECT_EQ(object(r).value("error_code").toString(), "over_request_rate_limit");
         }},
        {"portal", false, [](const http::Response &r, qint64) {
             // Looks like a captive portal: a success status carrying an HTML page instead of
             // JSON.
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.header("Content-Type").startsWith("text/html"));
             EXPECT_TRUE(r.body.contains("<html>"));
         }},
        {"empty", true, [](const http::Response &r, qint64) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.body.isEmpty());
         }},
    };
    // A write that changes one column, and that column's seeded value.
    const QHash<QString, QPair<QString, QString>> changed{
        {"users", {"bio", "Written under a fault."}},
        {"libraries", {"saved_albums", R"([{"id":9200004,"title":"Porchlight Static"}])"}},
    };

    // Each C string becomes a QString for the comparisons and for the concatenation in the trace.
    for (const QString table : {"users", "libraries"}) {
        const QString other = table == "users" ? "libraries" : "users";
        const auto &[column, value] = changed.value(table);
        for (const Case &c : cases) {
            SCOPED_TRACE((table + "=" + c.kind).toStdString());
            // Reseeded for each case, so one case's write cannot show up in the next. `seeded`
            // captures the value before this case writes.
            services.seedListener(false);
            const QString seeded = services.backend().row(table, kEmail)->value(column).toString();

            // Sets only this table's fault. The listing must show neither the other table nor the
            // whole backend switched.
            const http::Response set = backend.faults({{table, c.kind}});
            ASSERT_EQ(set.status, 200) << set.body.toStdString();
            const QJsonObject listed = backend.faultsNow();
            EXPECT_EQ(listed.value(table).toString(), c.kind);
            EXPECT_EQ(listed.value(other).toString(), "none");
            EXPECT_EQ(listed.value("backend").toString(), "none");

            // Auth is healthy: the password grant signs in and the session reads its user.
            const QString token = backend.token();
            ASSERT_FALSE(token.isEmpty());
            EXPECT_EQ(send(backend.base, "GET", "/auth/v1/user", {}, {}, backendHeaders(token)).status, 200);

            QElapsedTimer timer;
            timer.start();
            const http::Response faulted = backend.fetch(table, token);
            c.check(faulted, timer.elapsed());

            // The other table and storage answer normally.
            EXPECT_EQ(onlyRow(backend.fetch(other, token)).value("email").toString(), kEmail);
            // An upsert of just the email still succeeds on the healthy table.
            EXPECT_EQ(backend.upsert(other, {{"email", kEmail}}, token).status, 201);
            // Storage is a separate service: an avatar upload with bearer and x-upsert must
            // succeed under a table fault.
            const http::Response upload =
                send(backend.base, "POST", "/storage/v1/object/avatars/mika.jpg", {}, "\xFF\xD8\xFF\xE0 jpeg",
                     {{"apikey", StandinServices::kAnonKey}, {"Authorization", "Bearer " + token.toUtf8()},
                      {"Content-Type", "image/jpeg"}, {"x-upsert", "true"}});
            EXPECT_EQ(upload.status, 200) << upload.body.toStdString();

            // Writes to the faulted table meet the fault too.
            backend.upsert(table, {{"email", kEmail}, {column, value}}, token);
            // For example, under "down" the bio stays as seeded, while under "slow:300" it becomes
            // "Written under a fault.".
            EXPECT_EQ(services.backend().row(table, kEmail)->value(column).toString(), c.carriedOut ? value : seeded)
                << "the write " << (c.carriedOut ? "should have" : "should not have") << " landed";

            // Clearing with "all" must also clear a table fault, after which the read is healthy
            // again.
            ASSERT_EQ(backend.faults({{"all", "none"}}).status, 200);
            EXPECT_EQ(backend.faultsNow().value(table).toString(), "none");
            EXPECT_EQ(onlyRow(backend.fetch(table, token)).value("email").toString(), kEmail);
        }
    }
}

// Both on: the table's own fault wins on that table; the backend's fault covers the rest,
// and covers the table again once the table's own is switched off.
TEST_F(StandinTablesTest, ATablesOwnFaultWinsOverTheBackends)
{
    services.seedListener(false);
    const QString token = backend.token();

    // Both switches are set in one request, and both are listed as set.
    ASSERT_EQ(backend.faults({{"backend", "down"}, {"libraries", "slow:200"}}).status, 200);
    QJsonObject listed = backend.faultsNow();
    EXPECT_EQ(listed.value("backend").toString(), "down");
    EXPECT_EQ(listed.value("libraries").toString(), "slow:200");
    EXPECT_EQ(listed.value("users").toString(), "none");

    QElapsedTimer timer;
    timer.start();
    // Libraries answers under its own fault (slow but whole), not the backend's 503.
    EXPECT_EQ(onlyRow(backend.fetch("libraries", token)).value("email").toString(), kEmail);
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_EQ(backend.fetch("users", token).status, 503);
    // Sign-in is covered by the backend fault too.
    EXPECT_EQ(backend.signIn().status, 503);

    ASSERT_EQ(backend.faults({{"libraries", "none"}}).status, 200);
    // With the table's own fault off, the backend's fault covers libraries again.
    EXPECT_EQ(backend.fetch("libraries", token).status, 503);

    // "all" names the tables too.
    ASSERT_EQ(backend.faults({{"all", "garbage"}}).status, 200);
    listed = backend.faultsNow();
    for (const char *target : {"catalogue", "backend", "users", "libraries"})
        EXPECT_EQ(listed.value(target).toString(), "garbage") << target;
    ASSERT_EQ(backend.faults({{"users", "down"}}).status, 200);
    // A table fault set after "all" overrides it on that table.
    EXPECT_EQ(backend.fetch("users", token).status, 503);
    ASSERT_EQ(backend.faults({{"all", "none"}}).status, 200);
    listed = backend.faultsNow();
    // After "all=none" every listed target is off, whatever the list holds.
    for (auto it = listed.begin(); it != listed.end(); ++it)
        EXPECT_EQ(it.value().toString(), "none") << it.key().toStdString();
    // A healthy read returns the seeded streak.
    EXPECT_EQ(onlyRow(backend.fetch("users", token)).value("streak").toInt(), 42);
    EXPECT_EQ(backend.signIn().status, 200);
}

// Only real assignments are taken; a bad one in a request changes nothing. Revocations stay
// the whole backend's.
TEST_F(StandinTablesTest, BadTableAssignmentsAreRefused)
{
    QString error;
    for (const char *bad : {"libraries=revoked", "users=revoked-all", "users=revoked:expired",
                            "libraries=revoked-all:invalid-jwt", "tables=down", "rest=down", "playlists=down",
                            "users=slow:x", "libraries=sleepy", "libraries"}) {
        // Cleared each round, so each refusal must write its own message.
        error.clear();
        EXPECT_FALSE(services.faults().set(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_FALSE(services.faults().set("libraries=revoked", &error));
    // The refusal for a revocation on a table names the backend-wide form.
    EXPECT_TRUE(error.contains("backend=revoked")) << error.toStdString();

    // One bad assignment refuses the whole request, and the good one beside it is not applied
    // either.
    const http::Response refused = backend.faults({{"users", "down"}, {"libraries", "revoked"}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(object(refused).value("error").toString().contains("libraries=revoked"));
    // A count suffix on "down" is refused over HTTP as well.
    EXPECT_EQ(backend.faults({{"libraries", "down:3"}}).status, 400);
    const QJsonObject listed = backend.faultsNow();
    EXPECT_EQ(listed.value("users").toString(), "none") << "a refused request switched a fault on";
    EXPECT_EQ(listed.value("libraries").toString(), "none");

    // The same assignments work for the whole backend.
    EXPECT_TRUE(services.faults().set("backend=revoked", &error));
    // "slow" accepts a whole number of milliseconds. The same kind with a non-number ("slow:x")
    // was refused above.
    EXPECT_TRUE(services.faults().set("users=slow:10", &error));
    EXPECT_EQ(services.faults().faultOf("users").delayMs, 10);
}

// The seeded listener signs in with the password grant and reads back, with its own token, the
// profile and library another device of theirs left, every song the catalogue's own.
TEST_F(StandinTablesTest, TheSeededListenerSignsInAndReadsItsRows)
{
    // Before seeding there is no account, so the grant is refused with 400.
    EXPECT_EQ(backend.signIn().status, 400) << "nobody is there before seeding";
    const http::Response seeded = send(backend.base, "POST", "/standin/seed-listener");
    ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
    EXPECT_EQ(object(seeded).value("email").toString(), kEmail);

    EXPECT_EQ(backend.signIn(kEmail, "roadtrip41").status, 400);
    // The email is trimmed and case-folded before matching, and the session reports it
    // lower-cased.
    const http::Response session = backend.signIn("  Mika@Example.com ", "roadtrip42");
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(object(session).value("user")["email"].toString(), "mika@example.com");
    EXPECT_FALSE(object(session).value("user")["email_confirmed_at"].toString().isEmpty());
    const QString token = object(session).value("access_token").toString();

    QJsonObject profile = onlyRow(backend.fetch("users", token));
    // The seed request's answer carries exactly the row it stored.
    EXPECT_EQ(object(seeded).value("users").toObject(), profile) << "the answer tells what was put";
    // Taken out so the rest of the row can be compared whole. Its value depends on the clock.
    const QJsonValue lastListened = profile.take("last_listened");
    EXPECT_EQ(profile, (QJsonObject{{"email", "mika@example.com"}, {"name", "Mika Tester"}, {"username", "mika"},
                                    {"bio", "Songs for long drives."}, {"streak", 42}, {"avatar_url", ""}}));
    ASSERT_TRUE(lastListened.isDouble());
    const double seconds = lastListened.toDouble();
    // A whole number here would mean the seconds lost their fraction.
    EXPECT_NE(seconds, std::floor(seconds)) << "seconds with their fraction, as the app writes them";
    // Seconds become milliseconds by rounding: a fraction of .25 gives 250 ms.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000));
    // Dated the day before the clock's local date, at a fixed local time.
    EXPECT_EQ(moment.toLocalTime().date(), clock.toLocalTime().date().addDays(-1));
    EXPECT_EQ(moment.toLocalTime().time(), QTime(12, 0, 0, 250));

    const QJsonObject library = onlyRow(backend.fetch("libraries", token));
    // QJsonObject keys come back sorted, so this lists all five columns in alphabetical order.
    EXPECT_EQ(library.keys(), QStringList({"email", "followed_artists", "playlists", "recently_played", "saved_albums"}));
    EXPECT_EQ(library.value("saved_albums").toString(), "[]");
    EXPECT_EQ(library.value("followed_artists").toString(), "[]");
    // As the app writes a list column: compact JSON text, every "/" escaped.
    const QString playlistsText = library.value("playlists").toString();
    EXPECT_GT(playlistsText.count("\\/"), 0);
    // Equal counts mean every '/' belongs to an escaped "\/", so no bare slash remains.
    EXPECT_EQ(playlistsText.count("/"), playlistsText.count("\\/"));
    EXPECT_FALSE(playlistsText.contains('\n'));

    const QJsonArray playlists = listColumn(library, "playlists");
    // Without the foreign switch, only the liked playlist and one other are seeded.
    ASSERT_EQ(playlists.size(), 2);
    // The same on every seeding, as the README lists them.
    EXPECT_EQ(StandinSeed::likedSongsId(), "BFE5DD5E-B448-5A12-A0C8-0D47735EC51D");
    EXPECT_EQ(StandinSeed::roadTripId(), "28466F37-C3B2-5388-BA2F-0AF6BDAA1B7D");
    EXPECT_EQ(StandinSeed::foreignPlaylistId(), "DCF37FC0-79B7-5363-8BD5-D00E120B2A7F");
    struct Expected {
        QString id, name;
        bool liked;
        QStringList titles;
    };
    const Expected expected[] = {
        {StandinSeed::likedSongsId(), "Liked songs", true, {"Tin Roof Rain"}},
        {StandinSeed::roadTripId(), "Road Trip", false, {"Northbound Letters", "Night Bus Cartography"}},
    };
    QList<Song> songs;
    // Indexes `expected` by position. The size ASSERT above keeps `i` within its two entries.
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        const QJsonObject element = playlists[i].toObject();
        EXPECT_EQ(element.keys(), QStringList({"id", "isLikedSongs", "name", "songs"}));
        EXPECT_EQ(element.value("isLikedSongs"), QJsonValue(expected[i].liked));
        const std::optional<Playlist> playlist = Playlist::fromJson(element);
        ASSERT_TRUE(playlist) << "the app decodes it";
        EXPECT_EQ(playlist->idText(), expected[i].id);
        // The stored text must equal the app's own form of the id, not just decode to the same id.
        EXPECT_EQ(element.value("id").toString(), expected[i].id) << "written as the app writes it";
        EXPECT_EQ(playlist->name, expected[i].name);
        EXPECT_EQ(playlist->isLikedSongs, expected[i].liked);
        QStringList titles;
        for (const Song &song : playlist->songs)
            titles.append(song.title);
        EXPECT_EQ(titles, expected[i].titles);
        // The app writes a decoded playlist back the same.
        EXPECT_EQ(playlist->toJson(), element);
        songs += playlist->songs;
    }
    const QJsonArray recent = listColumn(library, "recently_played");
    ASSERT_EQ(recent.size(), 1);
    const std::optional<Song> recentSong = Song::fromJson(recent[0]);
    ASSERT_TRUE(recentSong);
    EXPECT_EQ(recentSong->title, "Porchlight Static");
    // The recent song also survives decoding and re-encoding unchanged.
    EXPECT_EQ(recentSong->toJson(), recent[0].toObject());
    songs.append(*recentSong);

    // Every song is what the app makes of the catalogue's own answer for it.
    for (const Song &song : songs) {
        SCOPED_TRACE(song.title.toStdString());
        const std::optional<Song> fromCatalogue = catalogueSong(song.id);
        ASSERT_TRUE(fromCatalogue);
        // Each seeded song equals what the app builds from the catalogue's answer for its id.
        EXPECT_EQ(song, *fromCatalogue);
        ASSERT_TRUE(song.artworkURL);
        EXPECT_TRUE(song.artworkURL->toString().startsWith(backend.base + "/art/"));
        EXPECT_EQ(send(backend.base, "GET", song.artworkURL->path()).status, 200);
    }
}

// With the foreign switch, the playlists hold a third element another client wrote, whose songs
// are text: the app cannot decode it, while the other two still decode.
TEST_F(StandinTablesTest, TheForeignSwitchAddsAPlaylistTheAppCannotDecode)
{
    ASSERT_EQ(send(backend.base, "POST", "/standin/seed-listener", {{"foreign", "1"}}).status, 200);
    const QJsonObject library = onlyRow(backend.fetch("libraries", backend.token()));
    const QJsonArray playlists = listColumn(library, "playlists");
    ASSERT_EQ(playlists.size(), 3);
    EXPECT_TRUE(Playlist::fromJson(playlists[0]));
    EXPECT_TRUE(Playlist::fromJson(playlists[1]));

    const QJsonObject foreign = playlists[2].toObject();
    EXPECT_EQ(foreign.value("id").toString(), StandinSeed::foreignPlaylistId());
    // The foreign playlist's id is a valid UUID, so the decode failure below comes from its songs
    // alone.
    EXPECT_FALSE(QUuid::fromString(foreign.value("id").toString()).isNull());
    EXPECT_EQ(foreign.value("name").toString(), "Shared by Jo");
    // Songs stored as a string instead of an array is what makes `Playlist::fromJson` fail.
    ASSERT_TRUE(foreign.value("songs").isString());
    EXPECT_EQ(foreign.value("songs").toString(), "see the other app");
    EXPECT_EQ(foreign.value("isLikedSongs"), QJsonValue(false));
    EXPECT_FALSE(Playlist::fromJson(foreign)) << "this version of the app cannot decode it";

    // The rest of the library is as without the switch.
    EXPECT_EQ(listColumn(library, "recently_played").size(), 1);
    EXPECT_EQ(library.value("saved_albums").toString(), "[]");

    // Only recognized switch values and parameter names are accepted, and seeding takes only POST.
    EXPECT_EQ(send(backend.base, "POST", "/standin/seed-listener", {{"foreign", "maybe"}}).status, 400);
    EXPECT_EQ(send(backend.base, "POST", "/standin/seed-listener", {{"who", "mika"}}).status, 400);
    EXPECT_EQ(send(backend.base, "GET", "/standin/seed-listener").status, 404);
}

// Seeding again replaces both rows, neither failing nor adding a second account or row; the
// account and its sessions are kept.
TEST_F(StandinTablesTest, SeedingAgainReplacesTheRows)
{
    services.seedListener(true);
    const QString token = backend.token();
    const QString userId = object(send(backend.base, "GET", "/auth/v1/user", {}, {}, backendHeaders(token)))
                               .value("id").toString();
    ASSERT_FALSE(userId.isEmpty());
    // What the app might have pushed over the listener's rows.
    ASSERT_EQ(backend.upsert("users", {{"email", kEmail}, {"bio", ""}, {"streak", 1}}, token).status, 201);
    // Overwrites the seeded rows, so reseeding must visibly put them back.
    ASSERT_EQ(backend.upsert("libraries", {{"email", kEmail}, {"playlists", "[]"}}, token).status, 201);

    // The sequence 0, 1, 0 checks that the switch adds the third playlist and that a later seeding
    // without it removes it again.
    for (const char *foreign : {"0", "1", "0"}) {
        SCOPED_TRACE(foreign);
        const http::Response again = send(backend.base, "POST", "/standin/seed-listener", {{"foreign", foreign}});
        ASSERT_EQ(again.status, 200);
        const QJsonObject profile = onlyRow(backend.fetch("users", token));
        EXPECT_EQ(profile.value("bio").toString(), "Songs for long drives.");
        EXPECT_EQ(profile.value("streak").toInt(), 42);
        const QJsonObject library = onlyRow(backend.fetch("libraries", token));
        EXPECT_EQ(listColumn(library, "playlists").size(), QByteArray(foreign) == "1" ? 3 : 2);
        // Each seed answer matches the library row that was stored.
        EXPECT_EQ(library, object(again).value("libraries").toObject());
    }
    // The same account: the old session still works, the id is kept, it cannot be made twice.
    EXPECT_EQ(object(send(backend.base, "GET", "/auth/v1/user", {}, {}, backendHeaders(token))).value("id").toString(),
              userId);
    const http::Response signUp = send(backend.base, "POST", "/auth/v1/signup", {},
                                       QJsonDocument(QJsonObject{{"email", kEmail}, {"password", "another1"}}).toJson(),
                                       backendHeaders());
    // A second sign-up for the seeded email is refused, so reseeding did not make a new account.
    EXPECT_EQ(signUp.status, 422);
    EXPECT_EQ(backend.signIn().status, 200);
}

// The program's own switches: "--fault libraries=down" and "--seed-listener-foreign" on its
// command line, then switched through its control address.
TEST(StandinTablesProgram, TheCommandLineSwitchesATableFaultAndSeedsTheListener)
{
    QProcess program;
    program.start(QStringLiteral(SORVANE_STANDIN_PROGRAM),
                  {"--quiet", "--fault", "libraries=down", "--seed-listener-foreign"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The program's first stdout line is its base URL. If that line never comes, its stderr is
    // shown in the failure.
    ASSERT_TRUE(test::waitUntil([&] { return program.canReadLine(); }, 20000)) << program.readAllStandardError().toStdString();
    const Backend backend{QString::fromUtf8(program.readLine()).trimmed()};
    // It listens only on the loopback address.
    ASSERT_TRUE(backend.base.startsWith("http://127.0.0.1:")) << backend.base.toStdString();

    const QJsonObject listed = backend.faultsNow();
    EXPECT_EQ(listed.value("libraries").toString(), "down");
    EXPECT_EQ(listed.value("users").toString(), "none");
    EXPECT_EQ(listed.value("backend").toString(), "none");

    const QString token = backend.token();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(onlyRow(backend.fetch("users", token)).value("username").toString(), "mika");
    // The command-line fault is in force from the first request.
    EXPECT_EQ(backend.fetch("libraries", token).status, 503);

    // One request both clears one table's fault and sets the other's.
    ASSERT_EQ(backend.faults({{"libraries", "none"}, {"users", "reset"}}).status, 200);
    const QJsonArray playlists = listColumn(onlyRow(backend.fetch("libraries", token)), "playlists");
    ASSERT_EQ(playlists.size(), 3);
    EXPECT_TRUE(playlists[2].toObject().value("songs").isString());
    // The artwork addresses name the port the program listens on.
    EXPECT_TRUE(playlists[0].toObject().value("songs")[0]["artworkURL"].toString().startsWith(backend.base + "/art/"));
    // "reset" on users ends in a transport failure rather than an HTTP status.
    EXPECT_EQ(backend.fetch("users", token).outcome, http::Response::Outcome::TransportFailed);

    program.kill();
    program.waitForFinished(10000);

    // A bad table assignment stops the program before it serves anything.
    QProcess refused;
    refused.start(QStringLiteral(SORVANE_STANDIN_PROGRAM), {"--quiet", "--fault", "libraries=revoked"});
    // A bad assignment makes the program exit with code 2 before it prints a base URL.
    ASSERT_TRUE(refused.waitForFinished(20000));
    EXPECT_EQ(refused.exitCode(), 2);
    // Its stderr names the refused assignment.
    EXPECT_TRUE(refused.readAllStandardError().contains("libraries=revoked"));
}
