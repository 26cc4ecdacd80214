/*
 * Tests AppState, covering start-up, write-back, cleaning rules, the library, the streak and the
 * playlists model. Start-up loads each settings key and rejects bad values, and write-back stores
 * changes and mirrors them to the cloud callback when signed in. Cleaning and validation rules
 * apply to names, emails, usernames and passwords. The library covers likes, downloads, playlists,
 * albums, artists, searches and history, and the listening streak counts calendar days by a manual
 * clock. Each test gets fresh settings, a unique account-database path and its own notification
 * center. start() destroys the previous AppState, which flushes its writes, before building a new
 * one, so a second start reads what the first left behind. stored() flushes pending writes before
 * handing out the settings store.
 */
#include "state/AppState.h"

#include "platform/haptics/Haptics.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/settings/SettingsStore.h"
#include "services/NotificationManager.h"

#include "ManualClock.h"
#include "StoreCrash.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUuid>

using namespace sorvane;

namespace {

// All fields are filled, and the artwork URL is derived from the id, so record comparisons check
// more than the id.
Song song(const QString &id, const QString &title = "Title")
{
    Song s;
    s.id = id;
    s.title = title;
    s.artist = "Artist";
    s.album = "Album";
    s.duration = 200;
    s.genre = "Pop";
    s.artworkURL = QUrl("https://example.com/a/" + id + ".jpg");
    return s;
}

AlbumItem album(qint64 id, const QString &title = "Album")
{
    AlbumItem a;
    a.id = id;
    a.title = title;
    a.artist = "Artist";
    a.year = "2020";
    a.trackCount = 10;
    return a;
}

ArtistItem artist(qint64 id, const QString &name = "Artist")
{
    ArtistItem a;
    a.id = id;
    a.name = name;
    a.genre = "Rock";
    return a;
}

QStringList ids(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &s : songs)
        out.append(s.id);
    return out;
}

// Works for any list of records with an id member, such as AlbumItem and ArtistItem.
template <typename T>
QList<qint64> numericIds(const QList<T> &items)
{
    QList<qint64> out;
    for (const T &i : items)
        out.append(i.id);
    return out;
}

// Every key AppState stores. A first start must write none of them.
const char *const kAllKeys[] = {AppState::kSessionKey, AppState::kOnboardedKey, AppState::kGenresKey,
                                AppState::kRecentSearchesKey, AppState::kRecentlyPlayedKey, AppState::kPlaylistsKey,
                                AppState::kSavedAlbumsKey, AppState::kFollowedArtistsKey,
                                AppState::kDownloadedSongsKey, AppState::kStreakKey, AppState::kLastListenedKey};

} // namespace

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::freshSettings();
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        dbPath = test::tempRoot() + "/db-" + unique + "/accounts.sqlite";
        NotificationCenter::setCurrent(
            std::make_unique<NotificationCenter>(test::tempRoot() + "/notifications-" + unique + ".json"));
        // Recorded haptics are cleared so each test sees only its own feedback.
        Haptics::clearRecorded();
    }
    void TearDown() override
    {
        // The state is destroyed first, flushing its writes, and only then is the notification
        // center removed.
        state.reset();
        NotificationCenter::setCurrent(nullptr);
    }

    // Destroying the previous state flushes its writes, as quitting does.
    AppState &start()
    {
        // The old state is destroyed before the new one is built, so its pending writes are on
        // disk before the new one reads them.
        state.reset();
        state = std::make_unique<AppState>(dbPath);
        // Each mirror call is counted and its snapshot kept, so tests can check both how often and
        // what was sent.
        state->setMirror([this](const CloudSnapshot &s) {
            ++mirrors;
            lastSnapshot = s;
        });
        return *state;
    }

    SettingsStore &stored()
    {
        // The state may hold writes not yet flushed. Flushing first makes the settings store show
        // what the state has assigned so far. Before any start there is no state to flush.
        if (state)
            state->flushPending();
        return SettingsStore::shared();
    }

    QJsonArray storedArray(const char *key)
    {
        const auto bytes = stored().bytesValue(key);
        // A missing key reads as an empty array, as does bytes that are not a JSON array.
        return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
    }

    void seedAccount(const QString &email, const QString &username = QString())
    {
        // The account is written straight through AccountStore, as a previous session would have
        // left it. No username is given by default, which leaves the account needing profile
        // setup.
        auto store = AccountStore::open(dbPath);
        ASSERT_TRUE(store);
        auto a = std::make_shared<Account>(email, "Ann", username, "bio", "", "", std::nullopt, "google",
                                           QDateTime::currentDateTimeUtc());
        a->avatarURL = "https://example.com/ann.jpg";
        store->insert(a);
        ASSERT_FALSE(store->save());
    }

    // Local times set on this clock drive the streak and the last-listened date.
    test::ManualClock clock;
    QString dbPath;
    std::unique_ptr<AppState> state;
    int mirrors = 0;
    std::optional<CloudSnapshot> lastSnapshot;
};

// ---- Start-up ----

TEST_F(AppStateTest, FirstStartGivesTheDefaultsAndStoresNothing)
{
    // Nothing is stored yet, so every value is its default and the only playlist is an empty
    // liked-songs list.
    AppState &s = start();
    EXPECT_FALSE(s.hasCompletedOnboarding());
    EXPECT_TRUE(s.selectedGenres().isEmpty());
    EXPECT_TRUE(s.recentSearches().isEmpty());
    EXPECT_TRUE(s.recentlyPlayed().isEmpty());
    ASSERT_EQ(s.playlists().size(), 1);
    EXPECT_EQ(s.playlists().first().name, "Liked songs");
    EXPECT_TRUE(s.playlists().first().isLikedSongs);
    EXPECT_TRUE(s.playlists().first().songs.isEmpty());
    EXPECT_TRUE(s.savedAlbums().isEmpty());
    EXPECT_TRUE(s.followedArtists().isEmpty());
    EXPECT_TRUE(s.downloadedSongs().isEmpty());
    EXPECT_EQ(s.listeningStreak(), 0);
    EXPECT_FALSE(s.lastListenedDate());
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_TRUE(s.user().isEmpty());
    EXPECT_FALSE(s.pendingVerification());
    EXPECT_FALSE(s.needsProfileSetup());
    EXPECT_NE(s.accountStore(), nullptr);

    // Loading defaults must not write them back.
    for (const char *key : kAllKeys)
        EXPECT_FALSE(stored().contains(key)) << key;

    const QUuid firstId = s.playlists().first().id;
    // The default liked playlist was never stored, so each start makes it with a new id.
    EXPECT_NE(start().playlists().first().id, firstId);
}

