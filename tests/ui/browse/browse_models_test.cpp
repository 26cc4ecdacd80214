// The browse screens' models against a fake catalogue: the exact requests, what is shown while
// and after they run, empty results on failure, and stale answers dropped.
#include "BrowseFixture.h"
#include "HttpWatch.h"

#include "BrowseRules.h"
#include "DetailModels.h"
#include "HomeModel.h"
#include "RadioModel.h"
#include "SearchModel.h"
#include "ShareSheet.h"

#include "platform/clock/Clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Wires a model of any browse type to the fixture's state and player. The unique_ptr lets a test
// destroy a model while its request is still running.
template <typename M>
std::unique_ptr<M> attach(BrowseFixture &f)
{
    auto model = std::make_unique<M>();
    model->setAppState(f.state.get());
    model->setPlayer(f.rig.player.get());
    return model;
}

QStringList titles(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &s : songs)
        out.append(s.title);
    return out;
}

// Turns a braced list into a QList, so the expected query items can be written inline; QList
// equality is ordered, so the parameter order is checked too.
QList<QPair<QString, QString>> items(std::initializer_list<QPair<QString, QString>> list) { return list; }

} // namespace

// ---- Search ----

TEST(SearchModelTest, QuickTypingSendsOneSearchForTheLastQuery)
{
    BrowseFixture f;
    auto search = attach<SearchModel>(f);
    // Three queries 60 ms apart; the count of zero right after shows these gaps never end the
    // pause.
    for (const char *q : {"r", "ro", "  roc "}) {
        search->setQuery(q);
        QTest::qWait(60);
    }
    EXPECT_EQ(search->resultsState(), SearchModel::Spinner);
    EXPECT_EQ(f.server.requestCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));

    // Three requests, one per entity (song, musicArtist, album), with limits 20, 16 and 12, all
    // for the trimmed term "roc".
    ASSERT_EQ(f.server.requestCount(), 3);
    EXPECT_EQ(f.searches("song").first().queryItems(),
              items({{"term", "roc"}, {"media", "music"}, {"entity", "song"}, {"limit", "20"}}));
    EXPECT_EQ(f.searches("musicArtist").first().queryItems(),
              items({{"term", "roc"}, {"media", "music"}, {"entity", "musicArtist"}, {"limit", "16"}}));
    EXPECT_EQ(f.searches("album").first().queryItems(),
              items({{"term", "roc"}, {"media", "music"}, {"entity", "album"}, {"limit", "12"}}));
    EXPECT_EQ(search->songList().size(), 20);
    EXPECT_EQ(search->artistList().size(), 6);
    EXPECT_EQ(search->albumList().size(), 6);
    EXPECT_EQ(search->resultsState(), SearchModel::Sections);
}

TEST(SearchModelTest, NewerQueryWinsWhateverOrderTheAnswersCome)
{
    BrowseFixture f;
    // Answers for "slow" are held back 700 ms, so they arrive after the answers for "fast".
    f.delayForTerm.insert("slow", 700);
    auto search = attach<SearchModel>(f);

    HttpWatch watch;
    search->setQuery("slow");
    // All three "slow" requests are out before the newer query replaces them.
    ASSERT_TRUE(waitUntil([&] { return f.server.requestCount() == 3; }));
    // The slow search is under way; a newer query replaces it.
    search->setQuery("fast");
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(search->songList().first().title, "fast 1");
    // Waits until the three "slow" answers have been handled; they must leave the "fast" results
    // in place.
    ASSERT_TRUE(watch.waitHandled(3, "/search", "term", "slow"));
    EXPECT_EQ(search->songList().first().title, "fast 1");
    EXPECT_FALSE(search->isSearching());

    // Extending the query keeps the results on screen, without spinner, until the new ones apply.
    search->setQuery("fast two");
    EXPECT_TRUE(search->isSearching());
    EXPECT_EQ(search->resultsState(), SearchModel::Sections);
    EXPECT_EQ(search->songList().first().title, "fast 1");
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(search->songList().first().title, "fast two 1");

    // A trailing blank changes the query, not the term: the same term is searched again.
    const int before = f.searches("song").size();
    // The trailing blank trims back to "fast two", and the test expects one more song search for
    // that same term.
    search->setQuery("fast two ");
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(f.searches("song").size(), before + 1);
    EXPECT_EQ(f.searches("song").last().query("term"), "fast two");
}

