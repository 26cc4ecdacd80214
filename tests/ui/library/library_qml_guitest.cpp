// The library screen as the listener uses it, over a real state and player: what it shows,
// the filters, the layout and sort choices, the new-playlist alert, opening a playlist and the
// notices of a library the backend could not give, or holds partly in another version's form.
// By keys: a chosen chip keeps the keyboard, the arrows walk the chips and tiles, and the sort
// menu opens on the current order, which the reader hears checked.
#include "DetailRoute.h"
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "LibraryViewModel.h"

#include "AccessibleTree.h"
#include "FocusPicture.h"
#include "Palette.h"
#include "PlayerTestPage.h"
#include "ReaderTree.h"
#include "Theme.h"

#include "state/CloudMirror.h"

#include <QQmlContext>
#include <QKeySequence>
#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kUnreadSentence = "Couldn't load your library from the server. Showing what's on this device.";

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

    // Opens the sort menu from the keyboard: its entry for `order` once it holds the keyboard,
    // or null when the menu opens elsewhere.
    static QQuickItem *openSortMenuOn(LibraryQmlHarness &qml, const QString &order)
    {
        qml.named("sortButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        QQuickItem *entry = nullptr;
        const bool there = waitUntil([&] {
            entry = qml.named("sort-" + order);
            return entry && qml.window->activeFocusItem() == entry;
        });
        return there ? entry : nullptr;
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

    static QRectF sceneRect(QQuickItem *item) { return QRectF(item->mapToScene({0, 0}), item->size()); }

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

// A filter chip reached by Tab shows its ring whole: the chips' sideways scroll no longer cuts
// it top and bottom (or, for the first chip, at its start).
TEST_F(LibraryScreenTest, AFilterChipFromTheKeyboardShowsItsWholeRing)
{
    start();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    qml.named("sortButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    QQuickItem *chip = qml.named("chip-Playlists");
    ASSERT_EQ(qml.window->activeFocusItem(), chip);
    QQuickItem *ring = focusRingOf(chip);
    ASSERT_TRUE(ring && ring->isVisible());
    expectRingShowsInEveryTheme(ring, "library-chip-focus");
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

TEST_F(LibraryScreenTest, AnUnreadLibraryIsSaidOnceAboveTheChipsAndCoversNothing)
{
    AppState &s = start();
    s.toggleFollow(libraryArtist(1, "Someone"));   // no seeding
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    LibraryViewModel *vm = viewModel(qml);
    ASSERT_TRUE(vm);
    const auto notices = [&] {
        return qml.items([](QQuickItem *i) { return i->isVisible() && i->objectName() == "libraryUnreadNotice"; }).size();
    };
    EXPECT_EQ(notices(), 0);
    const qreal chipsAt = qml.named("chip-Playlists")->mapToScene({0, 0}).y();
    const qreal titleAt = qml.texts("Library").first()->mapToScene({0, 0}).y();

    s.setCloudUnread(false, true);
    ASSERT_TRUE(waitUntil([&] { return qml.named("libraryUnreadNotice"); }));
    qml.settle(50);
    EXPECT_EQ(qml.texts(kUnreadSentence).size(), 1);
    // Under the title, above the chips, taking its own room: every control keeps its place
    // clear of it and in the window.
    const QRectF notice = sceneRect(qml.named("libraryUnreadNotice"));
    ASSERT_EQ(qml.texts("Library").size(), 1);
    EXPECT_EQ(qml.texts("Library").first()->mapToScene({0, 0}).y(), titleAt) << "the screen moved up under its title";
    EXPECT_GT(notice.top(), sceneRect(qml.named("sortButton")).bottom());
    EXPECT_LT(notice.bottom(), sceneRect(qml.named("chip-Playlists")).top());
    for (const char *name : {"layoutToggle", "sortButton", "chip-Playlists", "chip-Artists", "chip-Albums",
                             "chip-Downloaded", "newPlaylistTile"}) {
        ASSERT_TRUE(qml.named(name)) << name;
        const QRectF control = sceneRect(qml.named(name));
        EXPECT_FALSE(notice.intersects(control)) << name;
        EXPECT_TRUE(QRectF(0, 0, qml.window->width(), qml.window->height()).contains(control)) << name;
    }

    // The controls under it still take taps, and it stays one notice whatever the filter.
    qml.click(qml.named("newPlaylistTile"));
    ASSERT_TRUE(waitUntil([&] { return qml.named("alertButton-Cancel"); })) << "the new-playlist alert did not open";
    qml.settle();
    qml.click(qml.named("alertButton-Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !qml.named("alertButton-Cancel"); }));
    for (const char *chip : {"chip-Albums", "chip-Downloaded", "chip-Artists"}) {
        qml.click(qml.named(chip));
        ASSERT_TRUE(waitUntil([&] { return vm->filter() == QString(chip).mid(5); })) << chip;
        qml.settle(50);
        EXPECT_EQ(notices(), 1) << chip;
        EXPECT_EQ(qml.texts(kUnreadSentence).size(), 1) << chip;
    }

    // Read at last: the notice goes with the room it took.
    s.setCloudUnread(false, false);
    ASSERT_TRUE(waitUntil([&] { return notices() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return qml.named("chip-Playlists")->mapToScene({0, 0}).y() == chipsAt; }));
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

TEST_F(LibraryScreenTest, TryAgainTakesTapsAndKeysInReadingOrderAndHandsTheKeyboardOnWhenRead)
{
    AppState &s = start();
    s.toggleFollow(libraryArtist(1, "Someone"));
    s.setCloudUnread(false, true);
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *retry = qml.named("libraryUnreadRetry");
    ASSERT_TRUE(retry);
    QSignalSpy pressed(retry, SIGNAL(clicked()));

    qml.click(retry);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_FALSE(retry->hasActiveFocus()) << "a tap moves no focus";

    // Tab comes to it after the title's controls and goes on to the chips.
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    qml.named("sortButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_EQ(focused(), retry);
    QTest::keyClick(qml.window.get(), Qt::Key_Space);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 3);
    // The read is still failing: the notice stays.
    qml.settle(50);
    EXPECT_TRUE(qml.named("libraryUnreadNotice"));
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), qml.named("chip-Playlists"));
    QTest::keyClick(qml.window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), retry);

    // The notice goes while the keyboard is on its button: the keyboard moves on, not out.
    s.setCloudUnread(false, false);
    ASSERT_TRUE(waitUntil([&] { return !qml.named("libraryUnreadNotice"); }));
    EXPECT_EQ(focused(), qml.named("chip-Playlists"));
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

TEST_F(LibraryScreenTest, AnUnreadEmptyLibraryIsNotSeededUntilItIsRead)
{
    AppState &s = start();
    seedsFound = true;
    s.setCloudUnread(false, true);
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    LibraryViewModel *vm = viewModel(qml);
    ASSERT_TRUE(vm);
    qml.click(qml.named("chip-Artists"));
    qml.settle(200);
    EXPECT_FALSE(vm->isSeeding());
    EXPECT_TRUE(server.requestsTo("/search").isEmpty());
    EXPECT_TRUE(s.followedArtists().isEmpty());

    // Read while the screen shows: it seeds there and then.
    s.setCloudUnread(false, false);
    ASSERT_TRUE(waitUntil([&] { return !vm->isSeeding() && !s.followedArtists().isEmpty(); }));
    EXPECT_EQ(s.followedArtists().first().name, "Found artist");
}

// Library columns the server holds in a form this version cannot show are said once, under the
// title and above the chips, naming them in plain words, with nothing to press; a screen reader
// reads the same sentence. It goes when the columns read again.
TEST_F(LibraryScreenTest, PartsOfTheLibraryKeptOnThisDeviceAreSaidOnceInPlainWords)
{
    const QString kAnn = "ann@example.com";
    AppState &s = startSignedIn(kAnn);
    s.toggleFollow(libraryArtist(1, "Someone"));   // no seeding
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    const auto notices = [&] {
        return qml.items([](QQuickItem *i) { return i->isVisible() && i->objectName() == "libraryKeptOnDeviceNotice"; });
    };
    EXPECT_TRUE(notices().isEmpty());
    const qreal chipsAt = qml.named("chip-Playlists")->mapToScene({0, 0}).y();
    // The listener's library as last read, with these columns in another version's form.
    const auto readWith = [&](const QSet<QString> &columns) {
        ListenerRecord record = s.cloudMirror()->record(kAnn);
        LibraryRow row;
        row.unreadable = columns;
        record.libraries = RowReference<LibraryRow>::of(row);
        s.cloudMirror()->setRecord(kAnn, record);
    };

    const struct {
        QSet<QString> columns;
        QString sentence;
    } cases[] = {
        {{"saved_albums"},
         "Your saved albums on the server are in a form this version can't show. Changes you make to them stay on this device."},
        {{"followed_artists", "playlists"},
         "Your playlists and followed artists on the server are in a form this version can't show. Changes you make to "
         "them stay on this device."},
        {{"recently_played", "playlists", "saved_albums", "followed_artists"},
         "Your recently played songs, playlists, saved albums and followed artists on the server are in a form this "
         "version can't show. Changes you make to them stay on this device."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        readWith(c.columns);
        ASSERT_TRUE(waitUntil([&] { return qml.texts(c.sentence).size() == 1; }));
        qml.settle(50);
        ASSERT_EQ(notices().size(), 1);
        QQuickItem *notice = notices().first();
        EXPECT_TRUE(nodeNow(qml.window.get(), QAccessible::AlertMessage, c.sentence)) << "not in the accessibility tree";
        EXPECT_TRUE(qml.texts("Try again").isEmpty());
        EXPECT_TRUE(qml.items([&](QQuickItem *i) {
                           return i->isVisible() && notice->isAncestorOf(i)
                               && QByteArray(i->metaObject()->className()).startsWith("PressableStyle");
                       }).isEmpty())
            << "a button in it";
        const QRectF at = sceneRect(notice);
        EXPECT_GT(at.top(), sceneRect(qml.named("sortButton")).bottom());
        EXPECT_LT(at.bottom(), sceneRect(qml.named("chip-Playlists")).top());
        EXPECT_TRUE(QRectF(0, 0, qml.window->width(), qml.window->height()).contains(at));
    }

    // As drawn in each theme: the card of the theme, and the sentence's ink standing out from it.
    QQuickItem *notice = notices().first();
    QQuickItem *sentence = qml.texts(cases[2].sentence).first();
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        SCOPED_TRACE(SorvaneTheme::rawValue(theme).toStdString());
        ThemeManager::shared().setCurrent(theme);
        const Palette::ThemeColors colours = Palette::colorsFor(theme);
        QImage picture;
        double strongest = 0;
        QColor card;
        const auto drawn = [&] {
            picture = qml.grab();
            const qreal dpr = qreal(picture.width()) / qml.window->width();
            const QRectF box = sceneRect(notice);
            // Inside the card's bottom right corner, clear of the border and the words.
            card = picture.pixelColor(QPoint(int((box.right() - 16) * dpr), int((box.bottom() - 6) * dpr)));
            strongest = 0;
            const QRect words = QRectF(sceneRect(sentence).topLeft() * dpr, sentence->size() * dpr).toRect();
            for (int y = words.top(); y < words.bottom(); y += 2)
                for (int x = words.left(); x < words.right(); x += 2)
                    strongest = std::max(strongest, contrast(picture.pixelColor(x, y), card));
            return contrast(card, colours.card) < 1.05 && strongest >= 4.5;
        };
        waitUntil(drawn, 3000);
        picture.save(QmlHarness::artifactPath(QStringLiteral("library-kept-on-device-%1-x%2.png")
                                                  .arg(SorvaneTheme::rawValue(theme), qEnvironmentVariable("QT_SCALE_FACTOR", "1"))));
        EXPECT_LT(contrast(card, colours.card), 1.05) << card.name().toStdString();
        EXPECT_GE(strongest, 4.5);
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    // Read whole again: the notice goes with the room it took.
    readWith({});
    ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return qml.named("chip-Playlists")->mapToScene({0, 0}).y() == chipsAt; }));
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

namespace {

// Where the keyboard goes on the library screen: a chip chosen keeps it, and the arrows move
// along the chips and across the tiles (a row down for Up and Down) or leave it where it is.
struct LibraryKeyCase {
    const char *name;
    const char *start;       // a control's name, or "tile:" and a playlist's name
    QList<Qt::Key> keys;     // pressed in turn
    const char *lands;
    bool pageStays;          // the page keeps its place
};

void PrintTo(const LibraryKeyCase &c, std::ostream *os) { *os << c.name; }

const LibraryKeyCase kLibraryKeyCases[] = {
    {"ArtistsChosen", "chip-Artists", {Qt::Key_Return}, "chip-Artists", true},
    {"AlbumsChosen", "chip-Albums", {Qt::Key_Space}, "chip-Albums", true},
    {"PlaylistsChosenAfterArtists", "chip-Artists", {Qt::Key_Return, Qt::Key_Left, Qt::Key_Return}, "chip-Playlists", true},
    {"TabAfterAChoiceGoesOnAlongTheChips", "chip-Artists", {Qt::Key_Return, Qt::Key_Tab}, "chip-Albums", true},
    {"ChipRight", "chip-Playlists", {Qt::Key_Right}, "chip-Artists", true},
    {"ArtistsChipRight", "chip-Artists", {Qt::Key_Right}, "chip-Albums", true},
    {"ChipLeft", "chip-Albums", {Qt::Key_Left}, "chip-Artists", true},
    {"ChipLeftAtTheStart", "chip-Playlists", {Qt::Key_Left}, "chip-Playlists", true},
    {"TileRight", "tile:Liked songs", {Qt::Key_Right}, "tile:c", false},
    {"TileRightAtTheRowsEnd", "tile:c", {Qt::Key_Right}, "tile:c", false},
    {"TileLeft", "tile:c", {Qt::Key_Left}, "tile:Liked songs", false},
    {"TileDown", "tile:Liked songs", {Qt::Key_Down}, "tile:A", false},
    {"TileDownFromTheRight", "tile:c", {Qt::Key_Down}, "tile:b", false},
    {"TileUp", "tile:b", {Qt::Key_Up}, "tile:c", false},
};

} // namespace

class LibraryKeys : public LibraryScreenTest, public ::testing::WithParamInterface<LibraryKeyCase> {};

TEST_P(LibraryKeys, KeyboardStaysOnAShownControl)
{
    const LibraryKeyCase &c = GetParam();
    AppState &s = start();
    s.toggleFollow(libraryArtist(1, "Someone"));   // lists with items: no seeding
    s.toggleSaveAlbum(libraryAlbum(2, "Something"));
    for (const char *name : {"b", "A", "c"})
        s.createPlaylist(name);
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    ASSERT_TRUE(showsOfType(qml, "LibraryPlaylistTile", 4));
    const auto control = [&](const QString &which) -> QQuickItem * {
        if (!which.startsWith("tile:"))
            return qml.named(which);
        for (QQuickItem *tile : ofType(qml, "LibraryPlaylistTile"))
            if (tile->property("playlist").value<Playlist>().name == which.mid(5))
                return tile;
        return nullptr;
    };
    QQuickItem *start = control(c.start);
    ASSERT_TRUE(start);
    start->forceActiveFocus(Qt::TabFocusReason);
    // The chips' row as seen: the page keeps its place when it stays where it was.
    const auto chipsAt = [&] { return qml.named("chip-Playlists")->mapToScene({0, 0}); };
    const QPointF chipsBefore = chipsAt();

    for (const Qt::Key key : c.keys)
        QTest::keyClick(qml.window.get(), key);
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    QQuickItem *expected = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        expected = control(c.lands);
        return expected && focused() == expected && showsInWindow(expected);
    })) << "focused: " << (focused() ? focused()->metaObject()->className() : "nothing");
    QQuickItem *ring = focusRingOf(expected);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    if (c.pageStays)
        EXPECT_EQ(chipsAt(), chipsBefore);
}

INSTANTIATE_TEST_SUITE_P(ChipsAndTiles, LibraryKeys, ::testing::ValuesIn(kLibraryKeyCases),
                         [](const ::testing::TestParamInfo<LibraryKeyCase> &info) { return std::string(info.param.name); });

// An arrow with Ctrl, Alt or Shift on a chip is no move of the keyboard: it stays on the chip,
// for every chip, whatever list the chip shows.
class LibraryModifiedArrows : public LibraryScreenTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(LibraryModifiedArrows, LeaveTheKeyboardOnTheChip)
{
    AppState &s = start();
    // Every list with rows to move through.
    for (int i = 1; i <= 5; ++i) {
        s.toggleFollow(libraryArtist(i, QStringLiteral("Artist %1").arg(i)));
        s.toggleSaveAlbum(libraryAlbum(10 + i, QStringLiteral("Album %1").arg(i)));
        s.addDownload(librarySong(QStringLiteral("d%1").arg(i)));
        s.createPlaylist(QStringLiteral("List %1").arg(i));
    }
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *chip = qml.named(GetParam());
    ASSERT_TRUE(chip);
    chip->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);   // its list shows under it
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier}) {
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            const std::string what = QKeySequence(int(modifier) | int(key)).toString().toStdString();
            chip->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(qml.window.get(), key, modifier);
            QCoreApplication::processEvents();
            QQuickItem *now = qml.window->activeFocusItem();
            EXPECT_EQ(now, chip) << what << " left the keyboard on "
                                 << (now ? now->metaObject()->className() : "nothing") << " "
                                 << (now ? now->objectName().toStdString() : std::string());
            EXPECT_TRUE(focusRingOf(chip)->isVisible()) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, LibraryModifiedArrows,
                         ::testing::Values("chip-Playlists", "chip-Artists", "chip-Albums", "chip-Downloaded"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param).substr(5); });