TEST_F(AppStateTest, EveryKeySurvivesARestart)
{
    seedAccount("ann@example.com", "ann");
    // A stored session email that matches a seeded account should sign the user in after the
    // restart.
    stored().setString(AppState::kSessionKey, "ann@example.com");
    clock.setLocal("2024-06-12T09:30:00");
    {
        AppState &s = start();
        s.setHasCompletedOnboarding(true);
        s.setSelectedGenres({"Jazz", "Rock"});
        s.addRecentSearch("first");
        s.addRecentSearch("second");
        s.recordPlay(song("p1"));
        s.recordPlay(song("p2"));
        s.toggleLike(song("liked"));
        s.createPlaylist("Road trip");
        s.addSong(song("r1"), s.playlists().last().id);
        s.toggleSaveAlbum(album(11));
        s.toggleFollow(artist(21));
        s.addDownload(song("d1"));
    }
    // start() destroys the first state, which flushes every change above, and then loads a new
    // one.
    AppState &s = start();
    EXPECT_TRUE(s.hasCompletedOnboarding());
    EXPECT_EQ(s.selectedGenres(), QStringList({"Jazz", "Rock"}));
    // Recent searches and plays come back newest first.
    EXPECT_EQ(s.recentSearches(), QStringList({"second", "first"}));
    EXPECT_EQ(ids(s.recentlyPlayed()), QStringList({"p2", "p1"}));
    EXPECT_EQ(s.recentlyPlayed().first(), song("p2"));
    ASSERT_EQ(s.playlists().size(), 2);
    EXPECT_EQ(ids(s.playlists().at(0).songs), QStringList({"liked"}));
    EXPECT_EQ(s.playlists().at(1).name, "Road trip");
    EXPECT_EQ(ids(s.playlists().at(1).songs), QStringList({"r1"}));
    EXPECT_EQ(numericIds(s.savedAlbums()), QList<qint64>({11}));
    EXPECT_EQ(numericIds(s.followedArtists()), QList<qint64>({21}));
    EXPECT_EQ(ids(s.downloadedSongs()), QStringList({"d1"}));
    // Two plays on one day count that day once, for a streak of 1.
    EXPECT_EQ(s.listeningStreak(), 1);
    ASSERT_TRUE(s.lastListenedDate());
    // The stored date is the time of the first play, because a later play on the same day keeps
    // the date.
    EXPECT_EQ(*s.lastListenedDate(), clock.now());
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_EQ(s.user().email, "ann@example.com");
    EXPECT_EQ(s.user().username, "ann");
    EXPECT_EQ(s.user().avatarURL, "https://example.com/ann.jpg");
    // The ids beside the lists are rebuilt from what was loaded.
    EXPECT_TRUE(s.isLiked(song("liked")));
    EXPECT_TRUE(s.isDownloaded(song("d1")));
    EXPECT_TRUE(s.isAlbumSaved(album(11)));
    EXPECT_TRUE(s.isFollowing(21));
}

// Start-up decodes the store on a worker; what it gives must be what a plain start reads,
// and a decode of a store that was swapped out since must not be taken for the new one's.
TEST_F(AppStateTest, APreloadedStartReadsWhatAPlainStartReadsOfTheSameStore)
{
    {
        AppState &s = start();
        s.setHasCompletedOnboarding(true);
        s.setSelectedGenres({"Jazz"});
        s.recordPlay(song("p1"));
        s.toggleLike(song("liked"));
        s.toggleSaveAlbum(album(11));
        s.toggleFollow(artist(21));
        s.addDownload(song("d1"));
    }
    // The state is destroyed so its writes reach disk before either of the two starts below reads
    // them.
    state.reset();
    // This state loads synchronously. The next one is started after preloadStoredValues(), so it
    // takes the values decoded ahead of time, and every field must match.
    AppState plain(dbPath);
    AppState::preloadStoredValues();
    AppState &preloaded = start();
    EXPECT_EQ(preloaded.hasCompletedOnboarding(), plain.hasCompletedOnboarding());
    EXPECT_EQ(preloaded.selectedGenres(), plain.selectedGenres());
    EXPECT_EQ(preloaded.recentlyPlayed(), plain.recentlyPlayed());
    EXPECT_EQ(preloaded.playlists(), plain.playlists());
    EXPECT_EQ(numericIds(preloaded.savedAlbums()), numericIds(plain.savedAlbums()));
    EXPECT_EQ(numericIds(preloaded.followedArtists()), numericIds(plain.followedArtists()));
    EXPECT_EQ(preloaded.downloadedSongs(), plain.downloadedSongs());
    EXPECT_EQ(preloaded.listeningStreak(), plain.listeningStreak());
    EXPECT_EQ(preloaded.lastListenedDate(), plain.lastListenedDate());
    EXPECT_TRUE(preloaded.isLiked(song("liked")));

    state.reset();
    // The preload is taken from the old settings and then the settings are replaced. The next
    // start must notice the store changed and read defaults, not the stale decode.
    AppState::preloadStoredValues();
    test::freshSettings();
    AppState &afresh = start();
    EXPECT_FALSE(afresh.hasCompletedOnboarding());
    EXPECT_FALSE(afresh.isLiked(song("liked")));
    EXPECT_TRUE(afresh.downloadedSongs().isEmpty());
}

TEST_F(AppStateTest, ABurstOfChangesRightBeforeQuittingIsKeptWhole)
{
    {
        AppState &s = start();
        // All 30 toggles happen in one state right before it is destroyed, so the flush at
        // destruction must carry the final list.
        for (int i = 0; i < 30; ++i)
            s.toggleLike(song(QString::number(i % 7)));
        s.setListeningStreak(4);
        // Only the last of two quick streak writes should survive.
        s.setListeningStreak(5);
    }
    // 30 toggles over 7 songs: songs 0 and 1 were toggled five times, the others four.
    AppState &s = start();
    // Song 1 was last liked at i = 29, after song 0 at i = 28, so it is at the front.
    EXPECT_EQ(ids(s.playlists().first().songs), QStringList({"1", "0"}));
    EXPECT_EQ(s.listeningStreak(), 5);
}

