// The library screen's logic: its three sort orders, the new-playlist name, the stored layout
// choice and the seeding of an empty library from the catalogue.
#include "LibraryFixture.h"

#include "LibraryRules.h"
#include "LibraryViewModel.h"

#include "CatalogueFixtures.h"
#include "FakeHttpServer.h"
#include "PlayerTestPage.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// These three helpers reduce a list to its visible texts in the same order, so each expectation
// below compares one QStringList; an empty input gives an empty list.
QStringList names(const QList<Playlist> &playlists)
{
    QStringList out;
    for (const Playlist &p : playlists)
        out.append(p.name);
    return out;
}

QStringList names(const QList<ArtistItem> &artists)
{
    QStringList out;
    for (const ArtistItem &a : artists)
        out.append(a.name);
    return out;
}

QStringList titles(const QList<AlbumItem> &albums)
{
    QStringList out;
    for (const AlbumItem &a : albums)
        out.append(a.title);
    return out;
}

} // namespace

// ---- Sort orders ----

TEST(LibrarySortOrders, PlaylistsKeepLikedSongsFirstAndOrderTheRest)
{
    // Created in the order b, A, c after the liked-songs playlist.
    const QList<Playlist> stored = {libraryPlaylist("Liked songs", {}, true), libraryPlaylist("b"),
                                    libraryPlaylist("A"), libraryPlaylist("c")};
    // Stored order after the liked-songs playlist is b, A, c. "Recently added" reverses it to c,
    // A, b. "Alphabetical" ignores case and gives A, b, c. "Creator" and an unknown choice both
    // leave it as b, A, c. The liked-songs playlist leads in every case.
    const struct {
        QString sort;
        QStringList expected;
    } cases[] = {
        {"Recently added", {"Liked songs", "c", "A", "b"}},
        {"Alphabetical", {"Liked songs", "A", "b", "c"}},
        {"Creator", {"Liked songs", "b", "A", "c"}},
        {"Something else", {"Liked songs", "b", "A", "c"}},
    };
    for (const auto &c : cases) {
        // Labels any failure inside the loop with the sort choice being checked, since all cases
        // share one EXPECT_EQ.
        SCOPED_TRACE(c.sort.toStdString());
        EXPECT_EQ(names(LibraryRules::sortedPlaylists(stored, c.sort)), c.expected);
    }
}

TEST(LibrarySortOrders, TextsDifferingOnlyInCaseKeepTheirStoredOrder)
{
    // The three spellings of "mix" compare equal when case is ignored, so they keep their stored
    // order (mix, Mix, MIX) and all sort before "Zed".
    const QList<Playlist> stored = {libraryPlaylist("Zed"), libraryPlaylist("mix"), libraryPlaylist("Mix"),
                                    libraryPlaylist("MIX")};
    const QList<Playlist> sorted = LibraryRules::sortedPlaylists(stored, "Alphabetical");
    EXPECT_EQ(names(sorted), (QStringList{"mix", "Mix", "MIX", "Zed"}));
    // Ids are compared as well as names, so the test proves the same entries kept their places.
    // sorted[0] must be stored[1] ("mix") and sorted[2] must be stored[3] ("MIX").
    EXPECT_EQ(sorted[0].id, stored[1].id);
    EXPECT_EQ(sorted[2].id, stored[3].id);

    // Two liked-songs playlists lead in their own stored order whatever the choice.
    const QList<Playlist> twoLiked = {libraryPlaylist("a"), libraryPlaylist("Liked 2", {}, true),
                                      libraryPlaylist("Liked 1", {}, true)};
    // "a" would sort first alphabetically, but both liked playlists still lead. Among themselves
    // they are not sorted either: "Liked 2" stays ahead of "Liked 1".
    EXPECT_EQ(names(LibraryRules::sortedPlaylists(twoLiked, "Alphabetical")), (QStringList{"Liked 2", "Liked 1", "a"}));
}

