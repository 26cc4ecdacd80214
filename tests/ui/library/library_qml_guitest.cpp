// The library screen as the listener uses it, over a real state and player: what it shows,
// the filters, the layout and sort choices, the new-playlist alert and opening a playlist.
#include "DetailRoute.h"
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "LibraryViewModel.h"

#include "PlayerTestPage.h"

#include <QQmlContext>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QByteArray kLibraryTab = R"(
import QtQuick
import Sorvane.Library
LibraryTab { appState: theState; player: thePlayer }
)";

class LibraryScreenTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        server.route("GET", "/search", [this](const RecordedRequest &request) {
            if (catalogueDown)
                return FakeHttpServer::text("Service Unavailable", "text/plain", 503);
            QJsonArray results;
            if (seedsFound && request.query("entity") == "musicArtist")
                results.append(catalogueArtistItem(7, "Found artist"));
            FakeResponse answer = FakeHttpServer::json(catalogueAnswer(results));
            answer.held = holdSearches;
            return answer;
        });
        pointEndpointsAt(server.baseUrl());
    }

    QQuickItem *show(LibraryQmlHarness &qml)
    {
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        QQuickItem *root = qml.load(kLibraryTab);
        qml.settle();
        return root;
    }

    LibraryViewModel *viewModel(LibraryQmlHarness &qml)
    {
        QQuickItem *view = qml.named("libraryView");
        return view ? view->property("viewModel").value<LibraryViewModel *>() : nullptr;
    }

    // Items drawn from the named QML type, top to bottom and left to right.
    static QList<QQuickItem *> ofType(LibraryQmlHarness &qml, const char *type)
    {
        QList<QQuickItem *> found = qml.items([&](QQuickItem *i) {
            return i->isVisible() && QByteArray(i->metaObject()->className()).startsWith(type);
        });
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            const QPointF pa = a->mapToScene({0, 0}), pb = b->mapToScene({0, 0});
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return found;
    }

    // Waits for the screen to show `count` items of the type: a list makes its rows on the
    // frame after its model changes, which a busy machine may draw late.
    static bool showsOfType(LibraryQmlHarness &qml, const char *type, int count)
    {
        return waitUntil([&] { return ofType(qml, type).size() == count; });
    }

    static QStringList tileNames(LibraryQmlHarness &qml)
    {
        QStringList out;
        for (QQuickItem *tile : ofType(qml, "LibraryPlaylistTile"))
            out.append(tile->property("playlist").value<Playlist>().name);
        return out;
    }

    FakeHttpServer server;
    bool holdSearches = false;   // answers wait for server.releaseHeld()
    bool catalogueDown = false;  // searches answer 503
    bool seedsFound = false;     // artist searches find one artist
    PlayerRig rig;
};

} // namespace

TEST_F(LibraryScreenTest, ShowsTheLikedSongsAndSwitchesBetweenFilters)
{
    AppState &s = start();
    for (const Song &song : librarySongs(3))
        s.toggleLike(song);
    s.createPlaylist("Road trip");
    s.addSong(librarySong("r1"), s.playlists().last().id);
    for (const Song &song : librarySongs(4, 180))
        s.addDownload(librarySong("d" + song.id, 180));
    holdSearches = true;

    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    LibraryViewModel *vm = viewModel(qml);
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->filter(), "Playlists");
    EXPECT_TRUE(qml.named("newPlaylistTile"));
    EXPECT_EQ(tileNames(qml), (QStringList{"Liked songs", "Road trip"}));
    EXPECT_EQ(qml.texts("3 songs").size(), 1);
    EXPECT_EQ(qml.texts("1 songs").size(), 1);

    // A like elsewhere shows up at once.
    s.toggleLike(librarySong("s9"));
    qml.settle(50);
    EXPECT_EQ(qml.texts("4 songs").size(), 1);

    // Artists: the seeding is still searching, so the spinner shows; then the empty state.
    qml.click(qml.named("chip-Artists"));
    qml.settle(50);
    EXPECT_EQ(vm->filter(), "Artists");
    EXPECT_TRUE(vm->isSeeding());
    EXPECT_TRUE(qml.named("seedingSpinner"));
    EXPECT_TRUE(qml.texts("No artists yet").isEmpty());
    EXPECT_FALSE(qml.named("newPlaylistTile"));
    holdSearches = false;
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !vm->isSeeding(); }));
    qml.settle(50);
    EXPECT_FALSE(qml.named("seedingSpinner"));
    EXPECT_EQ(qml.texts("No artists yet").size(), 1);

    qml.click(qml.named("chip-Albums"));
    qml.settle(50);
    EXPECT_EQ(qml.texts("No albums yet").size(), 1);

    // Downloads in stored order; the third row plays with the whole list as the queue.
    qml.click(qml.named("chip-Downloaded"));
    ASSERT_TRUE(showsOfType(qml, "TrackRow", 4)) << ofType(qml, "TrackRow").size();
    const QList<QQuickItem *> rows = ofType(qml, "TrackRow");
    EXPECT_EQ(rows[0]->property("songId").toString(), s.downloadedSongs().at(0).id);
    qml.click(rows[2]);
    EXPECT_EQ(rig.player->current().id, s.downloadedSongs().at(2).id);
    EXPECT_EQ(rig.player->queue()->songs().size(), 3);
    qml.settle(50);
    EXPECT_TRUE(rows[2]->property("isActive").toBool());
    EXPECT_FALSE(rows[0]->property("isActive").toBool());

    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