// Each entry of the sort menu, reached by the keyboard, shows a ring that stands out 3:1 from
// the menu in every theme, as the song menu's entries do.
TEST_F(LibraryScreenTest, SortMenuEntriesShowTheirRings)
{
    start();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    LibraryViewModel *vm = viewModel(qml);
    QQuickItem *entry = openSortMenuOn(qml, vm->sort());
    ASSERT_TRUE(entry);
    QQuickItem *ring = focusRingOf(entry);
    ASSERT_TRUE(ring) << "the entry draws no ring";
    EXPECT_TRUE(waitUntil([&] { return ring->isVisible(); }));
    expectRingShowsInEveryTheme(ring, "library-sort-entry-focus");
    QTest::keyClick(qml.window.get(), Qt::Key_Down);
    QQuickItem *next = qml.window->activeFocusItem();
    ASSERT_TRUE(next && next != entry);
    EXPECT_FALSE(ring->isVisible());
    ASSERT_TRUE(focusRingOf(next));
    EXPECT_TRUE(focusRingOf(next)->isVisible());
}

// A playlist tile reached by an arrow shows its ring whole, in every theme.
TEST_F(LibraryScreenTest, ATileReachedByAnArrowShowsItsRing)
{
    AppState &s = start();
    s.createPlaylist("Drives");
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    ASSERT_TRUE(showsOfType(qml, "LibraryPlaylistTile", 2));
    const QList<QQuickItem *> tiles = ofType(qml, "LibraryPlaylistTile");
    tiles[0]->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Right);
    ASSERT_EQ(qml.window->activeFocusItem(), tiles[1]);
    expectRingShowsInEveryTheme(focusRingOf(tiles[1]), "library-tile-arrow");
}