TEST_F(AppStateTest, StoredFormsAreTheCodedRecords)
{
    AppState &s = start();
    s.setHasCompletedOnboarding(true);
    s.setSelectedGenres({"Hip-Hop/Rap"});
    s.toggleLike(song("x"));
    s.setListeningStreak(3);
    s.setLastListenedDate(QDateTime::fromMSecsSinceEpoch(1718200000250, Qt::UTC));
    s.saveSession("a@example.com");

    // The onboarding flag is stored as a bool, not as a number or text.
    EXPECT_EQ(stored().boolValue(AppState::kOnboardedKey), true);
    // Genres are stored as compact JSON bytes, with the slash written as \/.
    EXPECT_EQ(stored().bytesValue(AppState::kGenresKey), QByteArray(R"(["Hip-Hop\/Rap"])"));
    const auto playlists = fromJsonArray<Playlist>(storedArray(AppState::kPlaylistsKey));
    ASSERT_TRUE(playlists);
    EXPECT_EQ(*playlists, s.playlists());
    EXPECT_EQ(stored().intValue(AppState::kStreakKey), 3);
    // The date is stored as seconds in a double: 1718200000250 ms becomes 1718200000.25.
    EXPECT_EQ(stored().doubleValue(AppState::kLastListenedKey), 1718200000.25);
    EXPECT_EQ(stored().stringValue(AppState::kSessionKey), "a@example.com");

    s.forgetSession();
    // Forgetting the session removes its key rather than storing an empty string.
    EXPECT_FALSE(stored().contains(AppState::kSessionKey));
}