TEST(SearchModelTest, BlankQueriesClearAndFailuresAreToldFromEmptyAnswers)
{
    BrowseFixture f;
    // The playlist lets the later "rock" query match something locally.
    f.state->createPlaylist("Rock classics");
    auto search = attach<SearchModel>(f);

    search->setQuery("jazz");
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    ASSERT_FALSE(search->songList().isEmpty());

    search->setQuery("   ");
    EXPECT_TRUE(search->songList().isEmpty());
    EXPECT_TRUE(search->artistList().isEmpty());
    EXPECT_TRUE(search->albumList().isEmpty());
    EXPECT_FALSE(search->isSearching());
    EXPECT_EQ(search->content(), SearchModel::Browse);
    QTest::qWait(400);
    // Three requests is only the "jazz" search.
    EXPECT_EQ(f.server.requestCount(), 3);   // nothing sent for blanks

    // A catalogue that cannot be reached is not a catalogue with nothing in it.
    f.failingTerms = {"zzz"};
    search->setQuery("zzz");
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(search->resultsState(), SearchModel::Failed);
    EXPECT_EQ(search->failedText(), "Couldn't reach the catalogue");
    f.failingTerms.clear();
    // With nothing failing and zero counts, the retry gets a real empty answer, which must end in
    // NoResults rather than Failed.
    f.songCount = f.artistCount = f.albumCount = 0;
    search->retry();
    EXPECT_EQ(search->resultsState(), SearchModel::Spinner);
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(search->resultsState(), SearchModel::NoResults);
    EXPECT_EQ(search->noResultsText(), "No results for \"zzz\"");

    // A matching playlist shows when the catalogue has nothing, under "All" and "Playlists".
    search->setQuery("rock");
    // The playlist match is computed from the text at once, while the catalogue search still shows
    // the spinner.
    EXPECT_EQ(search->playlistList().size(), 1);   // follows the text at once
    EXPECT_EQ(search->resultsState(), SearchModel::Spinner);
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(search->resultsState(), SearchModel::Sections);
    EXPECT_TRUE(search->showPlaylists());
    // Under "Artists" the playlist is hidden, and an empty section shows no message.
    search->selectFilter("Artists");
    EXPECT_FALSE(search->showPlaylists());
    EXPECT_EQ(search->resultsState(), SearchModel::Sections);   // an empty list, no message
}

TEST(SearchModelTest, FiltersAndPlayingAResult)
{
    BrowseFixture f;
    auto search = attach<SearchModel>(f);
    search->setQuery("  jazz ");
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));

    // "All" shows 5 songs; the "Songs" filter shows all 20.
    EXPECT_EQ(search->shownSongs()->count(), 5);
    search->selectFilter("Songs");
    EXPECT_EQ(search->shownSongs()->count(), 20);
    EXPECT_TRUE(search->showSongs());
    EXPECT_FALSE(search->showAlbums());
    search->selectFilter("All");

    // Row 4 plays "jazz 5"; the queue holds the other 19, and the trimmed term becomes a recent
    // search.
    search->playResult(4);
    EXPECT_EQ(f.rig.player->current().title, "jazz 5");
    EXPECT_EQ(f.rig.player->queue()->count(), 19);
    EXPECT_EQ(f.state->recentSearches(), QStringList{"jazz"});

    // The filter survives a new query.
    search->selectFilter("Albums");
    search->setQuery("soul");
    EXPECT_EQ(search->filter(), "Albums");
}

TEST(SearchModelTest, RecentSearchesAndGenres)
{
    BrowseFixture f;
    auto search = attach<SearchModel>(f);
    f.state->setRecentSearches({"a", "b"});

    // Unfocused, the screen shows Browse; focused with recents stored, it shows Recents.
    EXPECT_EQ(search->content(), SearchModel::Browse);
    search->setIsFieldFocused(true);
    EXPECT_EQ(search->content(), SearchModel::Recents);

    // Reusing a recent search fills the query but records nothing new.
    search->useRecentSearch("b");
    EXPECT_EQ(search->query(), "b");
    EXPECT_EQ(search->content(), SearchModel::Results);
    EXPECT_EQ(f.state->recentSearches(), (QStringList{"a", "b"}));   // not recorded

    search->setQuery("");
    // Picking a genre sets the query and puts the genre first in the recents.
    search->selectGenre("Jazz");
    EXPECT_EQ(search->query(), "Jazz");
    EXPECT_EQ(f.state->recentSearches(), (QStringList{"Jazz", "a", "b"}));

    search->setQuery("");
    search->submitSearch();   // blank: nothing recorded
    EXPECT_EQ(f.state->recentSearches().size(), 3);
    search->removeRecentSearch("a");
    search->clearRecentSearches();
    EXPECT_TRUE(f.state->recentSearches().isEmpty());
    // The field is still focused, but with no recents left the content falls back to Browse.
    EXPECT_EQ(search->content(), SearchModel::Browse);   // focus kept, nothing to show
}