// The sort menu, opened from the keyboard, starts on the current order, which alone reads
// checked; its heading is read as a heading, and nothing in it takes the keyboard unnamed.
TEST_F(LibraryScreenTest, SortMenuOpensOnTheCurrentOrderAndReadsItChecked)
{
    start();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    LibraryViewModel *vm = viewModel(qml);
    for (const QString &current : vm->sortOrders()) {
        SCOPED_TRACE(current.toStdString());
        vm->setSort(current);
        QQuickItem *sortButton = qml.named("sortButton");
        QQuickItem *entry = openSortMenuOn(qml, current);
        ASSERT_TRUE(entry) << "focused: " << (qml.window->activeFocusItem() ? qml.window->activeFocusItem()->objectName().toStdString() : "nothing");

        QQuickItem *menu = entry;
        while (menu && !menu->inherits("QQuickPopupItem"))
            menu = menu->parentItem();
        ASSERT_TRUE(menu);
        const QList<ReaderNode> nodes = readerNodes(qml.window.get(), menu);
        EXPECT_TRUE(readerNode(nodes, QAccessible::Heading, "Sort")) << readerDump(nodes).toStdString();
        for (const QString &order : vm->sortOrders()) {
            const ReaderNode *node = readerNode(nodes, QAccessible::MenuItem, order);
            ASSERT_TRUE(node) << order.toStdString() << "\n" << readerDump(readerNodes(qml.window.get())).toStdString();
            EXPECT_TRUE(node->state.checkable) << order.toStdString();
            EXPECT_EQ(bool(node->state.checked), order == current) << order.toStdString();
        }
        for (const ReaderNode &node : nodes)
            EXPECT_FALSE(node.state.focusable && node.name.isEmpty()) << readerDump(nodes).toStdString();

        QTest::keyClick(qml.window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == sortButton; }));
    }
    // A choice made reads checked in the menu opened next.
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == qml.named("sort-" + vm->sortOrders().last()); }));
    QTest::keyClick(qml.window.get(), Qt::Key_Up);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    const QString chosen = vm->sortOrders().at(vm->sortOrders().size() - 2);
    ASSERT_TRUE(waitUntil([&] { return vm->sort() == chosen && qml.window->activeFocusItem() == qml.named("sortButton"); }));
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == qml.named("sort-" + chosen); }));
    const auto entryChecked = [&](const QString &order) {
        const std::optional<AccessibleNode> node = nodeNow(qml.window.get(), QAccessible::MenuItem, order);
        return node && node->state.checked;
    };
    EXPECT_TRUE(entryChecked(chosen));
    EXPECT_FALSE(entryChecked(vm->sortOrders().last()));
}