TEST_F(AppStateTest, UnreadableEntriesAreSkippedOneByOne)
{
    const QJsonObject goodSong = song("ok").toJson();
    // A liked playlist with a fixed id and one unreadable song among good ones.
    const QJsonObject likedWithBadSong{{"id", "6F1A3C1E-8C4B-4F7A-9E59-3E8C2B1D0A11"}, {"name", "Liked songs"},
                                       {"songs", QJsonArray{goodSong, QJsonObject{{"id", "broken"}}}},
                                       {"isLikedSongs", true}};
    // A library-sized list decodes in slices: a bad song in a late slice costs only that song.
    QJsonArray librarySongs;
    QStringList libraryIds;
    // A list of 9000 songs with a broken entry inserted at index 8500, making 9001 entries in all.
    // Decoding skips just that entry and keeps the 9000 good ids in order.
    for (int i = 0; i < 9000; ++i) {
        librarySongs.append(song(QString::number(i)).toJson());
        libraryIds.append(QString::number(i));
    }
    librarySongs.insert(8500, QJsonObject{{"id", "broken"}});
    QJsonObject libraryWithBadSong = likedWithBadSong;
    libraryWithBadSong.insert("songs", librarySongs);
    struct Case {
        const char *key;
        QJsonDocument stored;
        std::function<void(const AppState &)> check;
        bool logs;
    };
    // Each case stores one bad value under one key. The check then sees only the readable entries,
    // and one log line tagged "[AppState] " is expected per case unless the case says otherwise.
    const Case cases[] = {
        {AppState::kRecentlyPlayedKey, QJsonDocument(QJsonArray{goodSong, QJsonObject{{"id", 1}}}),
         [](const AppState &s) { EXPECT_EQ(ids(s.recentlyPlayed()), QStringList({"ok"})); }, true},
        {AppState::kSavedAlbumsKey, QJsonDocument(QJsonArray{"x", album(5).toJson()}),
         [](const AppState &s) { EXPECT_EQ(numericIds(s.savedAlbums()), QList<qint64>({5})); }, true},
        {AppState::kGenresKey, QJsonDocument(QJsonArray{"Rock", 5, "Pop"}),
         [](const AppState &s) { EXPECT_EQ(s.selectedGenres(), QStringList({"Rock", "Pop"})); }, true},
        {AppState::kPlaylistsKey, QJsonDocument(QJsonArray{likedWithBadSong}),
         [](const AppState &s) {
             ASSERT_EQ(s.playlists().size(), 1);
             EXPECT_EQ(ids(s.playlists().first().songs), QStringList({"ok"}));
         }, true},
        {AppState::kPlaylistsKey, QJsonDocument(QJsonArray{libraryWithBadSong}),
         [&](const AppState &s) {
             ASSERT_EQ(s.playlists().size(), 1);
             EXPECT_EQ(ids(s.playlists().first().songs), libraryIds);
             // The liked-id set is built from the late slices too.
             EXPECT_TRUE(s.isLiked(song("8999")));
             EXPECT_FALSE(s.isLiked(song("broken")));
         }, true},
        // Nothing readable: the default.
        {AppState::kPlaylistsKey, QJsonDocument(QJsonArray{QJsonObject{{"name", "no id"}}}),
         [](const AppState &s) {
             ASSERT_EQ(s.playlists().size(), 1);
             EXPECT_TRUE(s.playlists().first().isLikedSongs);
         }, true},
        {AppState::kFollowedArtistsKey, QJsonDocument(QJsonObject{{"not", "a list"}}),
         [](const AppState &s) { EXPECT_TRUE(s.followedArtists().isEmpty()); }, true},
        // A stored empty list is a list, not a missing one.
        {AppState::kPlaylistsKey, QJsonDocument(QJsonArray{}),
         [](const AppState &s) { EXPECT_TRUE(s.playlists().isEmpty()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Settings are reset per case, so one case's key cannot affect the next.
        test::freshSettings();
        SettingsStore::shared().setBytes(c.key, c.stored.toJson());
        test::LogRecorder logs;
        start();
        c.check(*state);
        // The joined log lines are printed when the count is wrong.
        EXPECT_EQ(logs.lines.size(), c.logs ? 1 : 0) << logs.lines.join('|').toStdString();
        for (const QString &line : std::as_const(logs.lines))
            EXPECT_TRUE(line.startsWith("[AppState] ")) << line.toStdString();
    }
}

TEST_F(AppStateTest, OutOfRangeOrWrongTypedValuesTakeTheirDefaultWithALogLine)
{
    // The caps are 10 searches and 12 songs in history. Eleven searches and thirteen songs are one
    // over, and ten searches is exactly at the cap.
    QJsonArray elevenSearches, thirteenSongs, tenSearches;
    for (int i = 0; i < 11; ++i)
        elevenSearches.append(QString("q%1").arg(i));
    for (int i = 0; i < 10; ++i)
        tenSearches.append(QString("q%1").arg(i));
    for (int i = 0; i < 13; ++i)
        thirteenSongs.append(song(QString::number(i)).toJson());
    struct Case {
        const char *name;
        std::function<void(SettingsStore &)> store;
        std::function<void(const AppState &)> check;
        bool logs;
    };
    // Wrong types count as unreadable: an int where a bool belongs, text where an int belongs, and
    // a string list where JSON bytes are expected. A list over its cap is dropped whole rather
    // than trimmed.
    const Case cases[] = {
        {"negative streak", [](SettingsStore &s) { s.setInt(AppState::kStreakKey, -5); },
         [](const AppState &s) { EXPECT_EQ(s.listeningStreak(), 0); }, true},
        {"streak as text", [](SettingsStore &s) { s.setString(AppState::kStreakKey, "7"); },
         [](const AppState &s) { EXPECT_EQ(s.listeningStreak(), 0); }, true},
        {"onboarded as a number", [](SettingsStore &s) { s.setInt(AppState::kOnboardedKey, 1); },
         [](const AppState &s) { EXPECT_FALSE(s.hasCompletedOnboarding()); }, true},
        {"searches over the cap", [&](SettingsStore &s) { s.setBytes(AppState::kRecentSearchesKey, QJsonDocument(elevenSearches).toJson()); },
         [](const AppState &s) { EXPECT_TRUE(s.recentSearches().isEmpty()); }, true},
        {"searches as a list of texts", [](SettingsStore &s) { s.setStringList(AppState::kRecentSearchesKey, {"a"}); },
         [](const AppState &s) { EXPECT_TRUE(s.recentSearches().isEmpty()); }, true},
        {"recently played over the cap", [&](SettingsStore &s) { s.setBytes(AppState::kRecentlyPlayedKey, QJsonDocument(thirteenSongs).toJson()); },
         [](const AppState &s) { EXPECT_TRUE(s.recentlyPlayed().isEmpty()); }, true},
        // At the caps: kept whole.
        {"searches at the cap", [&](SettingsStore &s) { s.setBytes(AppState::kRecentSearchesKey, QJsonDocument(tenSearches).toJson()); },
         [](const AppState &s) { EXPECT_EQ(s.recentSearches().size(), 10); }, false},
        {"streak of 0", [](SettingsStore &s) { s.setInt(AppState::kStreakKey, 0); },
         [](const AppState &s) { EXPECT_EQ(s.listeningStreak(), 0); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::freshSettings();
        c.store(SettingsStore::shared());
        test::LogRecorder logs;
        start();
        c.check(*state);
        EXPECT_EQ(logs.lines.size(), c.logs ? 1 : 0) << logs.lines.join('|').toStdString();
    }
}

TEST_F(AppStateTest, ReadableEntriesAreStoredAgainOnTheNextChange)
{
    SettingsStore::shared().setBytes(AppState::kRecentlyPlayedKey,
                                     QJsonDocument(QJsonArray{song("old").toJson(), QJsonObject{}}).toJson());
    // The empty object was skipped at load, so the next change rewrites the list with only the new
    // song and the readable old one.
    start().recordPlay(song("new"));
    const auto kept = fromJsonArray<Song>(storedArray(AppState::kRecentlyPlayedKey));
    ASSERT_TRUE(kept);
    EXPECT_EQ(ids(*kept), QStringList({"new", "old"}));
}

TEST_F(AppStateTest, LastListeningDateRules)
{
    // Zero and negative seconds both read as no date.
    for (double storedSeconds : {0.0, -12.5}) {
        stored().setDouble(AppState::kLastListenedKey, storedSeconds);
        EXPECT_FALSE(start().lastListenedDate()) << storedSeconds;
    }
    stored().setDouble(AppState::kLastListenedKey, 1718200000.5);
    ASSERT_TRUE(start().lastListenedDate());
    // Half a second in storage comes back as 500 ms.
    EXPECT_EQ(state->lastListenedDate()->toMSecsSinceEpoch(), 1718200000500);

    // Clearing the date removes its key, so the old date does not come back.
    state->setLastListenedDate(std::nullopt);
    EXPECT_FALSE(stored().contains(AppState::kLastListenedKey));
    EXPECT_FALSE(start().lastListenedDate());
}

TEST_F(AppStateTest, SavedSessionIsRestoredOnlyForAKnownAccount)
{
    stored().setString(AppState::kSessionKey, "ghost@example.com");
    // An email with no account in the store does not sign in, and the session key is left
    // untouched.
    EXPECT_FALSE(start().isLoggedIn());
    EXPECT_EQ(stored().stringValue(AppState::kSessionKey), "ghost@example.com");

    seedAccount("ann@example.com");
    stored().setString(AppState::kSessionKey, "ann@example.com");
    AppState &s = start();
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_EQ(s.user().name, "Ann");
    EXPECT_EQ(s.user().bio, "bio");
    // The seeded account has no username, so it needs profile setup right after being restored.
    EXPECT_TRUE(s.needsProfileSetup());
    // Restoring a session does not mirror anything.
    EXPECT_EQ(mirrors, 0);

    // Without a usable account store nobody is signed in.
    state.reset();
    QFile::remove(dbPath);
    // A directory replaces the database file, so the account store cannot open and start() comes
    // up with no store and nobody signed in.
    QDir().mkpath(dbPath);
    EXPECT_FALSE(start().isLoggedIn());
    EXPECT_EQ(state->accountStore(), nullptr);
}

// ---- Write-back ----

TEST_F(AppStateTest, EveryAssignmentWritesItsKeyAndMirrorsWhereAsked)
{
    struct Case {
        const char *key; // nullptr: not stored
        bool mirrored;
        std::function<void(AppState &)> assignSameValue;
    };
    const Case cases[] = {
        {AppState::kOnboardedKey, false, [](AppState &s) { s.setHasCompletedOnboarding(s.hasCompletedOnboarding()); }},
        {AppState::kGenresKey, false, [](AppState &s) { s.setSelectedGenres(s.selectedGenres()); }},
        {AppState::kRecentSearchesKey, false, [](AppState &s) { s.setRecentSearches(s.recentSearches()); }},
        {AppState::kRecentlyPlayedKey, true, [](AppState &s) { s.setRecentlyPlayed(s.recentlyPlayed()); }},
        {AppState::kPlaylistsKey, true, [](AppState &s) { s.setPlaylists(s.playlists()); }},
        {AppState::kSavedAlbumsKey, true, [](AppState &s) { s.setSavedAlbums(s.savedAlbums()); }},
        {AppState::kFollowedArtistsKey, true, [](AppState &s) { s.setFollowedArtists(s.followedArtists()); }},
        {AppState::kDownloadedSongsKey, false, [](AppState &s) { s.setDownloadedSongs(s.downloadedSongs()); }},
        {AppState::kStreakKey, true, [](AppState &s) { s.setListeningStreak(s.listeningStreak()); }},
        {AppState::kLastListenedKey, true, [](AppState &s) { s.setLastListenedDate(s.lastListenedDate()); }},
        {nullptr, true, [](AppState &s) { s.setUser(s.user()); }},
    };
    AppState &s = start();
    // A date is set first because assigning nullopt removes the key, and the check needs a value
    // to be written.
    s.setLastListenedDate(clock.now());
    for (bool signedIn : {false, true}) {
        s.setLoggedIn(signedIn);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.key ? c.key : "user") + (signedIn ? " signed in" : " signed out"));
            if (c.key)
                stored().remove(c.key);
            const int before = mirrors;
            c.assignSameValue(s);
            if (c.key)
                EXPECT_TRUE(stored().contains(c.key));
            EXPECT_EQ(mirrors - before, signedIn && c.mirrored ? 1 : 0);
        }
    }
}

TEST_F(AppStateTest, MirrorSnapshotCarriesTheCurrentState)
{
    AppState &s = start();
    s.setLoggedIn(true);
    UserProfile p;
    p.email = "ann@example.com";
    p.name = "Ann";
    s.setUser(p);
    s.toggleFollow(artist(3));
    s.toggleLike(song("a"));
    // The snapshot is taken after the last change, so it holds the profile, the like and the
    // follow together.
    ASSERT_TRUE(lastSnapshot);
    EXPECT_EQ(lastSnapshot->profile.email, "ann@example.com");
    EXPECT_EQ(ids(lastSnapshot->playlists.first().songs), QStringList({"a"}));
    EXPECT_EQ(numericIds(lastSnapshot->followedArtists), QList<qint64>({3}));
}

TEST_F(AppStateTest, NeedsProfileSetupOnlyWhileSignedInWithoutUsername)
{
    AppState &s = start();
    // The spy should fire exactly twice: false to true when signing in without a username, and
    // true to false when the username is set. The later changes keep the value false and emit
    // nothing.
    QSignalSpy spy(&s, &AppState::needsProfileSetupChanged);
    UserProfile p;
    p.email = "a@example.com";
    s.setUser(p);
    EXPECT_FALSE(s.needsProfileSetup());
    s.setLoggedIn(true);
    EXPECT_TRUE(s.needsProfileSetup());
    p.username = "ann";
    s.setUser(p);
    EXPECT_FALSE(s.needsProfileSetup());
    s.setLoggedIn(false);
    p.username.clear();
    s.setUser(p);
    EXPECT_FALSE(s.needsProfileSetup());
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(AppStateTest, PendingSignupKeepsThePasswordAwayFromQml)
{
    AppState &s = start();
    s.setPendingVerification(PendingSignup{"Ann", "ann@example.com", "secret-pw"});
    const QVariant exposed = s.property("pendingVerification");
    ASSERT_TRUE(exposed.isValid());
    // The password is not a property of the PendingSignup gadget, so QML cannot read it, while C++
    // still can.
    EXPECT_EQ(PendingSignup::staticMetaObject.indexOfProperty("password"), -1);
    EXPECT_EQ(s.pendingVerification()->password, "secret-pw");

    QSignalSpy spy(&s, &AppState::pendingVerificationChanged);
    // Assigning null through the property system clears the sign-up and emits once.
    s.setProperty("pendingVerification", QVariant::fromValue(nullptr));
    EXPECT_FALSE(s.pendingVerification());
    EXPECT_EQ(spy.count(), 1);
}

// ---- Cleaning and validation ----

TEST(AppStateCleaning, CleanText)
{
    struct Case { QString in; int max; QString out; };
    // The control character is dropped and the text trimmed. The cap counts user-visible
    // characters after trimming, so "abc def" cut to 4 keeps "abc ". An e followed by a combining
    // accent counts as one character, so a cap of 2 keeps two accented e's. The emoji surrogate
    // pairs count one each. Format, unassigned, tag and lone surrogate code points are removed,
    // and a cap of 0 gives an empty string.
    const Case cases[] = {
        {QString::fromUtf8("  Anna\a  "), 60, "Anna"},
        {"abc def", 4, "abc "}, // the cap comes after trimming
        {QString::fromUtf8("\n\tTab line\r\n"), 60, "Tab line"},
        {QString::fromUtf8("\u3000wide\u2028"), 60, "wide"},
        {QString::fromUtf8("a\u200Bb\u00ADc"), 60, "abc"},          // format characters
        {QString::fromUtf8("x\uFFFFy\U000E0001z"), 60, "xyz"},       // unassigned and tag
        {QString(QChar(0xD800)) + "lone", 60, "lone"},               // a half surrogate pair
        {QString::fromUtf8("e\u0301e\u0301e\u0301"), 2, QString::fromUtf8("e\u0301e\u0301")},
        {QString::fromUtf8("\U0001F3B5\U0001F3B5\U0001F3B5"), 2, QString::fromUtf8("\U0001F3B5\U0001F3B5")},
        {"   ", 10, ""},
        {"abc", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppState::cleanText(c.in, c.max), c.out) << c.in.toStdString();
}

TEST(AppStateCleaning, EmailAddresses)
{
    // Cleaning trims and lowercases the whole address, domain included.
    const auto cleaned = AppState::cleanEmail("  Someone.Else@Example.COM \n");
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(*cleaned, "someone.else@example.com");
    EXPECT_TRUE(AppState::isValidEmail(*cleaned));

    const std::pair<const char *, bool> patterns[] = {
        {"a@b.co", true}, {"first.last+tag@sub.example.org", true}, {"a@bcom", false},
        {"a@b.c", false}, {"@b.co", false}, {"a b@c.de", false}, {"a@b.co\n", false},
    };
    for (const auto &[text, valid] : patterns)
        EXPECT_EQ(AppState::isValidEmail(QString::fromUtf8(text)), valid) << text;

    // A cut address would be somebody else's: over the cap it is refused whole.
    const QString local(108, 'a');
    // 108 characters plus the 12 of "@example.com" make 120, the cap.
    EXPECT_EQ(AppState::cleanEmail(local + "@example.com"), local + "@example.com"); // 120
    EXPECT_FALSE(AppState::cleanEmail("x" + local + "@example.com"));               // 121
    EXPECT_TRUE(AppState::cleanEmail("  " + local + "@example.com  "));             // spaces do not count
}

TEST(AppStateCleaning, Usernames)
{
    // Each typed name is cleaned before it is validated. Two characters is too short, a space or a
    // non-ASCII letter is refused, and 30 characters are first cut to 24, which is then valid.
    const std::pair<QString, bool> cases[] = {
        {"ab", false}, {"a b", false}, {"a.b_c", true}, {"ABC", true},
        {QString(30, 'q'), true}, // cut to 24 first
        {QString::fromUtf8("jos\u00E9"), false},
    };
    for (const auto &[typed, valid] : cases)
        EXPECT_EQ(AppState::isValidUsername(AppState::cleanUsername(typed)), valid) << typed.toStdString();
    // Cleaning lowercases as well as cuts, so 30 'Q's give 24 'q's.
    EXPECT_EQ(AppState::cleanUsername(QString(30, 'Q')), QString(24, 'q'));
}

TEST(AppStateCleaning, PasswordsCountCharacters)
{
    EXPECT_FALSE(AppState::isStrongPassword("1234567"));
    EXPECT_TRUE(AppState::isStrongPassword("12345678"));
    // Eight emoji are 16 UTF-16 units but 8 characters, which is enough. Seven emoji are 14 units
    // but too few characters.
    EXPECT_TRUE(AppState::isStrongPassword(QString::fromUtf8("\U0001F600").repeated(8)));
    EXPECT_FALSE(AppState::isStrongPassword(QString::fromUtf8("\U0001F600").repeated(7)));
    // Seven accented e's are 14 code points but 7 characters, which is too short.
    EXPECT_FALSE(AppState::isStrongPassword(QString::fromUtf8("e\u0301").repeated(7)));
}

// ---- Library ----

TEST_F(AppStateTest, LikesGoToTheFrontAndToggleOff)
{
    // Signed in, so each toggle mirrors. Three toggles give three mirrors and three medium
    // haptics.
    AppState &s = start();
    s.setLoggedIn(true);
    s.toggleLike(song("a"));
    s.toggleLike(song("b"));
    // New likes go to the front of the liked list.
    EXPECT_EQ(ids(s.likedPlaylist().songs), QStringList({"b", "a"}));
    EXPECT_TRUE(s.isLiked(song("a")));
    s.toggleLike(song("a"));
    EXPECT_FALSE(s.isLiked(song("a")));
    EXPECT_EQ(ids(s.likedPlaylist().songs), QStringList({"b"}));
    EXPECT_EQ(mirrors, 3);
    EXPECT_EQ(Haptics::recorded(), QList<Haptics::Feedback>(3, Haptics::Feedback::Medium));
    // The stored playlists already hold the result of the unlike.
    EXPECT_EQ(ids(fromJsonArray<Playlist>(storedArray(AppState::kPlaylistsKey))->first().songs), QStringList({"b"}));
}

TEST_F(AppStateTest, OnlyTheFirstLikedPlaylistCountsAndNoneMeansNoLikes)
{
    // Only the first playlist marked isLikedSongs counts, wherever it sits in the list. A later
    // one with the same song does not make it liked.
    AppState &s = start();
    Playlist mine;
    mine.name = "Mine";
    Playlist second;
    second.name = "Second liked";
    second.isLikedSongs = true;
    second.songs = {song("x")};
    s.setPlaylists({mine, second});
    EXPECT_TRUE(s.isLiked(song("x")));
    Playlist first = second;
    first.id = QUuid::createUuid();
    first.songs.clear();
    s.setPlaylists({first, second});
    EXPECT_FALSE(s.isLiked(song("x")));
    // The like goes into the first marked list; the second one's copy stays as it was.
    s.toggleLike(song("x"));
    EXPECT_EQ(ids(s.playlists().at(0).songs), QStringList({"x"}));
    EXPECT_EQ(ids(s.playlists().at(1).songs), QStringList({"x"}));

    s.setPlaylists({mine});
    stored().remove(AppState::kPlaylistsKey);
    Haptics::clearRecorded();
    // With no liked playlist a toggle still gives haptic feedback but changes and stores nothing.
    s.toggleLike(song("y"));
    EXPECT_EQ(Haptics::recorded(), QList<Haptics::Feedback>({Haptics::Feedback::Medium}));
    EXPECT_FALSE(s.isLiked(song("y")));
    EXPECT_FALSE(stored().contains(AppState::kPlaylistsKey));
    EXPECT_EQ(s.likedPlaylist().name, "Liked songs");
    // likedPlaylist() builds a new playlist with a new id on each call when none exists, and never
    // adds it to the list.
    EXPECT_NE(s.likedPlaylist().id, s.likedPlaylist().id); // made fresh, never added
    EXPECT_EQ(s.playlists().size(), 1);
}

TEST_F(AppStateTest, Downloads)
{
    AppState &s = start();
    s.addDownload(song("a"));
    s.addDownload(song("b"));
    // A second download with an id already present is ignored, even if its title differs.
    s.addDownload(song("a", "other title"));
    EXPECT_EQ(ids(s.downloadedSongs()), QStringList({"a", "b"}));
    s.removeDownload(song("a"));
    EXPECT_FALSE(s.isDownloaded(song("a")));
    EXPECT_EQ(ids(s.downloadedSongs()), QStringList({"b"}));

    stored().remove(AppState::kDownloadedSongsKey);
    // Removing a song that was never downloaded still rewrites the key.
    s.removeDownload(song("never"));
    EXPECT_TRUE(stored().contains(AppState::kDownloadedSongsKey));
}

TEST_F(AppStateTest, PlaylistEdits)
{
    AppState &s = start();
    // A blank name makes no playlist, and an 80-character name is cut to 60.
    s.createPlaylist("   ");
    s.createPlaylist(QString(80, 'n'));
    ASSERT_EQ(s.playlists().size(), 2);
    const Playlist created = s.playlists().at(1);
    EXPECT_EQ(created.name, QString(60, 'n'));
    EXPECT_FALSE(created.isLikedSongs);

    const QUuid liked = s.playlists().at(0).id;
    // The key is removed so the checks below show that a blank rename, an unknown id and an add to
    // an unknown playlist write nothing.
    stored().remove(AppState::kPlaylistsKey);
    s.renamePlaylist(created.id, " \t ");
    s.renamePlaylist(QUuid::createUuid(), "Nobody");
    s.addSong(song("a"), QUuid::createUuid());
    EXPECT_FALSE(stored().contains(AppState::kPlaylistsKey));

    s.renamePlaylist(liked, "  Favourites ");
    s.addSong(song("a"), created.id);
    // Playlist ids are also accepted as uppercase text without braces, as QML passes them.
    s.addSong(song("b"), created.id.toString(QUuid::WithoutBraces).toUpper()); // as QML passes it
    EXPECT_EQ(s.playlists().at(0).name, "Favourites");
    EXPECT_EQ(ids(s.playlists().at(1).songs), QStringList({"a", "b"}));

    stored().remove(AppState::kPlaylistsKey);
    // A song whose id is already in the playlist is not added again, and nothing is written.
    s.addSong(song("a", "same id"), created.id);
    EXPECT_FALSE(stored().contains(AppState::kPlaylistsKey));

    s.addSong(song("z"), liked); // added at the end, and known to isLiked
    // Adding to the liked playlist by its id also updates the liked-id set.
    EXPECT_TRUE(s.isLiked(song("z")));
}

TEST_F(AppStateTest, SavedAlbumsAndFollowedArtistsDropEveryDuplicate)
{
    AppState &s = start();
    s.toggleSaveAlbum(album(1));
    s.toggleSaveAlbum(album(2));
    // Newly saved albums go to the front.
    EXPECT_EQ(numericIds(s.savedAlbums()), QList<qint64>({2, 1}));

    // Duplicates can arrive from elsewhere (a backend copy, the library screen's seeding).
    s.setSavedAlbums({album(1), album(2), album(1, "again")});
    // Toggling off removes every copy with that id, not just the first.
    s.toggleSaveAlbum(album(1));
    EXPECT_EQ(numericIds(s.savedAlbums()), QList<qint64>({2}));
    EXPECT_FALSE(s.isAlbumSaved(album(1)));

    s.setFollowedArtists({artist(7), artist(8), artist(7)});
    EXPECT_TRUE(s.isFollowing(7));
    s.toggleFollow(artist(7));
    EXPECT_FALSE(s.isFollowing(7));
    EXPECT_EQ(numericIds(s.followedArtists()), QList<qint64>({8}));
    s.toggleFollow(artist(9));
    // A newly followed artist goes to the front.
    EXPECT_EQ(numericIds(s.followedArtists()), QList<qint64>({9, 8}));
}

TEST_F(AppStateTest, RecentSearches)
{
    AppState &s = start();
    s.addRecentSearch("jazz");
    // A search equal to an existing one apart from case and surrounding spaces replaces it, and
    // the newer spelling is kept.
    s.addRecentSearch("  Jazz ");
    EXPECT_EQ(s.recentSearches(), QStringList({"Jazz"}));

    for (int i = 1; i <= 10; ++i)
        s.addRecentSearch(QString("term %1").arg(i));
    // Ten new terms push "Jazz" out at the cap of 10, newest first.
    EXPECT_EQ(s.recentSearches().size(), 10);
    EXPECT_EQ(s.recentSearches().first(), "term 10");
    EXPECT_FALSE(s.recentSearches().contains("Jazz"));

    stored().remove(AppState::kRecentSearchesKey);
    // A blank search is ignored and writes nothing.
    s.addRecentSearch("   ");
    EXPECT_FALSE(stored().contains(AppState::kRecentSearchesKey));

    s.addRecentSearch(QString(90, 'w'));
    // Searches are cut to 80 characters.
    EXPECT_EQ(s.recentSearches().first(), QString(80, 'w'));

    s.setRecentSearches({"Rock", "rock", "Rock"});
    // Removal matches exact case: both "Rock" copies go and "rock" stays. Removing an absent term
    // still rewrites the key.
    s.removeRecentSearch("Rock");
    EXPECT_EQ(s.recentSearches(), QStringList({"rock"}));
    stored().remove(AppState::kRecentSearchesKey);
    s.removeRecentSearch("absent");
    EXPECT_TRUE(stored().contains(AppState::kRecentSearchesKey));
}

TEST_F(AppStateTest, HistoryKeepsTwelveNewestFirst)
{
    AppState &s = start();
    // Thirteen plays keep the newest twelve, 13 down to 2.
    for (int i = 1; i <= 13; ++i)
        s.recordPlay(song(QString::number(i)));
    QStringList expected;
    for (int i = 13; i >= 2; --i)
        expected.append(QString::number(i));
    EXPECT_EQ(ids(s.recentlyPlayed()), expected);

    // Replaying a song already in history moves it to the front instead of adding a copy.
    s.recordPlay(song("5"));
    expected.removeAll("5");
    expected.prepend("5");
    EXPECT_EQ(ids(s.recentlyPlayed()), expected);
}

// ---- Streak ----

TEST_F(AppStateTest, StreakCountsCalendarDaysInTheListenersZone)
{
    struct Case {
        const char *name;
        QStringList plays; // local wall-clock times in Europe/Berlin
        QList<qint64> streaks;
    };
    // The streak grows by one when the play falls on the next calendar day in the listener's zone,
    // stays the same on the same day, and restarts at 1 after a gap. The daylight-saving days
    // check that days are counted by date, not in 24-hour steps.
    const Case cases[] = {
        {"first play", {"2024-06-12T10:00:00"}, {1}},
        {"across midnight", {"2024-06-12T23:59:00", "2024-06-13T00:01:00"}, {1, 2}},
        {"same day", {"2024-06-12T00:00:00", "2024-06-12T23:59:59"}, {1, 1}},
        {"a skipped day", {"2024-06-12T10:00:00", "2024-06-14T10:00:00"}, {1, 1}},
        {"three days", {"2024-06-12T10:00:00", "2024-06-13T22:00:00", "2024-06-14T06:00:00"}, {1, 2, 3}},
        {"new year", {"2024-12-31T23:59:00", "2025-01-01T00:00:00"}, {1, 2}},
        // 31 March 2024 has 23 hours in Berlin, 27 October 2024 has 25.
        {"day after the short day", {"2024-03-31T12:00:00", "2024-04-01T00:30:00"}, {1, 2}},
        {"into the short day", {"2024-03-30T23:30:00", "2024-03-31T03:00:00"}, {1, 2}},
        {"over the short day", {"2024-03-30T12:00:00", "2024-04-01T12:00:00"}, {1, 1}},
        {"day after the long day", {"2024-10-27T23:30:00", "2024-10-28T00:10:00"}, {1, 2}},
        {"through the long day", {"2024-10-26T23:30:00", "2024-10-27T23:30:00", "2024-10-28T23:30:00"}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::freshSettings();
        AppState &s = start();
        for (qsizetype i = 0; i < c.plays.size(); ++i) {
            clock.setLocal(c.plays.at(i));
            s.recordPlay(song("s"));
            EXPECT_EQ(s.listeningStreak(), c.streaks.at(i)) << c.plays.at(i).toStdString();
        }
    }
}

// A play the next day reaches the disk whole: stopped after any of its writes, the next start
// finds yesterday's streak with yesterday's day, or today's with today's, and a play later that
// day counts the day once.
TEST_F(AppStateTest, APlaysStreakAndDayReachTheDiskTogether)
{
    // The loop stops the store after 0, 1, 2 and more writes of the next day's play, until a run
    // finishes without being stopped. Whatever was cut off, the restart must find the streak and
    // the day from the same play, and a later play that day must still end at 2. The bound of 10
    // stops a loop that never completes.
    for (int writes = 0;; ++writes) {
        SCOPED_TRACE(testing::Message() << "the store stopped after " << writes << " writes");
        test::freshSettings();
        clock.setLocal("2024-06-12T10:00:00");
        // The first day's play is flushed before the crash run, so only the second day's writes
        // are at risk.
        start().recordPlay(song("a"));
        state->flushPending();
        clock.setLocal("2024-06-13T10:00:00");
        bool whole = false;
        {
            test::StoreCrash crash;
            crash.stopAfter(writes);
            state->recordPlay(song("b"));
            state->flushPending();
            whole = !crash.stopped();
            state.reset();
            // The next start reads whatever the interrupted writes left on disk.
            test::StoreCrash::startFromDisk();
        }
        AppState &s = start();
        const bool today = s.listeningStreak() == 2;
        EXPECT_EQ(s.listeningStreak(), today ? 2 : 1);
        EXPECT_EQ(Clock::dateOf(*s.lastListenedDate()), today ? QDate(2024, 6, 13) : QDate(2024, 6, 12));
        clock.setLocal("2024-06-13T20:00:00");
        s.recordPlay(song("c"));
        EXPECT_EQ(s.listeningStreak(), 2);
        if (whole)
            break;
        ASSERT_LT(writes, 10);
    }
}

TEST_F(AppStateTest, SecondPlayOfADayKeepsTheDateAndAFutureDateRestarts)
{
    AppState &s = start();
    clock.setLocal("2024-06-12T08:00:00");
    s.recordPlay(song("a"));
    const QDateTime first = *s.lastListenedDate();
    clock.setLocal("2024-06-12T21:00:00");
    s.recordPlay(song("b"));
    // A second play on the same day leaves the date at the first play's time.
    EXPECT_EQ(*s.lastListenedDate(), first);

    s.setListeningStreak(9);
    clock.setLocal("2024-06-10T12:00:00"); // the clock was set back
    // A date earlier than the stored one restarts the streak at 1 and stores the new time.
    s.recordPlay(song("c"));
    EXPECT_EQ(s.listeningStreak(), 1);
    EXPECT_EQ(*s.lastListenedDate(), clock.now());
}

TEST_F(AppStateTest, MirrorsRequestedByPlays)
{
    AppState &s = start();
    s.setLoggedIn(true);
    clock.setLocal("2024-06-12T08:00:00");
    s.recordPlay(song("a"));
    // The first play changes the streak, the date and the history, and each change mirrors once.
    EXPECT_EQ(mirrors, 3); // streak, date, history
    s.recordPlay(song("b"));
    EXPECT_EQ(mirrors, 4); // history only
    s.addDownload(song("c"));
    s.addRecentSearch("term");
    // Downloads and recent searches are not mirrored.
    EXPECT_EQ(mirrors, 4);
}

TEST_F(AppStateTest, PlaysRefreshTheStreakRemindersWhenAllowed)
{
    NotificationCenter &center = NotificationCenter::current();
    AppState &s = start();
    clock.setLocal("2024-06-12T08:00:00");
    s.recordPlay(song("a"));
    // Events are processed and time passes so that any deferred scheduling has run before the
    // check that nothing was asked for without permission.
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_TRUE(center.pendingRequests().isEmpty());

    center.setAuthorizationStatus(AuthorizationStatus::Authorized);
    clock.setLocal("2024-06-13T08:00:00");
    s.recordPlay(song("b"));
    // Once notifications are authorized a play leads to two pending requests, and the streak one
    // names the new 2-day streak.
    ASSERT_TRUE(test::waitUntil([&] { return center.pendingRequests().size() == 2; }));
    for (const NotificationRequest &r : center.pendingRequests())
        if (r.identifier == NotificationManager::kStreakId)
            EXPECT_EQ(r.content.title, QString::fromUtf8("Keep your 2-day streak alive \U0001F525"));
}

// ---- QML view of the lists ----

TEST_F(AppStateTest, ALikeChangesOneRowOfThePlaylistsModel)
{
    AppState &s = start();
    s.createPlaylist("Other");
    RecordListModel *model = s.playlistsModel();
    ASSERT_EQ(model->rowCount(), 2);
    const QHash<int, QByteArray> roles = model->roleNames();
    EXPECT_TRUE(roles.values().contains("item"));
    EXPECT_TRUE(roles.values().contains("name"));
    EXPECT_TRUE(roles.values().contains("songs"));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy notified(&s, &AppState::playlistsChanged);
    // A like changes only row 0, the liked playlist: one dataChanged and no reset or insert. It
    // also sends one playlistsChanged notification.
    s.toggleLike(song("a"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(notified.count(), 1);
    const auto songs = model->data(model->index(0), roles.key("songs")).value<QList<Song>>();
    EXPECT_EQ(ids(songs), QStringList({"a"}));
    // The playlists property returns the same model object, so QML bindings keep one model.
    EXPECT_EQ(s.property("playlists").value<RecordListModel *>(), model);
}