TEST_F(LibraryScreenTest, ASeedingThatCouldNotReachTheCatalogueSaysSoAndTriesAgain)
{
    AppState &s = start();
    catalogueDown = true;
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    LibraryViewModel *vm = viewModel(qml);
    ASSERT_TRUE(vm);
    qml.click(qml.named("chip-Artists"));
    ASSERT_TRUE(waitUntil([&] { return vm->seedFailed(); }));
    qml.settle(50);
    ASSERT_TRUE(qml.named("seedFailed"));
    EXPECT_EQ(qml.named("seedFailed")->property("text").toString(), "Couldn't reach the catalogue");
    EXPECT_TRUE(qml.texts("No artists yet").isEmpty());
    qml.click(qml.named("chip-Albums"));
    qml.settle(50);
    EXPECT_TRUE(qml.named("seedFailed"));
    EXPECT_TRUE(qml.texts("No albums yet").isEmpty());

    catalogueDown = false;
    seedsFound = true;
    qml.click(qml.named("chip-Artists"));
    qml.click(qml.named("seedRetry"));
    ASSERT_TRUE(waitUntil([&] { return !vm->isSeeding() && !s.followedArtists().isEmpty(); }));
    qml.settle(50);
    EXPECT_FALSE(qml.named("seedFailed"));
    EXPECT_EQ(s.followedArtists().first().name, "Found artist");
}

TEST_F(LibraryScreenTest, LayoutChoiceOutlivesTheScreenAndSortReordersTiles)
{
    AppState &s = start();
    s.toggleFollow(libraryArtist(1, "Someone"));   // no seeding
    for (const char *name : {"b", "A", "c"})
        s.createPlaylist(name);
    {
        LibraryQmlHarness qml;
        ASSERT_TRUE(show(qml));
        QQuickItem *grid = qml.named("libraryGrid");
        EXPECT_EQ(grid->property("columns").toInt(), 2);
        EXPECT_EQ(tileNames(qml), (QStringList{"Liked songs", "c", "A", "b"}));
        const auto tiles = ofType(qml, "LibraryPlaylistTile");
        EXPECT_EQ(tiles[0]->mapToScene({0, 0}).y(), tiles[1]->mapToScene({0, 0}).y());   // side by side

        qml.click(qml.named("sortButton"));
        ASSERT_TRUE(waitUntil([&] { return qml.named("sort-Alphabetical"); })) << "the sort menu did not open";
        qml.click(qml.named("sort-Alphabetical"));
        EXPECT_EQ(viewModel(qml)->sort(), "Alphabetical");
        // The grid moves its tiles on its next layout.
        EXPECT_TRUE(waitUntil([&] { return tileNames(qml) == QStringList{"Liked songs", "A", "b", "c"}; }))
            << tileNames(qml).join(", ").toStdString();

        EXPECT_EQ(qml.named("layoutToggle")->property("systemName").toString(), "list.bullet");
        qml.click(qml.named("layoutToggle"));
        qml.settle();
        EXPECT_EQ(grid->property("columns").toInt(), 1);
        EXPECT_EQ(qml.named("layoutToggle")->property("systemName").toString(), "square.grid.2x2");
    }
    // Built anew (as on a relaunch): still a list, back to the first sort order.
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    EXPECT_EQ(qml.named("libraryGrid")->property("columns").toInt(), 1);
    EXPECT_EQ(tileNames(qml), (QStringList{"Liked songs", "c", "A", "b"}));
    // Artists look the same in both layouts.
    qml.click(qml.named("chip-Artists"));
    EXPECT_TRUE(showsOfType(qml, "LibraryArtistRow", 1)) << ofType(qml, "LibraryArtistRow").size();
}