// ---- Detail screens ----

TEST(AlbumDetailModelTest, LoadsTracksOnEveryShowingAndDropsCancelledLoads)
{
    BrowseFixture f;
    auto album = attach<AlbumDetailModel>(f);
    AlbumItem item;
    item.id = 42;
    item.title = "Harbour";
    item.artist = "Vela";
    album->setAlbum(item);

    f.delayForTerm.clear();
    album->appear();
    EXPECT_TRUE(album->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !album->isLoading(); }));
    ASSERT_EQ(f.server.requestsTo("/lookup").size(), 1);
    // The album id goes to /lookup with entity=song.
    EXPECT_EQ(f.server.requestsTo("/lookup").first().queryItems(), items({{"id", "42"}, {"entity", "song"}}));
    EXPECT_EQ(album->trackList().size(), 9);
    EXPECT_EQ(album->summary(), "9 songs · 33 min");

    // Row 2 plays "Track 3"; the queue keeps the other 8 of the 9 tracks.
    album->playAt(2);
    EXPECT_EQ(f.rig.player->current().title, "Track 3");
    EXPECT_EQ(f.rig.player->queue()->count(), 8);

    // Covered before the answer: nothing is written, the list on screen stays.
    f.albumTrackCount = 2;
    HttpWatch watch;
    // Covered before the answer arrives: the load is cancelled.
    album->appear();
    album->disappear();
    // Waits until that lookup is handled; the 9 tracks from before must still be there.
    ASSERT_TRUE(watch.waitHandled(1, "/lookup", "id", "42"));
    EXPECT_EQ(album->trackList().size(), 9);
    album->appear();
    ASSERT_TRUE(waitUntil([&] { return album->trackList().size() == 2; }));

    EXPECT_FALSE(album->isSaved());
    album->toggleSave();
    EXPECT_TRUE(album->isSaved());
    // Saving stores an item equal to the one set on the screen.
    EXPECT_EQ(f.state->savedAlbums().first(), item);
}

TEST(AlbumDetailModelTest, FailureEndsLoadingWithNothing)
{
    BrowseFixture f;
    f.server.clearRoutes();
    // A 500 status with a body that is not JSON.
    f.server.route("GET", "/lookup", FakeResponse{500, "not json"});
    auto album = attach<AlbumDetailModel>(f);
    album->appear();
    ASSERT_TRUE(waitUntil([&] { return !album->isLoading(); }));
    EXPECT_TRUE(album->trackList().isEmpty());
    EXPECT_EQ(album->summary(), "");
}

