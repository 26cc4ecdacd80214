// The listener's changes against what the backend holds, end to end through the stand-in, each
// case as a listener meets it: a restart, reads that fail once or overlap, the two rows failing
// on different reads, two listeners on one device, a column this version cannot read or one
// answer garbled, another
// device writing between this device's read and its next change, a playlist holding a song this
// version cannot decode. Each ends with both sides holding every change, and no row holding
// another listener's.
#include "StandinSeed.h"
#include "StandinStateTest.h"

#include <QJsonArray>

#include <chrono>

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinSeed;

namespace {

const QString kMika = StandinSeed::kEmail;
const QString kMikaPassword = StandinSeed::kPassword;

class StandinReferenceTest : public StandinStateTest {
protected:
    void SetUp() override
    {
        StandinStateTest::SetUp();
        services.seedListener(false);
    }

    // The app starting (the backend session was in the old process's memory only); its
    // planned reads and retries wait for runPlanned().
    AppState &startDevice()
    {
        planned.clear();
        AppState &s = restart();
        s.cloudMirror()->setRetryScheduler([this](std::chrono::milliseconds, std::function<void()> fire) {
            planned.append(std::move(fire));
        });
        return s;
    }
    // Time passes: what was planned runs, and what that plans, a few rounds.
    void runPlanned(int rounds = 3)
    {
        for (int i = 0; i < rounds && !planned.isEmpty(); ++i) {
            for (auto &fire : std::exchange(planned, {}))
                fire();
            ASSERT_TRUE(settled());
        }
    }
    void signIn(const QString &email = kMika, const QString &password = kMikaPassword)
    {
        AuthTask *task = finished(state->logIn(email, password, &screen));
        ASSERT_TRUE(task->result()) << task->errorText().toStdString();
        ASSERT_TRUE(settled());
    }

    static QStringList names(const QList<Playlist> &playlists)
    {
        QStringList out;
        for (const Playlist &p : playlists)
            out.append(p.name);
        return out;
    }
    QList<Playlist> backendPlaylistList(const QString &email = kMika)
    {
        const auto row = services.backend().row("libraries", email);
        const LibraryRow read = LibraryRow::fromRow(row.value_or(QJsonObject()));
        return read.playlists.value_or(QList<Playlist>());
    }
    QStringList backendPlaylists(const QString &email = kMika) { return names(backendPlaylistList(email)); }
    QStringList backendLiked(const QString &email = kMika)
    {
        for (const Playlist &p : backendPlaylistList(email))
            if (p.isLikedSongs)
                return songIds(p.songs);
        return {};
    }
    QJsonObject backendProfile(const QString &email = kMika)
    {
        return services.backend().row("users", email).value_or(QJsonObject());
    }
    QStringList devicePlaylists() const { return names(state->playlists()); }
    qsizetype libraryReads()
    {
        qsizetype n = 0;
        for (const RecordedRequest &r : services.server().requestsTo("/rest/v1/libraries"))
            n += r.method == "GET";
        return n;
    }
    qsizetype writes()
    {
        qsizetype n = 0;
        for (const RecordedRequest &r : services.server().requests())
            n += r.method == "POST" && r.path.startsWith("/rest/v1/");
        return n;
    }

