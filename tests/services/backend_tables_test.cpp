/*
 * Exercises the backend client's table reads, upserts and avatar uploads against a fake backend.
 * Each test signs in through the fixture and drives a service call through run or runVoid, which
 * wait for its completion. It then checks the requests the fake recorded, the rows and objects it
 * holds, and the lines logged. Route overrides and delays steer the fake's answers, so requests
 * and logs are cleared before each phase whose counts are checked.
 */
#include "backend_fixture.h"

#include "platform/http/Http.h"

#include <QJsonArray>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// A fixed instant, installed as the clock in AvatarUpload so the version in the expected URL is
// known, and used as a profile's lastListened.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A completion that came, with nothing in it.
template <typename T>
std::optional<std::optional<T>> nothing()
{
    // The outer optional is engaged and the inner one empty: a completion arrived but carried no
    // URL, as opposed to an empty outer optional.
    return std::optional<std::optional<T>>(std::in_place, std::nullopt);
}

// A read that came back failed, or finding no row.
template <typename T>
std::optional<RowRead<T>> failed()
{
    // Wrapped in an engaged optional so EXPECT_EQ can compare it directly with what fetchUser and
    // fetchLibrary return; failure and missing must stay distinguishable.
    return RowRead<T>::failure();
}
template <typename T>
std::optional<RowRead<T>> missing()
{
    return RowRead<T>::missing();
}

Song song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = "Title " + id;
    s.artist = "Artist";
    s.album = "Album";
    s.duration = 200;
    s.genre = "Pop";
    s.artworkURL = QUrl("https://img.example/" + id + ".jpg");
    return s;
}

// Thin wrappers that pass &owner as the context of each service call and return what the
// completion delivered.
class BackendTablesTest : public BackendTest {
protected:
    bool upsert(const QString &table, const QJsonObject &row)
    {
        return runVoid([&](auto done) { service.upsert(table, row, &owner, done); });
    }
    std::optional<RowRead<UserRow>> fetchUser(const QString &email)
    {
        return run<RowRead<UserRow>>([&](auto done) { service.fetchUserRow(email, &owner, done); });
    }
    std::optional<RowRead<LibraryRow>> fetchLibrary(const QString &email)
    {
        return run<RowRead<LibraryRow>>([&](auto done) { service.fetchLibraryRow(email, &owner, done); });
    }
    std::optional<std::optional<QString>> upload(const QString &email, const QByteArray &jpeg)
    {
        return run<std::optional<QString>>([&](auto done) { service.uploadAvatar(email, jpeg, &owner, done); });
    }
    // Keeps only table traffic, so token refreshes and storage uploads never count toward the REST
    // request totals the tests assert.
    QList<RecordedRequest> restRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto &r : backend.requests())
            if (r.path.startsWith("/rest/v1/"))
                out.append(r);
        return out;
    }
    QList<RecordedRequest> refreshRequests() const { return backend.refreshRequests(); }
    // Exact match against a whole logged line, so prefixes and wording must agree.
    bool logged(const QString &line) const { return logs.lines.contains(line); }
};