TEST(ArtistDetailModelTest, PopularSongsComeFirstThenAlbums)
{
    BrowseFixture f;
    f.albumTrackCount = 12;
    // Albums answer late: the popular songs are written first, loading ends with the albums.
    f.server.route("GET", "/lookup", [&f](const RecordedRequest &r) {
        FakeResponse response;
        const qint64 id = r.query("id").toLongLong();
        QJsonArray results;
        if (r.query("entity") == "album") {
            response.delayMs = 400;
            for (int i = 1; i <= 3; ++i)
                results.append(f.album(id * 10 + i, "Record " + QString::number(i), "Vela Moon"));
        } else {
            for (int i = 1; i <= 12; ++i)
                results.append(f.track(id * 100 + i, "Song " + QString::number(i), "Vela Moon", id, 200));
        }
        response.body = BrowseFixture::answer(results);
        return response;
    });
    auto artist = attach<ArtistDetailModel>(f);
    artist->setArtist(ArtistItem{77, "  Vela Moon ", ""});
    artist->appear();

    // Popular songs have arrived while the album lookup is still pending, so loading is still on.
    ASSERT_TRUE(waitUntil([&] { return artist->popular()->count() > 0; }));
    EXPECT_TRUE(artist->isLoading());
    EXPECT_TRUE(artist->albumList().isEmpty());
    // 10 of the 12 answered songs are kept as popular, and 5 of them are shown.
    EXPECT_EQ(artist->popularList().size(), 10);
    EXPECT_EQ(artist->popularShown()->count(), 5);
    EXPECT_EQ(artist->portraitURL(), artist->popularList().first().artworkURL.value());
    ASSERT_TRUE(waitUntil([&] { return !artist->isLoading(); }));
    EXPECT_EQ(artist->albumList().size(), 3);

    const auto lookups = f.server.requestsTo("/lookup");
    ASSERT_EQ(lookups.size(), 2);
    QStringList asked;
    for (const auto &r : lookups)
        asked.append(QString::fromUtf8(r.rawQuery()));
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"id=77&entity=album&limit=150", "id=77&entity=song&limit=20"}));
    // The artist name goes to /ws/2/artist untrimmed.
    EXPECT_EQ(f.server.requestsTo("/ws/2/artist").first().query("query"), "  Vela Moon ");

    // Row 1 plays "Song 2"; the queue holds the other 9 popular songs.
    artist->playAt(1);
    EXPECT_EQ(f.rig.player->current().title, "Song 2");
    EXPECT_EQ(f.rig.player->queue()->count(), 9);
    artist->playTop();
    EXPECT_EQ(f.rig.player->current().title, "Song 1");

    EXPECT_EQ(artist->genreLine(), "Artist");
    // "VM" comes from the untrimmed "  Vela Moon ".
    EXPECT_EQ(artist->initialsText(), "VM");
    EXPECT_FALSE(artist->isFollowing());
    artist->toggleFollow();
    EXPECT_TRUE(artist->isFollowing());
    EXPECT_EQ(f.state->followedArtists().first().id, 77);
}

TEST(MixDetailModelTest, SearchesTheMixTerm)
{
    BrowseFixture f;
    auto mix = attach<MixDetailModel>(f);
    mix->setMix(Mix{"More like Vela Moon", "Because you played them", "Vela Moon", "02"});
    EXPECT_EQ(mix->subtitle(), "Because you played them");
    // The artwork key is "mix-" followed by the mix title.
    EXPECT_EQ(mix->artworkKey(), "mix-More like Vela Moon");
    mix->appear();
    ASSERT_TRUE(waitUntil([&] { return !mix->isLoading(); }));
    EXPECT_EQ(f.searches("song").first().queryItems(),
              items({{"term", "Vela Moon"}, {"media", "music"}, {"entity", "song"}, {"limit", "20"}}));
    // After loading, the subtitle changes from the mix's own text to a song count.
    EXPECT_EQ(mix->subtitle(), "Playlist · 20 songs");
    EXPECT_EQ(mix->heroArtworkURL(), mix->trackList().first().artworkURL.value());

    // Row 4 plays "Vela Moon 5"; the queue holds the other 19.
    mix->playAt(4);
    EXPECT_EQ(f.rig.player->current().title, "Vela Moon 5");
    EXPECT_EQ(f.rig.player->queue()->count(), 19);
}

TEST(PlaylistDetailModelTest, FollowsTheStateByIdAndRenames)
{
    BrowseFixture f;
    f.state->createPlaylist("Drives");
    // The new playlist comes last in the list; the first entry is Liked songs, as the check
    // further down shows.
    const Playlist created = f.state->playlists().last();
    auto detail = attach<PlaylistDetailModel>(f);
    detail->setPlaylistId(created.idText());
    EXPECT_TRUE(detail->exists());
    EXPECT_EQ(detail->name(), "Drives");
    EXPECT_EQ(detail->summary(), "Playlist · 0 songs · 0 min");

    detail->addSong(testSong("a"));
    // The same song added twice is kept once.
    detail->addSong(testSong("a"));
    EXPECT_EQ(detail->songs()->count(), 1);

    // Names are trimmed, a blank name is ignored, and 70 characters are cut to 60.
    detail->rename("  Night drives  ");
    EXPECT_EQ(detail->name(), "Night drives");
    detail->rename("   ");
    EXPECT_EQ(detail->name(), "Night drives");
    detail->rename(QString(70, 'x'));
    EXPECT_EQ(detail->name(), QString(60, 'x'));

    // Liked songs: an addition anywhere shows at once.
    auto liked = attach<PlaylistDetailModel>(f);
    liked->setPlaylistId(f.state->playlists().first().idText());
    EXPECT_TRUE(liked->isLikedSongs());
    // A like made through the state shows in the Liked songs screen without reloading.
    f.state->toggleLike(testSong("b"));
    EXPECT_EQ(liked->songs()->count(), 1);

    // Gone: the placeholder, which renames and additions do not touch.
    auto gone = attach<PlaylistDetailModel>(f);
    // A fresh id that no playlist in the state has.
    const QUuid goneId = QUuid::createUuid();
    gone->setPlaylistId(goneId.toString());
    EXPECT_FALSE(gone->exists());
    EXPECT_EQ(gone->name(), "Playlist");
    EXPECT_EQ(gone->artworkKey(), BrowseRules::playlistKey(goneId));
    // Spies on the shared sheet, so any share from the missing playlist would be counted.
    QSignalSpy shared(&ShareSheet::shared(), &ShareSheet::didShare);
    gone->rename("New");
    gone->addSong(testSong("c"));
    gone->share();
    EXPECT_EQ(gone->name(), "Playlist");
    EXPECT_EQ(gone->artworkKey(), BrowseRules::playlistKey(goneId));
    EXPECT_TRUE(shared.isEmpty()) << "a link to a playlist that is not there";
}