    // Another device of the listener's writes a row as it holds it.
    void anotherDeviceWrites(const QString &table, const QJsonObject &row)
    {
        FirebaseService other;
        bool signedIn = false;
        other.signIn(kMika, kMikaPassword, &screen, [&](const FirebaseService::Result<QString> &r) { signedIn = r.ok(); });
        ASSERT_TRUE(waitUntil([&] { return signedIn; }));
        bool done = false;
        other.upsert(table, row, &screen, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    QList<std::function<void()>> planned;
};

} // namespace

// Changes made after a restart (no backend session) were never confirmed; the sign-in after
// them reads while the tables fail once. Nothing of them is lost to the read that follows.
TEST_F(StandinReferenceTest, ChangesMadeAfterARestartOutliveASignInWhoseFirstReadFails)
{
    for (const char *kind : {"down", "truncated"}) {
        SCOPED_TRACE(kind);
        services.seedListener(false);
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        startDevice();
        signIn();
        AppState &s = startDevice();
        ASSERT_TRUE(s.isLoggedIn());
        s.createPlaylist("Offline Mix");
        s.toggleLike(sampleSong("paper-boats"));
        ASSERT_TRUE(s.updateProfile(StandinSeed::kName, StandinSeed::kUsername, "Written offline.").ok());
        ASSERT_TRUE(settled());

        s.logOut();
        fault(QStringLiteral("users=%1").arg(kind));
        fault(QStringLiteral("libraries=%1").arg(kind));
        signIn();
        EXPECT_TRUE(s.isLibraryUnread());
        fault("all=none");
        runPlanned();

        EXPECT_FALSE(s.isLibraryUnread());
        EXPECT_FALSE(s.isProfileUnread());
        EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Road Trip", "Offline Mix"}));
        EXPECT_TRUE(s.isLiked(sampleSong("paper-boats")));
        EXPECT_EQ(s.user().bio, "Written offline.");
        EXPECT_EQ(backendPlaylists(), devicePlaylists());
        EXPECT_TRUE(backendLiked().contains("paper-boats"));
        EXPECT_EQ(backendProfile().value("bio"), "Written offline.");
        EXPECT_FALSE(s.hasUnconfirmedChanges(kMika));
    }
}

// "Try again" pressed again while a read is out, on a link that fails the second request, and
// three taps on a slow link with a song un-liked meanwhile: one read, and what was done in the
// gap stays done.
TEST_F(StandinReferenceTest, TryAgainWhileAReadIsOutWaitsForIt)
{
    AppState &s = startDevice();
    fault("libraries=down");
    signIn();
    ASSERT_TRUE(s.isLibraryUnread());
    s.createPlaylist("Chill");
    s.toggleLike(sampleSong("paper-boats"));
    ASSERT_TRUE(settled());

    fault("libraries=slow:300");
    const qsizetype readsBefore = services.server().requestsTo("/rest/v1/libraries").size();
    s.retryCloudRead();
    ASSERT_TRUE(waitUntil([&] { return services.server().requestsTo("/rest/v1/libraries").size() > readsBefore; }));
    s.toggleLike(sampleSong("paper-boats")); // un-liked in the gap
    fault("libraries=down");                 // the link fails what comes next
    s.retryCloudRead();
    s.retryCloudRead();
    ASSERT_TRUE(waitUntil([&] { return !s.isLibraryUnread(); }));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(s.cloudMirror()->isReadPlanned()) << "nothing is owed after the read that answered";
    EXPECT_EQ(services.server().requestsTo("/rest/v1/libraries").size(), readsBefore + 1 + 1)
        << "one read, and the push after it (which the link failed)";
    fault("all=none");
    runPlanned(); // the push goes again
    EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Road Trip", "Chill"}));
    EXPECT_FALSE(s.isLiked(sampleSong("paper-boats")));

    // At the next sign-in both sides still hold it all.
    s.logOut();
    signIn();
    EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Road Trip", "Chill"}));
    EXPECT_FALSE(s.isLiked(sampleSong("paper-boats")));
    EXPECT_EQ(backendPlaylists(), devicePlaylists());
    EXPECT_FALSE(backendLiked().contains("paper-boats"));
}

// The profile fails on the first read and the library on the next: a song taken out of Liked
// songs in between stays out.
TEST_F(StandinReferenceTest, RowsFailingOnDifferentReadsKeepWhatWasDoneBetween)
{
    AppState &s = startDevice();
    fault("users=down");
    signIn();
    ASSERT_TRUE(s.isProfileUnread());
    ASSERT_FALSE(s.likedPlaylist().songs.isEmpty());
    const Song liked = s.likedPlaylist().songs.first();
    s.toggleLike(liked);
    ASSERT_TRUE(settled());

    fault("users=none");
    fault("libraries=down");
    runPlanned();
    EXPECT_FALSE(s.isProfileUnread());
    fault("all=none");
    s.logOut();
    signIn();
    EXPECT_FALSE(s.isLiked(liked));
    EXPECT_FALSE(backendLiked().contains(liked.id));
    EXPECT_EQ(s.user().name, StandinSeed::kName);
}

// Mika's change waits for her; Ann signs in on the same device while her library cannot be
// read, makes "Chill" and leaves; Mika comes back (or her session is restored at a start and
// the Library shown). Mika's row never holds Ann's playlist, Mika gets her change, and Ann's
// "Chill" reaches Ann's row at her next sign-in.
TEST_F(StandinReferenceTest, TwoListenersOnOneDeviceKeepTheirOwnChanges)
{
    const QString kAnn = "ann@example.com";
    const QString kAnnPassword = "annspassword1";
    for (bool restartOnly : {false, true}) {
        SCOPED_TRACE(restartOnly ? "Mika only restarts" : "Mika signs in");
        services.backend().putListener(
            kAnn, kAnnPassword, QJsonObject{{"email", kAnn}, {"name", "Ann"}, {"username", "ann"}},
            QJsonObject{{"email", kAnn},
                        {"playlists", columnText(QList<Playlist>{samplePlaylist("Liked songs", {"a1"}, true),
                                                                 samplePlaylist("Ann's Gym", {"a2"})})}});
        services.seedListener(false);
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        startDevice();
        signIn();
        AppState *s = &startDevice();
        s->createPlaylist("Mika's Drive"); // not confirmed: no session after the restart
        ASSERT_TRUE(settled());
        s->logOut();

        fault("libraries=down");
        signIn(kAnn, kAnnPassword);
        ASSERT_TRUE(s->isLibraryUnread());
        s->createPlaylist("Chill");
        ASSERT_TRUE(settled());
        fault("all=none");
        s->logOut();
        signIn();
        if (restartOnly) {
            // Mika's session restored at start and the Library shown (its seeding finds nothing
            // to add), then a sign-in again.
            s = &startDevice();
            s->setSavedAlbums(s->savedAlbums());
            ASSERT_TRUE(settled());
            s->logOut();
            signIn();
        }
        EXPECT_TRUE(devicePlaylists().contains("Mika's Drive"));
        EXPECT_FALSE(devicePlaylists().contains("Chill"));
        EXPECT_FALSE(backendPlaylists().contains("Chill")) << "Ann's playlist in Mika's row";
        EXPECT_FALSE(devicePlaylists().contains("Ann's Gym"));
        EXPECT_TRUE(backendPlaylists().contains("Mika's Drive"));

        s->logOut();
        signIn(kAnn, kAnnPassword);
        EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Ann's Gym", "Chill"}));
        EXPECT_EQ(backendPlaylists(kAnn), devicePlaylists());
        EXPECT_FALSE(backendPlaylists(kAnn).contains("Mika's Drive"));
        s->logOut();
    }
}

// Another client wrote the saved albums as an object, which this version cannot read. The row
// is read twice more, as one garbled answer would be; then the column is the backend's: the
// Library says so once, and nothing is read again or written while the listener does nothing
// for ten minutes, while another device renames a playlist; the rename stands.
TEST_F(StandinReferenceTest, AColumnThisVersionCannotReadIsLeftToTheBackend)
{
    const QString kept = "Your saved albums on the server are in a form this version can't show. "
                         "Changes you make to them stay on this device.";
    anotherDeviceWrites("libraries", QJsonObject{{"email", kMika}, {"saved_albums", R"({"albums":[1,2]})"}});
    AppState &s = startDevice();
    const qsizetype reads = libraryReads();
    signIn();
    EXPECT_TRUE(s.isLibraryUnread()) << "read again before it is left to the backend";
    EXPECT_EQ(s.libraryKeptOnDevice(), "");
    runPlanned();
    EXPECT_EQ(libraryReads() - reads, 3);
    EXPECT_FALSE(s.isLibraryUnread());
    EXPECT_TRUE(planned.isEmpty());
    EXPECT_EQ(s.libraryKeptOnDevice(), kept);

    // Another device renames Road Trip.
    QList<Playlist> renamed = backendPlaylistList();
    renamed[1].name = "Road Trip (long way)";
    anotherDeviceWrites("libraries", QJsonObject{{"email", kMika}, {"playlists", columnText(renamed)}});
    // Ten idle minutes: whatever was planned runs, nothing is.
    const qsizetype written = writes();
    for (int minute = 0; minute < 10; ++minute)
        runPlanned();
    EXPECT_TRUE(planned.isEmpty());
    EXPECT_EQ(writes(), written);
    EXPECT_EQ(libraryReads() - reads, 3);
    EXPECT_EQ(backendPlaylists(), (QStringList{"Liked songs", "Road Trip (long way)"}));
    EXPECT_EQ(services.backend().row("libraries", kMika)->value("saved_albums"), R"({"albums":[1,2]})");

    // The next sign-in reads it again as well, then shows the rename; a change then goes out
    // without the column.
    s.logOut();
    EXPECT_EQ(s.libraryKeptOnDevice(), "");
    signIn();
    runPlanned();
    EXPECT_EQ(libraryReads() - reads, 6);
    EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Road Trip (long way)"}));
    EXPECT_EQ(s.libraryKeptOnDevice(), kept);
    s.createPlaylist("Chill");
    ASSERT_TRUE(settled());
    EXPECT_EQ(backendPlaylists(), (QStringList{"Liked songs", "Road Trip (long way)", "Chill"}));
    EXPECT_EQ(services.backend().row("libraries", kMika)->value("saved_albums"), R"({"albums":[1,2]})");
}

// One library answer came garbled on its way (every text a number): it costs a read again, not
// the session. The backend's five playlists show, nothing is said, and a playlist made then
// reaches the backend.
TEST_F(StandinReferenceTest, AOneOffWrongTypedAnswerIsReadAgain)
{
    QList<Playlist> five = backendPlaylistList();
    for (const char *name : {"Gym", "Focus", "Sunday"})
        five.append(samplePlaylist(name, {"x1"}));
    anotherDeviceWrites("libraries", QJsonObject{{"email", kMika}, {"playlists", columnText(five)}});
    const QStringList backends = names(five);
    ASSERT_EQ(backends.size(), 5);

    AppState &s = startDevice();
    fault("libraries=wrong-types");
    signIn();
    fault("all=none");
    EXPECT_TRUE(s.isLibraryUnread());
    EXPECT_NE(devicePlaylists(), backends);
    runPlanned();
    EXPECT_TRUE(planned.isEmpty());
    EXPECT_EQ(devicePlaylists(), backends);
    EXPECT_FALSE(s.isLibraryUnread());
    EXPECT_EQ(s.libraryKeptOnDevice(), "");

    s.createPlaylist("Chill");
    ASSERT_TRUE(settled());
    EXPECT_EQ(backendPlaylists(), backends + QStringList{"Chill"});
    EXPECT_FALSE(s.hasUnconfirmedChanges(kMika));
}

// A sign-in with nothing of its own to write writes nothing: another device's write that
// lands right after this device read the rows stays.
TEST_F(StandinReferenceTest, ASignInWithNothingNewWritesNothingOverAnotherDevicesWrite)
{
    AppState &s = startDevice();
    const qsizetype written = writes();
    signIn();
    s.logOut();
    signIn(); // and the Library's first showing, whose seeding finds nothing to add
    s.setSavedAlbums(s.savedAlbums());
    s.setFollowedArtists(s.followedArtists());
    ASSERT_TRUE(settled());
    EXPECT_EQ(writes(), written);
    QList<Playlist> more = backendPlaylistList();
    more.append(samplePlaylist("From the laptop", {"x1"}));
    anotherDeviceWrites("libraries", QJsonObject{{"email", kMika}, {"playlists", columnText(more)}});
    ASSERT_TRUE(settled());
    EXPECT_EQ(backendPlaylists(), (QStringList{"Liked songs", "Road Trip", "From the laptop"}));
    EXPECT_FALSE(s.hasUnconfirmedChanges(kMika));
}

// A liked-songs playlist one of whose songs another client wrote with wrong types: the device's
// liked songs are the backend's that decode, liking works, and the backend keeps one liked
// playlist with the odd song still in it.
TEST_F(StandinReferenceTest, ALikedPlaylistWithASongThisVersionCannotDecodeStaysOneWorkingPlaylist)
{
    QJsonArray playlists = QJsonDocument::fromJson(
                               services.backend().row("libraries", kMika)->value("playlists").toString().toUtf8())
                               .array();
    QJsonObject liked = playlists[0].toObject();
    QJsonArray songs = liked.value("songs").toArray();
    const QJsonObject odd{{"id", 77}, {"title", 5}, {"artist", "Other app"}};
    songs.append(odd);
    liked.insert("songs", songs);
    playlists[0] = liked;
    anotherDeviceWrites("libraries",
                        QJsonObject{{"email", kMika},
                                    {"playlists", QString::fromUtf8(QJsonDocument(playlists).toJson(QJsonDocument::Compact))}});

    AppState &s = startDevice();
    signIn();
    ASSERT_EQ(s.likedPlaylist().songs.size(), 1);
    s.toggleLike(sampleSong("paper-boats"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(s.isLiked(sampleSong("paper-boats")));

    const QJsonArray back = QJsonDocument::fromJson(
                                services.backend().row("libraries", kMika)->value("playlists").toString().toUtf8())
                                .array();
    int likedPlaylists = 0;
    for (const QJsonValue &p : back) {
        if (!p.toObject().value("isLikedSongs").toBool())
            continue;
        ++likedPlaylists;
        const QJsonArray kept = p.toObject().value("songs").toArray();
        EXPECT_EQ(kept.size(), 3);
        EXPECT_EQ(kept.last(), odd);
    }
    EXPECT_EQ(likedPlaylists, 1);
}

// An owed read after a restart: the notice says a sign-in brings it, and its button does.
TEST_F(StandinReferenceTest, AnOwedReadAfterARestartIsBroughtByTheNextSignIn)
{
    startDevice();
    fault("libraries=down");
    signIn();
    fault("all=none");
    AppState &s = startDevice();
    ASSERT_TRUE(s.isLibraryUnread());
    EXPECT_TRUE(s.cloudReadWaitsForSignIn());
    s.createPlaylist("Offline Mix");
    s.signInToReadCloud();
    ASSERT_FALSE(s.isLoggedIn());
    signIn();
    EXPECT_FALSE(s.isLibraryUnread());
    EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Road Trip", "Offline Mix"}));
    EXPECT_EQ(backendPlaylists(), devicePlaylists());
}