TEST_F(LibraryScreenTest, NewPlaylistAlertCreatesTrimmedNamesAndStartsEmptyEachTime)
{
    AppState &s = start();
    s.toggleFollow(libraryArtist(1, "Someone"));
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));

    // The alert's field takes the keys once the alert has opened (after its enter transition).
    const auto openAlert = [&] {
        qml.click(qml.named("newPlaylistTile"));
        QQuickItem *field = nullptr;
        waitUntil([&] {
            field = qml.named("alertField");
            QQuickItem *focused = qml.window->activeFocusItem();
            return field && focused && field->isAncestorOf(focused);
        });
        return field;
    };
    const auto alertClosed = [&] { return waitUntil([&] { return !qml.named("alertField"); }); };
    QQuickItem *field = openAlert();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    qml.type("  Road trip  ");
    EXPECT_EQ(field->property("text").toString(), "  Road trip  ");
    qml.click(qml.named("alertButton-Create"));
    EXPECT_TRUE(alertClosed());
    ASSERT_EQ(s.playlists().size(), 2);
    EXPECT_EQ(s.playlists().last().name, "Road trip");
    EXPECT_EQ(tileNames(qml), (QStringList{"Liked songs", "Road trip"}));

    field = openAlert();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    qml.type("   ");
    qml.click(qml.named("alertButton-Create"));
    EXPECT_TRUE(alertClosed());
    EXPECT_EQ(s.playlists().size(), 2);

    field = openAlert();
    qml.type("Kept?");
    qml.click(qml.named("alertButton-Cancel"));
    EXPECT_TRUE(alertClosed());
    EXPECT_EQ(s.playlists().size(), 2);
    field = openAlert();
    EXPECT_TRUE(field->property("text").toString().isEmpty());
}

TEST_F(LibraryScreenTest, TilesPushTheirRoutesOntoTheTabsStack)
{
    AppState &s = start();
    s.toggleFollow(libraryArtist(42, "Mara Velden"));
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    QQuickItem *tab = qml.named("libraryTab");
    ASSERT_TRUE(tab);

    // A push or a pop is done once the stack's transition has ended.
    const auto stackAt = [&](int depth) {
        return waitUntil([&] { return tab->property("depth").toInt() == depth && !tab->property("busy").toBool(); });
    };
    qml.click(ofType(qml, "LibraryPlaylistTile").first());
    EXPECT_TRUE(stackAt(2)) << tab->property("depth").toInt();
    auto *page = tab->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(page);
    const auto route = page->property("route").value<sorvane::DetailRoute>();
    EXPECT_EQ(route.kindName(), "playlist");
    EXPECT_EQ(route.playlistIdText(), s.playlists().first().idText());

    QMetaObject::invokeMethod(tab, "back");
    ASSERT_TRUE(stackAt(1)) << tab->property("depth").toInt();

    qml.click(qml.named("chip-Artists"));
    ASSERT_TRUE(showsOfType(qml, "LibraryArtistRow", 1));
    qml.click(ofType(qml, "LibraryArtistRow").first());
    EXPECT_TRUE(stackAt(2)) << tab->property("depth").toInt();
    page = tab->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(page);
    const auto artistRoute = page->property("route").value<sorvane::DetailRoute>();
    EXPECT_EQ(artistRoute.kindName(), "artist");
    EXPECT_EQ(artistRoute.artist.id, 42);
}