// ---- Home ----

TEST(HomeModelTest, LoadsOncePerScreenAndFallsBackWhileNothingWasPlayed)
{
    BrowseFixture f;
    // The first chosen genre names the "because" section.
    f.state->setSelectedGenres({"Soul", "Pop"});
    auto home = attach<HomeModel>(f);
    EXPECT_EQ(home->becauseTitle(), "Because you liked Soul");

    home->appear();
    // Appearing twice still loads only once.
    home->appear();
    ASSERT_TRUE(waitUntil([&] { return home->jumpBackInSongs().size() == 8; }));
    EXPECT_EQ(f.server.requestsTo("/api/v2/us/music/most-played/12/albums.json").size(), 1);
    // Two song searches: Soul with limit 10 for the "because" section, and Pop with limit 8 as the
    // jump-back-in fallback while nothing has been played.
    ASSERT_EQ(f.searches("song").size(), 2);
    EXPECT_EQ(f.searches("song").at(0).queryItems(),
              items({{"term", "Soul"}, {"media", "music"}, {"entity", "song"}, {"limit", "10"}}));
    EXPECT_EQ(f.searches("song").at(1).queryItems(),
              items({{"term", "Pop"}, {"media", "music"}, {"entity", "song"}, {"limit", "8"}}));
    EXPECT_EQ(home->newReleaseList().size(), 8);
    EXPECT_EQ(home->becauseSongs().size(), 10);
    EXPECT_EQ(home->becauseRows()->count(), 5);
    EXPECT_EQ(titles(home->jumpBackInSongs()).first(), "Pop 1");

    // Once something is played the history replaces the fallback, and the mixes follow.
    const QList<Song> played = testSongs(12);
    // Once the 12 songs are recorded as played, the fallback is replaced by the history.
    for (const Song &s : played)
        f.state->recordPlay(s);
    EXPECT_EQ(home->jumpBackInSongs().size(), 12);
    EXPECT_EQ(home->jumpBackIn()->count(), 8);
    EXPECT_EQ(home->mixList().at(1).title, "More like Artist s12");
    // The history runs newest first (s12, s11, s10), so row 2 is "s10"; the queue holds the other
    // 11.
    home->playJumpBackIn(2);
    EXPECT_EQ(f.rig.player->current().id, "s10");
    EXPECT_EQ(f.rig.player->queue()->count(), 11);

    // A refresh loads again (no fallback search now) and ends its indicator when done.
    home->refresh();
    EXPECT_TRUE(home->isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return !home->isRefreshing(); }));
    // A refresh adds only one song search, the "because" one, and asks for the chart a second
    // time.
    EXPECT_EQ(f.searches("song").size(), 3);
    EXPECT_EQ(f.server.requestsTo("/api/v2/us/music/most-played/12/albums.json").size(), 2);
}

TEST(HomeModelTest, GreetingFollowsTheClock)
{
    BrowseFixture f;
    auto home = attach<HomeModel>(f);
    Clock::setNow([] { return QDateTime(QDate(2025, 3, 4), QTime(4, 59)); });
    // The second check below calls no tick, so the greeting must follow the clock at the time it
    // is read: 4:59 is "Still up?", 5:00 is "Good morning".
    home->tick();
    EXPECT_EQ(home->greeting(), "Still up?");
    Clock::setNow([] { return QDateTime(QDate(2025, 3, 4), QTime(5, 0)); });
    EXPECT_EQ(home->greeting(), "Good morning");
    // Restores the real clock for the tests that follow.
    Clock::reset();
    EXPECT_EQ(home->avatarLetter(), "•");
}