TEST(LibrarySortOrders, AlbumsAndArtists)
{
    // Saved first: the album by adams; then the one by Zed (newest first in storage).
    const QList<AlbumItem> albums = {libraryAlbum(2, "Alpha", "Zed"), libraryAlbum(1, "beta", "adams")};
    // Followed in the order Mia, bo, Al (newest first in storage).
    const QList<ArtistItem> artists = {libraryArtist(3, "Al"), libraryArtist(2, "bo"), libraryArtist(1, "Mia")};
    // For albums, "Recently added" keeps storage order (Alpha, beta). "Creator" sorts by artist
    // with case ignored, and adams comes before Zed, so beta comes first. "Alphabetical" sorts by
    // title. The artists are already stored alphabetically, so every row expects Al, bo, Mia; the
    // unordered list below is what tells the choices apart.
    const struct {
        QString sort;
        QStringList albums;
        QStringList artists;
    } cases[] = {
        {"Recently added", {"Alpha", "beta"}, {"Al", "bo", "Mia"}},
        {"Creator", {"beta", "Alpha"}, {"Al", "bo", "Mia"}},
        {"Alphabetical", {"Alpha", "beta"}, {"Al", "bo", "Mia"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sort.toStdString());
        EXPECT_EQ(titles(LibraryRules::sortedAlbums(albums, c.sort)), c.albums);
        EXPECT_EQ(names(LibraryRules::sortedArtists(artists, c.sort)), c.artists);
    }
    // By name only when asked: the stored order otherwise, even when it is not alphabetical.
    const QList<ArtistItem> unordered = {libraryArtist(1, "zoe"), libraryArtist(2, "Abe")};
    // With "Creator", artists keep their stored order; only "Alphabetical" reorders them by name.
    EXPECT_EQ(names(LibraryRules::sortedArtists(unordered, "Creator")), (QStringList{"zoe", "Abe"}));
    EXPECT_EQ(names(LibraryRules::sortedArtists(unordered, "Alphabetical")), (QStringList{"Abe", "zoe"}));
}

TEST(LibraryTexts, NamesCountsAndGenres)
{
    // Tabs, spaces and the non-breaking space are trimmed from both ends, and an all-blank name
    // becomes empty. Inner runs of spaces survive. Line breaks at the ends are kept, per the row's
    // own note.
    const struct {
        QString typed;
        QString name;
    } names[] = {
        {"  Road trip \t", "Road trip"},
        {"\t \u00a0", ""},
        {"\nNight\n", "\nNight\n"},   // line breaks are left to the state's own cleaning
        {"Two  words", "Two  words"},
    };
    for (const auto &n : names)
        EXPECT_EQ(LibraryRules::trimmedPlaylistName(n.typed), n.name) << n.typed.toStdString();

    // The text always uses "songs", so a count of 1 gives "1 songs".
    EXPECT_EQ(LibraryRules::songCountText(0), "0 songs");
    EXPECT_EQ(LibraryRules::songCountText(1), "1 songs");
    EXPECT_EQ(LibraryRules::songCountText(12), "12 songs");

    // No chosen genres falls back to indie and jazz. One genre is used alone. More than two are
    // cut to the first two: Rock, Jazz.
    EXPECT_EQ(LibraryRules::seedGenres({}), (QStringList{"indie", "jazz"}));
    EXPECT_EQ(LibraryRules::seedGenres({"Rock"}), (QStringList{"Rock"}));
    EXPECT_EQ(LibraryRules::seedGenres({"Rock", "Jazz", "Pop"}), (QStringList{"Rock", "Jazz"}));
}

// ---- The view model over a real state ----

class LibraryViewModelTest : public LibraryFixture {};

TEST_F(LibraryViewModelTest, SortedListsFollowTheStateAndTheSortChoice)
{
    // start() gives a state that already holds the liked-songs playlist, which is why blank names
    // below leave the count at 1. Under the default "Recently added", A was created after b and so
    // comes first.
    AppState &s = start();
    s.createPlaylist("b");
    s.createPlaylist("A");
    LibraryViewModel vm;
    vm.setAppState(&s);
    EXPECT_EQ(vm.filter(), "Playlists");
    EXPECT_EQ(vm.sort(), "Recently added");
    EXPECT_EQ(names(vm.sortedPlaylists()), (QStringList{"Liked songs", "A", "b"}));

    // The view model reads the state on each call, so a playlist created after setAppState appears
    // without any refresh.
    s.createPlaylist("c");
    EXPECT_EQ(names(vm.sortedPlaylists()), (QStringList{"Liked songs", "c", "A", "b"}));
    vm.setSort("Alphabetical");
    EXPECT_EQ(names(vm.sortedPlaylists()), (QStringList{"Liked songs", "A", "b", "c"}));

    // Liking a song puts it in the liked-songs playlist, which stays first. The model counts 4
    // rows: liked songs plus b, A and c.
    s.toggleLike(librarySong("x"));
    EXPECT_EQ(vm.sortedPlaylists().first().songs.size(), 1);
    EXPECT_EQ(vm.sortedPlaylistsModel()->count(), 4);

    // Saved in the order beta, then Alpha. "Creator" puts adams before Zed whatever the save
    // order.
    s.toggleSaveAlbum(libraryAlbum(1, "beta", "adams"));
    s.toggleSaveAlbum(libraryAlbum(2, "Alpha", "Zed"));
    vm.setSort("Creator");
    EXPECT_EQ(titles(vm.sortedAlbums()), (QStringList{"beta", "Alpha"}));
}

TEST_F(LibraryViewModelTest, NewPlaylistNamesAreTrimmedAndBlankOnesCreateNothing)
{
    AppState &s = start();
    LibraryViewModel vm;
    vm.setAppState(&s);
    // Both blank names trim to empty and create nothing, leaving only the liked-songs playlist.
    vm.confirmNewPlaylist("   ");
    vm.confirmNewPlaylist("\t\n ");
    EXPECT_EQ(s.playlists().size(), 1);
    vm.confirmNewPlaylist("  Road trip  ");
    ASSERT_EQ(s.playlists().size(), 2);
    EXPECT_EQ(s.playlists().last().name, "Road trip");
}

// The inner scope destroys the first view model before the store is read. The choice must
// therefore be stored when it is set, under sorvane.libraryGrid, rather than on destruction. A new
// instance then starts from the stored false instead of the default true.
TEST_F(LibraryViewModelTest, GridChoiceIsStoredAndReadBack)
{
    {
        LibraryViewModel first;
        EXPECT_TRUE(first.isGrid());
        first.setIsGrid(false);
    }
    EXPECT_EQ(SettingsStore::shared().boolValue("sorvane.libraryGrid"), std::optional<bool>(false));
    LibraryViewModel second;
    EXPECT_FALSE(second.isGrid());
}

// Four downloads; row 2 becomes the current song and the other three fill the queue. Row 9 is out
// of range and is ignored, so the current song is unchanged.
TEST_F(LibraryViewModelTest, PlayingADownloadQueuesTheWholeDownloadedList)
{
    AppState &s = start();
    for (const Song &song : librarySongs(4))
        s.addDownload(song);
    PlayerRig rig;
    LibraryViewModel vm;
    vm.setAppState(&s);
    vm.playDownloaded(rig.player.get(), 2);
    EXPECT_EQ(rig.player->current().id, s.downloadedSongs().at(2).id);
    // The queue is the list without the song itself.
    EXPECT_EQ(rig.player->queue()->songs().size(), 3);
    vm.playDownloaded(rig.player.get(), 9);   // a row that is gone: nothing
    EXPECT_EQ(rig.player->current().id, s.downloadedSongs().at(2).id);
}

// ---- Seeding ----

class LibrarySeedingTest : public LibraryFixture {
protected:
    // Each search request records "entity:term" and its arrival time since the clock started. It
    // then answers according to the flags below, delaying the answer by delayMs so tests can catch
    // a run part-way.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        pointEndpointsAt(server.baseUrl());
        server.route("GET", "/search", [this](const RecordedRequest &request) {
            const QString term = request.query("term");
            const QString entity = request.query("entity");
            asked.append(entity + ":" + term);
            arrivals.append(clock.elapsed());
            // A server error, still delayed, so the failure arrives as late as a real answer
            // would.
            if (failing)
                return FakeResponse{500, "oops", {}, delayMs};
            QJsonArray results;
            // The empty flag gives a well-formed answer with zero results; otherwise three items
            // come back per request.
            for (int i = 1; i <= (empty ? 0 : 3); ++i) {
                // Each term gets its own base of (hash % 100000) * 10, so if that remainder were 4
                // the ids would be 41, 42, 43. With sameIdsForEveryTerm every term answers ids 1,
                // 2, 3, so two genres collide on purpose.
                const qint64 id = (sameIdsForEveryTerm ? 0 : qint64(qHash(term) % 100000) * 10) + i;
                if (entity == "album")
                    results.append(catalogueAlbumItem(id, term + " album " + QString::number(i)));
                else
                    results.append(catalogueArtistItem(id, term + " artist " + QString::number(i)));
            }
            FakeResponse answer = FakeHttpServer::json(catalogueAnswer(results));
            answer.delayMs = delayMs;
            return answer;
        });
        // The clock starts only after the route is set up, so every recorded arrival is measured
        // from the end of SetUp.
        clock.start();
    }

    // True once the view model reports it is no longer seeding, as decided by the fixture's
    // waitUntil.
    bool seedingEnds(LibraryViewModel &vm) { return waitUntil([&] { return !vm.isSeeding(); }); }

    FakeHttpServer server;
    QElapsedTimer clock;
    QStringList asked;
    QList<qint64> arrivals;
    bool failing = false;
    bool empty = false;   // a real answer without results
    bool sameIdsForEveryTerm = false;
    int delayMs = 0;
};