TEST_F(BackendTablesTest, UpsertsInsertThenMergeBothRows)
{
    signInAs("ann@x.com");
    UserRow profile{"Ann", "ann", "Hi", 3, kNow, "https://pics/a.jpg"};
    const QJsonObject users = backend::usersRow("ann@x.com", profile);
    // The first upsert inserts; the checks below pin the method, headers and body of that single
    // POST.
    ASSERT_TRUE(upsert("users", users));

    const auto sent = restRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/rest/v1/users");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].header("apikey"), FakeBackend::anonKey().toUtf8());
    EXPECT_EQ(sent[0].header("Prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_EQ(bearerOwner(sent[0]), "ann@x.com");
    EXPECT_EQ(parsedObject(sent[0].body), users);
    EXPECT_EQ(backend.row("users", "ann@x.com"), users);

    // A second upsert with the same email must merge into the existing row: the row count stays at
    // 1 and the changed fields take the new values.
    profile.name = "Ann B";
    profile.lastListened.reset();
    ASSERT_TRUE(upsert("users", backend::usersRow("ann@x.com", profile)));
    ASSERT_EQ(backend.rows("users").size(), 1);
    EXPECT_EQ(backend.row("users", "ann@x.com")->value("name"), "Ann B");
    // A reset lastListened is stored as 0, not dropped from the row.
    EXPECT_EQ(backend.row("users", "ann@x.com")->value("last_listened"), 0);

    // What is written reads back as written.
    Playlist mix;
    mix.name = "Mix";
    mix.songs = {song("2")};
    const QList<Song> recent = {song("1"), song("2")};
    const QList<AlbumItem> albums = {AlbumItem{7, "LP", "Artist", QUrl("https://img.example/lp.jpg"), "1999", 10, 3}};
    const QList<ArtistItem> artists = {ArtistItem{3, "Artist", "Pop"}};
    // The library row reads back with its last two fields empty, because librariesRow receives
    // only the four lists given here.
    ASSERT_TRUE(upsert("libraries", backend::librariesRow("ann@x.com", recent, {mix}, albums, artists)));
    const auto users2 = fetchUser("ann@x.com");
    ASSERT_TRUE(users2 && users2->found());
    EXPECT_EQ(users2->row, profile);
    const auto library = fetchLibrary("ann@x.com");
    ASSERT_TRUE(library && library->found());
    EXPECT_EQ(library->row, (LibraryRow{recent, QList<Playlist>{mix}, albums, artists, {}, {}}));
}

TEST_F(BackendTablesTest, FetchAsksForOneRowByExactAddress)
{
    // "+" and "&" must arrive as written; the server reads a raw "+" as a space.
    for (const QString email : {"ann@x.com", "ann+music@x.com", "o'neil&co@x.com"}) {
        SCOPED_TRACE(email.toStdString());
        backend.http().clearRequests();
        // Signing in as each address makes the expected bearer owner equal to the address being
        // fetched.
        signInAs(email);
        backend.putRow("users", {{"email", email}, {"name", "Name of " + email}});
        const auto row = fetchUser(email);
        ASSERT_TRUE(row && row->found());
        EXPECT_EQ(row->row.name, "Name of " + email);

        const auto sent = restRequests();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, "GET");
        EXPECT_EQ(sent[0].path, "/rest/v1/users");
        EXPECT_EQ(sent[0].rawQuery(), "email=eq." + http::encodeValue(email) + "&limit=1");
        EXPECT_EQ(sent[0].queryItems(), (QList<QPair<QString, QString>>{{"email", "eq." + email}, {"limit", "1"}}));
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        EXPECT_EQ(sent[0].header("apikey"), FakeBackend::anonKey().toUtf8());
        // Reads send no Prefer header, unlike the upserts above.
        EXPECT_EQ(sent[0].header("Prefer"), QByteArray());
        EXPECT_EQ(bearerOwner(sent[0]), email);
    }
}

// "No row" is the backend's word (a 200 with no rows); a read that failed says nothing.
TEST_F(BackendTablesTest, FetchTellsAMissingRowFromAFailedRead)
{
    signInAs("ann@x.com");
    // No row was put, so the fake answers with no rows, and that counts as missing rather than
    // failed.
    EXPECT_EQ(fetchUser("ann@x.com"), missing<UserRow>());
    EXPECT_EQ(fetchLibrary("ann@x.com"), missing<LibraryRow>());
    backend.http().route("GET", "/rest/v1/libraries", FakeHttpServer::json("[]"));
    EXPECT_EQ(fetchLibrary("ann@x.com"), missing<LibraryRow>());

    // Each body here is something other than a JSON array of objects: a bare object, an array with
    // a non-object element, non-JSON text and an empty body. Each must read as failed even though
    // the status is 200.
    for (const QByteArray body : {QByteArray(R"({"email":"ann@x.com"})"), QByteArray(R"([1,{"email":"ann@x.com"}])"),
                                  QByteArray("not json"), QByteArray()}) {
        backend.http().route("GET", "/rest/v1/users", FakeHttpServer::json(body));
        EXPECT_EQ(fetchUser("ann@x.com"), failed<UserRow>()) << body.toStdString();
    }

    backend.http().route("GET", "/rest/v1/users", FakeHttpServer::json("boom\nagain", 500));
    EXPECT_EQ(fetchUser("ann@x.com"), failed<UserRow>());
    // The logged body has its newline turned into a space: "boom\nagain" becomes "boom again",
    // keeping the log to one line.
    EXPECT_TRUE(logged("[FirebaseService] REST GET failed (500): boom again")) << logs.lines.join('\n').toStdString();
}

TEST_F(BackendTablesTest, ExpiredSessionIsRefreshedBeforeUse)
{
    backend.setTokenLifetime(30);   // expires 60 s early, so at once
    signInAs("ann@x.com");
    backend.putRow("users", {{"email", "ann@x.com"}, {"name", "Ann"}});
    const auto row = fetchUser("ann@x.com");
    ASSERT_TRUE(row && row->found());

    // The renewal happens before the read goes out. There is exactly one refresh and one REST
    // request, and that request already carries the renewed token.
    ASSERT_EQ(refreshRequests().size(), 1);
    const auto sent = restRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer fake-access-2");
}

TEST_F(BackendTablesTest, ExpiredSessionWithoutRefreshTokenSendsTheOldToken)
{
    // This sign-in answer holds a short-lived access token but no refresh token, so the session
    // cannot be renewed later.
    backend.http().route("POST", "/auth/v1/token",
                         FakeHttpServer::json(R"({"access_token":"stale","expires_in":30,"user":{"id":"u1"}})"));
    ASSERT_TRUE(signIn("ann@x.com", "pw").ok());
    EXPECT_EQ(fetchUser("ann@x.com"), failed<UserRow>());
    // The only token request is the sign-in itself. The stale token is sent as is, refused with
    // 401, and the read fails without any renewal.
    EXPECT_EQ(backend.requestsTo("/auth/v1/token").size(), 1);
    ASSERT_EQ(restRequests().size(), 1);
    EXPECT_EQ(restRequests()[0].header("Authorization"), "Bearer stale");
    EXPECT_TRUE(logged(R"([FirebaseService] REST GET failed (401): {"code":"PGRST301","details":null,"hint":null,"message":"JWT expired"})"))
        << logs.lines.join('\n').toStdString();
}

TEST_F(BackendTablesTest, RefusedTokenIsRefreshedAndTheRequestSentOnceMore)
{
    signInAs("ann@x.com");
    // The fake now refuses the current access token, so the first upsert attempt is rejected.
    backend.expireAccessTokens();
    ASSERT_TRUE(upsert("users", backend::usersRow("ann@x.com", UserRow{"Ann", "", "", 0, {}, ""})));
    EXPECT_EQ(backend.row("users", "ann@x.com")->value("name"), "Ann");
    const auto sent = restRequests();
    // The first attempt carries a token that no longer maps to an owner. The second carries the
    // renewed one, with the same body and Prefer header, after exactly one refresh.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(bearerOwner(sent[0]), std::nullopt);
    EXPECT_EQ(bearerOwner(sent[1]), "ann@x.com");
    EXPECT_EQ(parsedObject(sent[1].body), parsedObject(sent[0].body));
    EXPECT_EQ(sent[1].header("Prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_EQ(refreshRequests().size(), 1);
}

TEST_F(BackendTablesTest, NoThirdAttemptAndRefreshFailureAreLogged)
{
    signInAs("ann@x.com");
    // Every GET on users is refused, so the retry after the refresh fails too. The test checks
    // that a third attempt is never made and that one line marks the failure as coming after a
    // refresh.
    backend.http().route("GET", "/rest/v1/users", FakeHttpServer::json(R"({"message":"no"})", 401));
    EXPECT_EQ(fetchUser("ann@x.com"), failed<UserRow>());
    EXPECT_EQ(restRequests().size(), 2);
    EXPECT_EQ(logs.lines, QStringList{"[FirebaseService] REST GET failed (401) after refresh"});

    logs.lines.clear();
    backend.http().clearRequests();
    backend.expireAccessTokens();
    // The renewal itself is refused. The upsert still completes, but only the first refused
    // request goes out, and the log shows the session ending before the original 401.
    backend.http().route("POST", "/auth/v1/token", FakeHttpServer::json(R"({"error_code":"refresh_token_not_found"})", 400));
    ASSERT_TRUE(upsert("users", backend::usersRow("ann@x.com", UserRow{})));
    EXPECT_EQ(restRequests().size(), 1);
    EXPECT_EQ(logs.lines, (QStringList{"[FirebaseService] session ended: the backend refused to renew it",
                                       R"([FirebaseService] REST POST failed (401): {"code":"PGRST301","details":null,"hint":null,"message":"JWT expired"})"}));
}

TEST_F(BackendTablesTest, TransportFailuresAndMissingConfiguration)
{
    signInAs("ann@x.com");
    FakeResponse dropped;
    dropped.dropConnection = true;
    // A dropped connection is a transport error: it is logged under the "error:" prefix rather
    // than with a status code.
    backend.http().route("GET", "/rest/v1/libraries", dropped);
    EXPECT_EQ(fetchLibrary("ann@x.com"), failed<LibraryRow>());
    ASSERT_EQ(logs.lines.size(), 1);
    EXPECT_TRUE(logs.lines[0].startsWith("[FirebaseService] REST GET error: ")) << logs.lines[0].toStdString();

    logs.lines.clear();
    // With the base cleared, neither call sends anything. The upsert still completes, the read
    // reports failure, and each logs "Backend not configured".
    setBase("");
    EXPECT_TRUE(upsert("users", backend::usersRow("ann@x.com", UserRow{})));
    EXPECT_EQ(fetchUser("ann@x.com"), failed<UserRow>());
    EXPECT_EQ(logs.lines, (QStringList{"[FirebaseService] REST POST error: Backend not configured",
                                       "[FirebaseService] REST GET error: Backend not configured"}));
}

TEST_F(BackendTablesTest, NothingIsWrittenWithoutABackendSession)
{
    // Without a session, the upsert completes without sending, and the upload completes with no
    // URL. Nothing reaches the fake, and only the POST logs a skip line.
    auto expectNothingSent = [this] {
        backend.http().clearRequests();
        logs.lines.clear();
        EXPECT_TRUE(upsert("users", backend::usersRow("ann@x.com", UserRow{"Someone else", "", "", 0, {}, ""})));
        EXPECT_EQ(upload("ann@x.com", "jpeg"), nothing<QString>());
        EXPECT_EQ(backend.requests().size(), 0);
        EXPECT_EQ(logs.lines, QStringList{"[FirebaseService] REST POST skipped: no backend session"});
    };
    expectNothingSent();
    signInAs("ann@x.com");
    service.signOut();
    // Signing out must leave the client in the same state as never having signed in.
    expectNothingSent();
    EXPECT_TRUE(backend.rows("users").isEmpty());
}

TEST_F(BackendTablesTest, RowsAnsweredAfterLogOutOrSwitchAreDropped)
{
    signInAs("ann@x.com");
    backend.putRow("users", {{"email", "ann@x.com"}, {"name", "Ann"}});
    backend.putRow("libraries", {{"email", "ann@x.com"}, {"playlists", "[]"}});

    // The 300 ms delay keeps the answer in flight across the sign-out. Waiting 600 ms lets it
    // arrive, and its completion must still not run.
    backend.setDelay("/rest/v1/", 300);
    bool userDone = false;
    service.fetchUserRow("ann@x.com", &owner, [&](const RowRead<UserRow> &) { userDone = true; });
    service.signOut();
    QTest::qWait(600);
    EXPECT_FALSE(userDone);

    backend.clearDelays();
    signInAs("ann@x.com");
    backend.setDelay("/rest/v1/", 300);
    bool libraryDone = false;
    service.fetchLibraryRow("ann@x.com", &owner, [&](const RowRead<LibraryRow> &) { libraryDone = true; });
    // Switching to another listener has the same effect as signing out for a read still in flight.
    signInAs("bob@x.com");
    QTest::qWait(600);
    EXPECT_FALSE(libraryDone);
}

TEST_F(BackendTablesTest, ARefusedWriteIsNotRetriedUnderTheNextListener)
{
    signInAs("ann@x.com");
    backend.expireAccessTokens();
    // The delay holds back the refusal of the first attempt until after the switch to bob.
    backend.setDelay("/rest/v1/", 300);
    bool done = false;
    service.upsert("users", backend::usersRow("ann@x.com", UserRow{"Ann", "", "", 0, {}, ""}), &owner, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return restRequests().size() == 1; }));
    backend.clearDelays();
    signInAs("bob@x.com");
    QTest::qWait(600);

    // A refusal that arrives after the switch is dropped: no completion, no second attempt under
    // bob's session and no refresh.
    EXPECT_FALSE(done);
    EXPECT_EQ(restRequests().size(), 1);
    EXPECT_TRUE(refreshRequests().isEmpty());
}

TEST_F(BackendTablesTest, ConcurrentCallsShareOneRefresh)
{
    backend.setTokenLifetime(30);
    signInAs("ann@x.com");
    backend.putRow("users", {{"email", "ann@x.com"}, {"name", "Ann"}});
    backend.putRow("libraries", {{"email", "ann@x.com"}, {"followed_artists", R"([{"id":3,"name":"A","genre":"Pop"}])"}});
    // The token lifetime makes all three calls need a renewal at once. The delayed token answer
    // keeps that renewal pending while the other calls start, so they must share it.
    backend.setDelay("/auth/v1/token", 200);

    std::optional<RowRead<UserRow>> user;
    std::optional<RowRead<LibraryRow>> library;
    bool written = false;
    service.fetchUserRow("ann@x.com", &owner, [&](const RowRead<UserRow> &r) { user = r; });
    service.fetchLibraryRow("ann@x.com", &owner, [&](const RowRead<LibraryRow> &r) { library = r; });
    service.upsert("users", backend::usersRow("ann@x.com", UserRow{"Ann", "", "", 4, {}, ""}), &owner, [&] { written = true; });
    ASSERT_TRUE(waitUntil([&] { return user && library && written; }));

    EXPECT_TRUE(user->found());
    ASSERT_TRUE(library->found());
    EXPECT_EQ(library->row.followedArtists, QList<ArtistItem>{(ArtistItem{3, "A", "Pop"})});
    EXPECT_EQ(backend.row("users", "ann@x.com")->value("streak"), 4);
    // One refresh served all three calls, and every REST request carries the renewed token.
    EXPECT_EQ(refreshRequests().size(), 1);
    for (const auto &r : restRequests())
        EXPECT_EQ(r.header("Authorization"), "Bearer fake-access-2");
}

TEST_F(BackendTablesTest, ARefusalOfAnAlreadyReplacedTokenNeedsNoSecondRefresh)
{
    signInAs("ann@x.com");
    backend.putRow("users", {{"email", "ann@x.com"}, {"name", "Ann"}});
    backend.putRow("libraries", {{"email", "ann@x.com"}, {"playlists", "[]"}});
    backend.expireAccessTokens();
    // The users read is refused first and triggers the refresh. The libraries refusal names a
    // token that has already been replaced, so it is sent again with the new token without a
    // second refresh.
    backend.setDelay("/rest/v1/libraries", 300);   // its 401 comes after the refresh

    std::optional<RowRead<UserRow>> user;
    std::optional<RowRead<LibraryRow>> library;
    service.fetchUserRow("ann@x.com", &owner, [&](const RowRead<UserRow> &r) { user = r; });
    service.fetchLibraryRow("ann@x.com", &owner, [&](const RowRead<LibraryRow> &r) { library = r; });
    ASSERT_TRUE(waitUntil([&] { return user && library; }));
    EXPECT_TRUE(user->found());
    EXPECT_TRUE(library->found());
    EXPECT_EQ(refreshRequests().size(), 1);
}

TEST_F(BackendTablesTest, AvatarUpload)
{
    // The fixed clock makes the version value in the URL predictable.
    Clock::setNow([] { return kNow; });
    signInAs("a.b@x.com");
    const auto first = upload("a.b@x.com", "first-jpeg");
    ASSERT_TRUE(first && *first);
    const QString name = backend::avatarObjectName("a.b@x.com");
    // The ?v= value is kNow in Unix seconds: 12:00 UTC on 2024-05-01 is 1714564800.
    EXPECT_EQ(**first, backend.baseUrl() + "/storage/v1/object/public/avatars/" + name + "?v=1714564800");

    const auto sent = backend.requestsTo("/storage/v1/object/avatars/" + name);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("apikey"), FakeBackend::anonKey().toUtf8());
    EXPECT_EQ(bearerOwner(sent[0]), "a.b@x.com");
    EXPECT_EQ(sent[0].header("Content-Type"), "image/jpeg");
    EXPECT_EQ(sent[0].header("x-upsert"), "true");
    EXPECT_EQ(sent[0].body, "first-jpeg");

    // Another listener whose address differs only in punctuation keeps a picture of their own.
    signInAs("a_b@x.com");
    const auto second = upload("a_b@x.com", "second-jpeg");
    ASSERT_TRUE(second && *second);
    EXPECT_NE(**first, **second);
    EXPECT_EQ(backend.objectNames("avatars").size(), 2);
    EXPECT_EQ(backend.object("avatars", name)->bytes, "first-jpeg");

    // Uploading again replaces the picture.
    signInAs("a.b@x.com");
    // value_or(std::nullopt) turns a completion that never arrived into a false check, the same as
    // an upload with no URL.
    ASSERT_TRUE(upload("a.b@x.com", "newer-jpeg").value_or(std::nullopt));
    EXPECT_EQ(backend.object("avatars", name)->bytes, "newer-jpeg");
    // A successful upload logs nothing.
    EXPECT_TRUE(logs.lines.isEmpty());
}

TEST_F(BackendTablesTest, AvatarUploadFailures)
{
    signInAs("ann@x.com");
    const QString path = "/storage/v1/object/avatars/" + backend::avatarObjectName("ann@x.com");
    // A 500 answer is reported with the generic failure line, with no body or status logged.
    backend.http().route("POST", path, FakeHttpServer::json(R"({"error":"boom"})", 500));
    EXPECT_EQ(upload("ann@x.com", "jpeg"), nothing<QString>());
    EXPECT_EQ(logs.lines, QStringList{"[FirebaseService] avatar upload failed"});

    logs.lines.clear();
    FakeResponse dropped;
    dropped.dropConnection = true;
    // A dropped connection is logged under the "error:" prefix instead, followed by the
    // transport's message.
    backend.http().route("POST", path, dropped);
    EXPECT_EQ(upload("ann@x.com", "jpeg"), nothing<QString>());
    ASSERT_EQ(logs.lines.size(), 1);
    EXPECT_TRUE(logs.lines[0].startsWith("[FirebaseService] avatar upload error: ")) << logs.lines[0].toStdString();
}

} // namespace