// As drawn in each theme: the menu opened from the keyboard marks the current order (the
// entry's highlight), not the first one.
TEST_F(LibraryScreenTest, SortMenuShowsTheCurrentOrderMarkedInEveryTheme)
{
    start();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    LibraryViewModel *vm = viewModel(qml);
    const QString current = vm->sortOrders().at(1);
    vm->setSort(current);
    QQuickItem *marked = openSortMenuOn(qml, current);
    ASSERT_TRUE(marked);
    QQuickItem *first = qml.named("sort-" + vm->sortOrders().first());
    ASSERT_TRUE(first);
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        SCOPED_TRACE(SorvaneTheme::rawValue(theme).toStdString());
        ThemeManager::shared().setCurrent(theme);
        const Palette::ThemeColors colours = Palette::colorsFor(theme);
        ASSERT_GT(contrast(colours.surface, colours.card), 1.05) << "the highlight would not be told from the menu";
        QImage picture;
        QColor markedGround, firstGround;
        // Near an entry's leading edge, halfway down: inside the ring of the entry that has the
        // keyboard, clear of its words.
        const auto ground = [&](QQuickItem *entry) {
            const qreal dpr = qreal(picture.width()) / qml.window->width();
            const QRectF box = sceneRect(entry);
            return picture.pixelColor(QPoint(int((box.left() + 10) * dpr), int(box.center().y() * dpr)));
        };
        const auto drawn = [&] {
            picture = qml.grab();
            markedGround = ground(marked);
            firstGround = ground(first);
            return contrast(markedGround, colours.surface) < 1.05 && contrast(firstGround, colours.card) < 1.05;
        };
        waitUntil(drawn, 3000);
        picture.save(QmlHarness::artifactPath(QStringLiteral("library-sort-menu-%1-x%2.png")
                                                  .arg(SorvaneTheme::rawValue(theme), qEnvironmentVariable("QT_SCALE_FACTOR", "1"))));
        EXPECT_LT(contrast(markedGround, colours.surface), 1.05) << markedGround.name().toStdString();
        EXPECT_LT(contrast(firstGround, colours.card), 1.05) << firstGround.name().toStdString();
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// A chip chosen from the keyboard while its list is still being filled keeps the keyboard when
// the list's first rows arrive.
TEST_F(LibraryScreenTest, AChosenChipKeepsTheKeyboardWhenItsListFillsIn)
{
    start();
    holdSearches = true;
    seedsFound = true;
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    LibraryViewModel *vm = viewModel(qml);
    QQuickItem *chip = qml.named("chip-Artists");
    chip->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vm->isSeeding(); }));
    holdSearches = false;
    server.releaseHeld();
    ASSERT_TRUE(showsOfType(qml, "LibraryArtistRow", 1));
    EXPECT_EQ(qml.window->activeFocusItem(), chip);
    EXPECT_TRUE(focusRingOf(chip)->isVisible());
}