// Only the first two of three genres are searched, albums before artists for each. Each arrival
// must come at least delayMs - 5 ms after the previous one, which holds only if every request
// waits for the answer before it. The second seedLibrary call adds no requests, since exactly four
// are expected.
TEST_F(LibrarySeedingTest, SearchesTheFirstTwoGenresOneRequestAfterAnother)
{
    AppState &s = start();
    s.setSelectedGenres({"Rock", "Jazz", "Pop"});
    delayMs = 60;
    LibraryViewModel vm;
    vm.setAppState(&s);
    QSignalSpy seeding(&vm, &LibraryViewModel::isSeedingChanged);
    vm.seedLibrary();
    EXPECT_TRUE(vm.isSeeding());
    vm.seedLibrary();   // already running: no second seeding
    ASSERT_TRUE(seedingEnds(vm));

    EXPECT_EQ(asked, (QStringList{"album:Rock", "musicArtist:Rock", "album:Jazz", "musicArtist:Jazz"}));
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], delayMs - 5) << "request " << i << " overlapped the one before";
    // Albums are stored in request order: Rock's three, then Jazz's three.
    EXPECT_EQ(titles(s.savedAlbums()), (QStringList{"Rock album 1", "Rock album 2", "Rock album 3", "Jazz album 1",
                                                    "Jazz album 2", "Jazz album 3"}));
    EXPECT_EQ(names(s.followedArtists()).size(), 6);
    EXPECT_EQ(s.followedArtists().first().name, "Rock artist 1");
    // Exactly one change on start and one on end; a second run would add more.
    EXPECT_EQ(seeding.count(), 2);   // on, then off
}