// ---- Radio ----

TEST(RadioModelTest, OneStationAtATimeAndPlaybackOutlivesTheScreen)
{
    BrowseFixture f;
    f.delayForTerm.insert("Jazz", 300);
    auto radio = attach<RadioModel>(f);
    EXPECT_EQ(radio->stationNames().size(), 6);

    // Jazz, Folk and Jazz again in quick succession end with a single song search, for Jazz.
    radio->playStation("Jazz");
    EXPECT_EQ(radio->loadingStation(), "Jazz");
    radio->playStation("Folk");
    radio->playStation("Jazz");
    ASSERT_TRUE(waitUntil([&] { return !radio->isLoading(); }));
    ASSERT_EQ(f.searches("song").size(), 1);
    EXPECT_EQ(f.searches("song").first().queryItems(),
              items({{"term", "Jazz"}, {"media", "music"}, {"entity", "song"}, {"limit", "25"}}));
    EXPECT_TRUE(f.rig.player->current().title.startsWith("Jazz "));
    EXPECT_EQ(f.rig.player->queue()->count(), 19);

    // Nothing found: the indicator goes and playback stays as it was.
    const QString playing = f.rig.player->current().id;
    // An empty answer ends loading and leaves the current song as it was.
    f.songCount = 0;
    radio->playStation("Folk");
    ASSERT_TRUE(waitUntil([&] { return !radio->isLoading(); }));
    EXPECT_EQ(f.rig.player->current().id, playing);

    // Leaving the tab does not stop the station: its result still plays.
    f.songCount = 5;
    radio->playStation("Indie");
    // The screen is destroyed while Indie loads, and the station still starts.
    radio.reset();
    ASSERT_TRUE(waitUntil([&] { return f.rig.player->current().title.startsWith("Indie "); }));

    // Stations follow the chosen genres.
    auto again = attach<RadioModel>(f);
    // Three chosen genres give 8 stations.
    f.state->setSelectedGenres({"Pop", "Metal", "Soul"});
    EXPECT_EQ(again->stationNames().size(), 8);
    EXPECT_EQ(again->stations().at(6).toMap().value("background").value<QColor>(), QColor(74, 32, 22));
}

TEST(RadioModelTest, ALateStationNeverOverridesWhatTheListenerChoseSince)
{
    BrowseFixture f;
    f.delayForTerm.insert("Jazz", 300);
    f.delayForTerm.insert("Folk", 300);

    // A newer station asked for on a fresh screen (the tab was left and reopened) wins, even
    // when the older one answers last.
    HttpWatch watch;
    auto radio = attach<RadioModel>(f);
    // Jazz is asked for on one screen, which is then destroyed; a new screen asks for Indie.
    radio->playStation("Jazz");
    radio.reset();
    auto reopened = attach<RadioModel>(f);
    reopened->playStation("Indie");
    ASSERT_TRUE(waitUntil([&] { return f.rig.player->current().title.startsWith("Indie "); }));
    // Jazz is answered only after Indie is already playing, and it must not replace it.
    ASSERT_TRUE(watch.waitHandled(1, "/search", "term", "Jazz"));
    EXPECT_TRUE(f.rig.player->current().title.startsWith("Indie ")) << f.rig.player->current().title.toStdString();

    // A song the listener plays elsewhere while a station loads cancels the station.
    reopened->playStation("Folk");
    // The listener's own play while Folk loads cancels Folk.
    f.rig.player->play(testSong("chosen"), QList<Song>{testSong("chosen"), testSong("next")});
    ASSERT_TRUE(waitUntil([&] { return !reopened->isLoading(); }));
    EXPECT_EQ(f.rig.player->current().id, "chosen");

    // The automatic advance to the next song is not the listener's choice: the station plays.
    reopened->playStation("Folk");
    // An automatic advance (next with true) does not count as a choice, so Folk still takes over
    // once it loads.
    f.rig.player->next(true);
    EXPECT_EQ(f.rig.player->current().id, "next");
    ASSERT_TRUE(waitUntil([&] { return f.rig.player->current().title.startsWith("Folk "); }));
}