TEST_F(LibrarySeedingTest, GenreChoiceDecidesWhatIsSearched)
{
    const struct {
        QStringList genres;
        QStringList asked;
        int stored;
    } cases[] = {
        {{"Soul"}, {"album:Soul", "musicArtist:Soul"}, 3},
        {{}, {"album:indie", "musicArtist:indie", "album:jazz", "musicArtist:jazz"}, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.genres.join(",").toStdString());
        // State and settings are reset before each case. A library seeded by the previous case
        // would be non-empty and skip seeding.
        state.reset();
        freshSettings();
        asked.clear();
        AppState &s = start();
        s.setSelectedGenres(c.genres);
        LibraryViewModel vm;
        vm.setAppState(&s);
        vm.seedLibrary();
        ASSERT_TRUE(seedingEnds(vm));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(s.savedAlbums().size(), c.stored);
        EXPECT_EQ(s.followedArtists().size(), c.stored);
    }
}

TEST_F(LibrarySeedingTest, OneNonEmptyListIsEnoughToSkipIt)
{
    AppState &s = start();
    // Following a single artist makes the library non-empty, so seeding stops at once. The short
    // wait confirms no request goes out later.
    s.toggleFollow(libraryArtist(7, "Someone"));
    LibraryViewModel vm;
    vm.setAppState(&s);
    vm.seedLibrary();
    EXPECT_FALSE(vm.isSeeding());
    QTest::qWait(50);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(s.savedAlbums().isEmpty());
}

TEST_F(LibrarySeedingTest, AnOutageStoresNothingSaysSoAndTheNextShowingTriesAgain)
{
    AppState &s = start();
    failing = true;
    LibraryViewModel vm;
    vm.setAppState(&s);
    vm.seedLibrary();
    ASSERT_TRUE(seedingEnds(vm));
    // The first failed search ends it: the rest could not make a whole library either.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(vm.seedFailed());
    EXPECT_TRUE(s.savedAlbums().isEmpty());
    EXPECT_TRUE(s.followedArtists().isEmpty());
    s.flushPending();
    EXPECT_FALSE(SettingsStore::shared().contains(AppState::kSavedAlbumsKey));
    EXPECT_FALSE(SettingsStore::shared().contains(AppState::kFollowedArtistsKey));

    failing = false;
    vm.seedLibrary();
    // The failure flag clears as soon as a new run starts, not only when it ends. The 5 requests
    // are the earlier failed one plus four successful ones.
    EXPECT_FALSE(vm.seedFailed());
    ASSERT_TRUE(seedingEnds(vm));
    EXPECT_FALSE(vm.seedFailed());
    EXPECT_EQ(asked.size(), 5);
    EXPECT_EQ(s.savedAlbums().size(), 6);
}

TEST_F(LibrarySeedingTest, ACatalogueWithNothingForTheGenresStoresEmptyLists)
{
    AppState &s = start();
    empty = true;
    LibraryViewModel vm;
    vm.setAppState(&s);
    vm.seedLibrary();
    ASSERT_TRUE(seedingEnds(vm));
    // All four requests still run. Empty results are not a failure, and the empty album list is
    // written to the store.
    EXPECT_EQ(asked.size(), 4);
    EXPECT_FALSE(vm.seedFailed());
    s.flushPending();
    EXPECT_TRUE(SettingsStore::shared().contains(AppState::kSavedAlbumsKey));
}

TEST_F(LibrarySeedingTest, WhatTheListenerKeptMeanwhileIsNotOverwritten)
{
    AppState &s = start();
    delayMs = 40;
    LibraryViewModel vm;
    vm.setAppState(&s);
    vm.seedLibrary();
    // Two arrivals mean the first answer is in and the second is pending; the listener saves an
    // album in between. Their album list is kept as is, while the still-empty artist list is
    // seeded with 6.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    s.toggleSaveAlbum(libraryAlbum(99, "Mine"));
    ASSERT_TRUE(seedingEnds(vm));
    EXPECT_EQ(titles(s.savedAlbums()), QStringList{"Mine"});
    EXPECT_EQ(s.followedArtists().size(), 6);
}

TEST_F(LibrarySeedingTest, LeavingTheScreenStoresNothingAndTheNextShowingSeedsAgain)
{
    AppState &s = start();
    s.setSelectedGenres({"Rock"});
    delayMs = 80;
    auto vm = std::make_unique<LibraryViewModel>();
    vm->setAppState(&s);
    vm->seedLibrary();
    // The albums came back; the artists are still on their way.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    // The albums had already arrived, yet cancelling stores nothing. The 200 ms wait shows the
    // artist request is never sent.
    vm->cancelSeeding();
    EXPECT_FALSE(vm->isSeeding());
    QTest::qWait(200);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(s.savedAlbums().isEmpty()) << "half a seeding was stored";
    EXPECT_TRUE(s.followedArtists().isEmpty());

    // Still empty, so the next showing seeds in full; a screen torn down mid-way stores nothing either.
    vm->seedLibrary();
    ASSERT_TRUE(seedingEnds(*vm));
    EXPECT_EQ(s.savedAlbums().size(), 3);
    EXPECT_EQ(s.followedArtists().size(), 3);

    state.reset();
    freshSettings();
    AppState &fresh = start();
    fresh.setSelectedGenres({"Rock"});
    vm = std::make_unique<LibraryViewModel>();
    vm->setAppState(&fresh);
    vm->seedLibrary();
    // With an 80 ms delay, 100 ms lets the first answer arrive. Destroying the view model then
    // must still leave the fresh state empty.
    QTest::qWait(100);
    vm.reset();
    QTest::qWait(200);
    EXPECT_TRUE(fresh.savedAlbums().isEmpty());
    EXPECT_TRUE(fresh.followedArtists().isEmpty());
}

TEST_F(LibrarySeedingTest, WhatBothGenresFoundIsStoredOnce)
{
    AppState &s = start();
    s.setSelectedGenres({"Rock", "Jazz"});
    // Rock is asked first, so its albums and artists take ids 1 to 3; Jazz's entries with the same
    // ids are dropped.
    sameIdsForEveryTerm = true;   // the same three albums and artists answer for both genres
    LibraryViewModel vm;
    vm.setAppState(&s);
    vm.seedLibrary();
    ASSERT_TRUE(seedingEnds(vm));
    EXPECT_EQ(asked.size(), 4);
    // The first one of each id wins: Rock's, asked first.
    EXPECT_EQ(titles(s.savedAlbums()), (QStringList{"Rock album 1", "Rock album 2", "Rock album 3"}));
    EXPECT_EQ(names(s.followedArtists()), (QStringList{"Rock artist 1", "Rock artist 2", "Rock artist 3"}));
}

TEST_F(LibrarySeedingTest, AnUnreadLibraryIsNeitherSeededNorSeededOverUntilItIsRead)
{
    AppState &s = start();
    s.setSelectedGenres({"Rock"});
    LibraryViewModel vm;
    vm.setAppState(&s);

    // Unread before the screen shows: no search goes out.
    s.setCloudUnread(false, true);
    vm.seedLibrary();
    EXPECT_FALSE(vm.isSeeding());
    QTest::qWait(50);
    EXPECT_TRUE(asked.isEmpty());

    // Read at last: the empty library is the listener's, and seeds.
    s.setCloudUnread(false, false);
    vm.seedLibrary();
    ASSERT_TRUE(seedingEnds(vm));
    EXPECT_EQ(s.savedAlbums().size(), 3);

    // Unread again mid-way (a sign-in whose read failed): the run ends and stores nothing.
    s.setSavedAlbums({});
    s.setFollowedArtists({});
    asked.clear();
    delayMs = 80;
    vm.seedLibrary();
    // The first request has arrived and its answer is still delayed 80 ms. Setting both flags ends
    // the run at once; no further request follows and nothing is stored.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    s.setCloudUnread(true, true);
    EXPECT_FALSE(vm.isSeeding());
    QTest::qWait(200);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(s.savedAlbums().isEmpty());
    EXPECT_TRUE(s.followedArtists().isEmpty());

    // Only the profile unread is no reason to hold the library's seeding back.
    s.setCloudUnread(true, false);
    vm.seedLibrary();
    ASSERT_TRUE(seedingEnds(vm));
    EXPECT_EQ(s.followedArtists().size(), 3);
}
