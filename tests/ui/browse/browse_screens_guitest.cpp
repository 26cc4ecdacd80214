// The browse screens as a listener uses them: typing a search, tapping a result, opening and
// leaving detail screens, the action row and its menu, renaming a playlist, radio stations.
#include "AccessibleTree.h"
#include "BrowseQmlHarness.h"

#include "DetailRoute.h"
#include "ShareSheet.h"

#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Reads a screen item's "model" property as an object, and gives null when there is no screen.
QObject *modelOf(QQuickItem *screen) { return screen ? screen->property("model").value<QObject *>() : nullptr; }

// Collects song titles in order, so a playlist's contents compare as one list.
QStringList titles(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &s : songs)
        out.append(s.title);
    return out;
}

// Types Latin-1 text key by key within one turn of the event loop, as a quick typist does: the
// search waits for a pause in the typing, which a busy machine would otherwise put between
// keys that each return to the loop.
void typeWithoutPause(QWindow *window, const QString &text)
{
    // Each character is sent as a press and then a release with sendEvent, which delivers the
    // events at once without returning to the loop. The key code comes from the Latin-1 value, and
    // the event text carries the character the field receives.
    for (const QChar c : text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, QTest::asciiToKey(c.toLatin1()), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &event);
        }
    }
}

} // namespace

TEST(BrowseScreens, SearchShowsResultsAndATapPlaysThemAsTheQueue)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    // The harness loads the search tab with the fixture's state and player, through the names
    // testState and testPlayer.
    QQuickItem *tab = h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }");
    ASSERT_TRUE(tab);
    QQuickItem *view = h.find<QQuickItem>("searchView");
    ASSERT_TRUE(view);
    // Before anything is typed, the search tab shows the genre grid.
    ASSERT_TRUE(visibleItem(view, "browseGrid"));

    auto *field = view->property("field").value<QQuickItem *>();
    ASSERT_TRUE(field);
    auto *input = field->property("input").value<QQuickItem *>();
    ASSERT_TRUE(input);
    // Clicking the field first gives it the keyboard, so the typed keys reach it and not the
    // window.
    h.click(input);
    ASSERT_TRUE(input->hasActiveFocus());
    // The spaces around the word test that the sent term is trimmed.
    typeWithoutPause(h.window.get(), QStringLiteral(" harbour "));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "songResult-0") != nullptr; }));
    // Nine keystrokes lead to a single song search, carrying the trimmed term.
    EXPECT_EQ(f.searches("song").size(), 1);
    EXPECT_EQ(f.searches("song").first().query("term"), "harbour");
    // Under "All" only five songs are listed, so a sixth result, index 5, must not exist.
    EXPECT_FALSE(visibleItem(view, "songResult-5"));   // five songs under "All"

    QTest::qWait(100);   // let the sections settle into place
    QQuickItem *third = visibleItem(view, "songResult-2");
    ASSERT_TRUE(third);
    // Tapping the third result plays "harbour 3" and queues the other 19 of the twenty results,
    // without the playing song; the query is recorded as a recent search.
    h.click(third);
    EXPECT_EQ(f.rig.player->current().title, "harbour 3");
    QStringList queue = ids(f.rig.player->queue()->songs());
    EXPECT_EQ(queue.size(), 19);
    EXPECT_FALSE(queue.contains(f.rig.player->current().id));
    EXPECT_EQ(f.state->recentSearches(), QStringList{"harbour"});

    // "Songs" shows all twenty.
    h.click(visibleItem(view, "chip-Songs"));
    // The "Songs" chip lists all twenty results, up to index 19.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "songResult-19") != nullptr; }));

    // Clearing the field returns to the recent searches while it keeps the focus.
    h.fixture.rig.player->setChromeHeight(0);
    // Ctrl+A selects the whole query and Backspace deletes it, leaving the field empty while it
    // keeps the focus.
    QTest::keyClick(h.window.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(h.window.get(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "recentSearches") != nullptr; }));
    // Removing the only recent search leaves nothing to list, so the genre grid comes back.
    h.click(visibleItem(view, "removeRecent-harbour"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "browseGrid") != nullptr; }));

    // A genre tile searches for its name and records it.
    h.click(visibleItem(view, "genreTile-Jazz"));
    EXPECT_EQ(modelOf(view)->property("query").toString(), "Jazz");
    EXPECT_EQ(f.state->recentSearches(), QStringList{"Jazz"});
}

// With a recent search listed, Tab from the empty field walks into the list it shows, which
// stays while the keyboard is in it; every stop is shown. A "Clear all" that is not shown does
// nothing, whatever key reaches it. With no recent search, Tab goes to the first genre tile.
TEST(BrowseScreens, TabFromTheSearchFieldReachesOnlyWhatIsShown)
{
    BrowseFixture f;
    // The search is recorded before the tab loads, so the recent list has an entry to show.
    f.state->addRecentSearch("harbour");
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }"));
    QQuickItem *view = h.find<QQuickItem>("searchView");
    auto *input = view->property("field").value<QQuickItem *>()->property("input").value<QQuickItem *>();
    h.click(input);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "recentSearches") != nullptr; }));
    // Gives the window's focused item, or null.
    const auto focused = [&] { return h.window->activeFocusItem(); };
    // Presses Tab, or Shift+Backtab when going back, and gives the name of what then has the
    // keyboard, or an empty name when nothing has it.
    const auto tab = [&](bool back = false) {
        QTest::keyClick(h.window.get(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        return focused() ? focused()->objectName() : QString();
    };

    QStringList walked;
    // Three stops in a row: "Clear all", the entry, then its remove button. After each, the
    // focused item must be visible and the list still shown.
    for (int i = 0; i < 3; ++i) {
        walked.append(tab());
        ASSERT_TRUE(focused() && focused()->isVisible()) << walked.last().toStdString();
        EXPECT_TRUE(visibleItem(view, "recentSearches")) << "the list stays while the keyboard is in it";
    }
    EXPECT_EQ(walked, (QStringList{"clearRecents", "recent-harbour", "removeRecent-harbour"}));

    // Out of the list and the field, the list goes. Under a query's results it stays hidden
    // even with the keyboard in it, and its "Clear all", given the keyboard, does nothing.
    view->forceActiveFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "browseGrid") != nullptr; }));
    // A query set directly brings up results, under which the recent list is hidden.
    modelOf(view)->setProperty("query", "jazz");
    // The button is looked up although it is hidden, as the next assertion checks, so it can be
    // given the keyboard anyway.
    QQuickItem *clearAll = h.named("clearRecents", false);
    clearAll->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_FALSE(clearAll->isVisible());
    // Return, Enter and Space are each tried, and none of them may clear the hidden list.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(h.window.get(), key);
    EXPECT_EQ(f.state->recentSearches(), QStringList{"harbour"});
    modelOf(view)->setProperty("query", "");

    // Shown, "Clear all" clears; with nothing listed, Tab from the field goes to the genres.
    h.click(input);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "recentSearches") != nullptr; }));
    // The first Tab now lands on "Clear all", which is shown, so Return clears the list.
    ASSERT_EQ(tab(), "clearRecents");
    QTest::keyClick(h.window.get(), Qt::Key_Return);
    EXPECT_TRUE(f.state->recentSearches().isEmpty());
    h.click(input);
    // With nothing listed, Tab from the field must reach the first visible genre tile, the first
    // such item the harness finds.
    tab();
    const QList<QQuickItem *> tiles = h.items([](QQuickItem *i) { return i->isVisible() && i->objectName().startsWith("genreTile-"); });
    ASSERT_FALSE(tiles.isEmpty());
    EXPECT_EQ(focused(), tiles.first());
}

TEST(BrowseScreens, DetailScreensOpenOnTheTabsStackAndComeBack)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    QQuickItem *tab = h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }");
    ASSERT_TRUE(tab);
    QObject *search = modelOf(h.find<QQuickItem>("searchView"));
    // The query is set on the model directly, and the test waits until the search has finished.
    search->setProperty("query", "vela");
    ASSERT_TRUE(waitUntil([&] { return !search->property("isSearching").toBool(); }));

    // An artist from the results: its screen loads the artist's songs and albums.
    QMetaObject::invokeMethod(tab, "openRoute",
                              Q_ARG(QVariant, QVariant::fromValue(DetailRoute::forArtist(ArtistItem{501, "Vela", "Pop"}))));
    // A depth of 2 means the artist screen is on top of the search page; when busy is false, the
    // push has finished.
    ASSERT_TRUE(waitUntil([&] { return tab->property("depth").toInt() == 2 && !tab->property("busy").toBool(); }));
    auto *detail = tab->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(detail);
    QObject *artist = modelOf(detail->property("screen").value<QQuickItem *>());
    ASSERT_TRUE(waitUntil([&] { return !artist->property("isLoading").toBool(); }));

    // An album from the artist's row pushes above it; coming back loads the artist again.
    const int lookupsBefore = f.server.requestsTo("/lookup").size();
    QQuickItem *albums = visibleItem(detail, "artistAlbums");
    ASSERT_TRUE(albums);
    // The list makes its delegates at its next layout, which may come after loading ends.
    QQuickItem *firstCard = nullptr;
    // Polls itemAtIndex(0) until the first album card exists, rather than reading it once.
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(albums, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, firstCard), Q_ARG(int, 0));
        return firstCard != nullptr;
    }));
    h.click(firstCard);
    // The album screen makes the stack three deep; nine tracks are waited for before the action
    // row is used.
    ASSERT_TRUE(waitUntil([&] { return tab->property("depth").toInt() == 3 && !tab->property("busy").toBool(); }));
    auto *albumView = tab->property("currentItem").value<QQuickItem *>();
    QObject *album = modelOf(albumView->property("screen").value<QQuickItem *>());
    ASSERT_TRUE(waitUntil([&] { return album->property("tracks").value<QObject *>()->property("count").toInt() == 9; }));

    // The action row: play all, then share from the menu.
    QQuickItem *play = visibleItem(albumView, "playAllButton");
    ASSERT_TRUE(play);
    // Play all starts the first track and queues the other 8 of the 9.
    h.click(play);
    EXPECT_EQ(f.rig.player->current().title, "Track 1");
    EXPECT_EQ(f.rig.player->queue()->count(), 8);

    // Spies on the single ShareSheet instance to catch what the album's share call hands over: the
    // link is its first argument and the text its third.
    QSignalSpy shared(&ShareSheet::shared(), &ShareSheet::didShare);
    QMetaObject::invokeMethod(album, "share");
    ASSERT_EQ(shared.size(), 1);
    EXPECT_TRUE(shared.first().at(0).toUrl().toString().endsWith("/#/album/5011"));
    EXPECT_EQ(shared.first().at(2).toString(), "Record 1 — Lookup band on Sorvane");

    h.click(visibleItem(albumView, "backButton"));
    ASSERT_TRUE(waitUntil([&] { return tab->property("depth").toInt() == 2 && !tab->property("busy").toBool(); }));
    // Coming back must add at least two lookups beyond the count taken before, which shows the
    // artist screen loaded again.
    EXPECT_GT(f.server.requestsTo("/lookup").size(), lookupsBefore + 1);   // the artist loaded again
    h.click(visibleItem(detail, "backButton"));
    ASSERT_TRUE(waitUntil([&] { return tab->property("depth").toInt() == 1; }));
    // After the last back the stack is one deep, and the search still holds its query.
    EXPECT_EQ(search->property("query").toString(), "vela");   // results as they were
}

TEST(BrowseScreens, PlaylistRenameStartsFromTheCurrentName)
{
    BrowseFixture f;
    f.state->createPlaylist("Drives");
    const Playlist playlist = f.state->playlists().last();
    BrowseQmlHarness h(f);
    // The route is set as a context property before loading, so the QML's route binding sees it
    // when the view is made.
    h.engine.rootContext()->setContextProperty("testRoute", QVariant::fromValue(DetailRoute::forPlaylist(playlist.id)));
    QQuickItem *view = h.load("import QtQuick\nimport Sorvane.Browse\n"
                              "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
    ASSERT_TRUE(view);
    QQuickItem *screen = view->property("screen").value<QQuickItem *>();
    ASSERT_TRUE(screen);

    QQuickItem *title = visibleItem(view, "heroTitle");
    ASSERT_TRUE(title);
    // The tap lands 10 px in from the left at half the title's height, inside the start of the
    // title text.
    h.click(title, QPointF(10, title->height() / 2));
    auto *dialog = screen->property("renameDialog").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    // The rename field opens already filled with the current name.
    EXPECT_EQ(screen->property("newName").toString(), "Drives");

    // The accepted name is stored trimmed.
    screen->setProperty("newName", "  Night drives ");
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(f.state->playlists().last().name, "Night drives");

    // Cancelled edits are forgotten: the next opening starts from the name again.
    QMetaObject::invokeMethod(screen, "startRename");
    screen->setProperty("newName", "Other");
    QMetaObject::invokeMethod(dialog, "cancel");
    QMetaObject::invokeMethod(screen, "startRename");
    EXPECT_EQ(screen->property("newName").toString(), "Night drives");
    QMetaObject::invokeMethod(dialog, "cancel");

    // The liked songs cannot be renamed: its title takes no tap.
    auto *liked = modelOf(screen);
    // Points the same screen's model at the first playlist, which is the liked songs, as the name
    // check confirms.
    liked->setProperty("playlistId", f.state->playlists().first().idText());
    EXPECT_EQ(liked->property("name").toString(), "Liked songs");
    // Closes the dialog first, so that a dialog seen as open afterwards could only come from the
    // tap.
    QMetaObject::invokeMethod(dialog, "close");
    h.click(title, QPointF(10, title->height() / 2));
    // Waits a little so that a dialog opened late would still be caught.
    QTest::qWait(100);
    EXPECT_FALSE(dialog->property("opened").toBool());
}

TEST(BrowseScreens, RadioStationCardStartsPlayback)
{
    BrowseFixture f;
    // The fixture holds back searches for "Folk" until it is told to release them, so the loading
    // state can be seen.
    f.heldTerms = {"Folk"};
    BrowseQmlHarness h(f);
    QQuickItem *tab = h.load("import QtQuick\nimport Sorvane.Browse\nRadioTab { appState: testState; player: testPlayer }");
    ASSERT_TRUE(tab);
    QQuickItem *view = h.find<QQuickItem>("radioView");
    QQuickItem *folk = visibleItem(view, "station-Folk");
    ASSERT_TRUE(folk);
    h.click(folk);
    EXPECT_TRUE(visibleItem(folk, "stationSpinner"));
    // The tap on Jazz comes while Folk still loads, and must not start a second search.
    h.click(visibleItem(view, "station-Jazz"));   // ignored while Folk loads
    ASSERT_TRUE(waitUntil([&] { return f.searches("song").size() == 1; }));
    // The held term is cleared before the release, so that no new Folk search is held.
    f.heldTerms.clear();
    f.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return f.rig.player->currentSong().has_value(); }));
    EXPECT_TRUE(f.rig.player->current().title.startsWith("Folk "));
    EXPECT_FALSE(visibleItem(folk, "stationSpinner"));
    // Still one song search after playback starts: the Jazz tap never reached the catalogue.
    EXPECT_EQ(f.searches("song").size(), 1);
}

TEST(BrowseScreens, AddSongsRowOpensTheSheetAndPicksGoToThePlaylist)
{
    BrowseFixture f;
    f.state->createPlaylist("Drives");
    const Playlist playlist = f.state->playlists().last();
    BrowseQmlHarness h(f);
    h.engine.rootContext()->setContextProperty("testRoute", QVariant::fromValue(DetailRoute::forPlaylist(playlist.id)));
    QQuickItem *view = h.loadInWindow("import QtQuick\nimport Sorvane.Browse\n"
                                       "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
    ASSERT_TRUE(view);
    QQuickItem *row = visibleItem(view, "addSongsRow");
    ASSERT_TRUE(row);
    h.click(row);

    auto *sheet = h.find<QQuickItem>("addSongsSheet");
    ASSERT_TRUE(sheet);
    // The sheet is not a child of the page item.
    EXPECT_FALSE(view->isAncestorOf(sheet)) << "the sheet opens in the window's popup layer, over the page";
    // The sheet's content loads later, so the test waits for it before reading its model.
    ASSERT_TRUE(waitUntil([&] { return sheet->property("contentItem").value<QQuickItem *>() != nullptr; }));
    QObject *songs = sheet->property("contentItem").value<QQuickItem *>()->property("model").value<QObject *>();
    songs->setProperty("query", "drive");
    ASSERT_TRUE(waitUntil([&] { return songs->property("count").toInt() > 2; }));
    // The sheet's "pick" is called for index 1 twice and then for index 0. The playlist ends as
    // "drive 2", "drive 1": picks are added in the order made, and a repeated pick adds nothing.
    QMetaObject::invokeMethod(songs, "pick", Q_ARG(int, 1));
    QMetaObject::invokeMethod(songs, "pick", Q_ARG(int, 1));   // already there: kept once
    QMetaObject::invokeMethod(songs, "pick", Q_ARG(int, 0));
    EXPECT_EQ(titles(f.state->playlists().last().songs), (QStringList{"drive 2", "drive 1"}));

    // "Done" closes the sheet; the screen shows the additions at once.
    QMetaObject::invokeMethod(sheet->property("contentItem").value<QQuickItem *>(), "closeRequested");
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    QObject *detail = modelOf(view->property("screen").value<QQuickItem *>());
    // Only the first 19 characters are compared, so whatever follows the song count is not pinned.
    EXPECT_EQ(detail->property("summary").toString().left(19), "Playlist · 2 songs ");
}

namespace {

// The entries' texts of a detail screen's overflow menu, as it opens.
QStringList menuTexts(BrowseQmlHarness &h, QQuickItem *view)
{
    // Opens the menu with its button, and reads each entry's text. An entry whose "enabled" is
    // false gets " (off)" added; an entry with no "enabled" counts as on. The menu is then closed,
    // so each call starts with it shut.
    QQuickItem *actions = visibleItem(view, "detailActions");
    h.click(actions->property("menuButton").value<QQuickItem *>());
    auto *menu = actions->property("menu").value<QObject *>();
    QStringList out;
    for (const QVariant &entry : menu->property("entries").toList())
        out.append(entry.toMap().value("text").toString() + (entry.toMap().value("enabled", true).toBool() ? "" : " (off)"));
    QMetaObject::invokeMethod(menu, "close");
    return out;
}

// Sets the route before loading, because the DetailView's route binding reads testRoute when the
// view is made.
QQuickItem *loadDetail(BrowseQmlHarness &h, const DetailRoute &route)
{
    h.engine.rootContext()->setContextProperty("testRoute", QVariant::fromValue(route));
    return h.load("import QtQuick\nimport Sorvane.Browse\n"
                  "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
}

} // namespace

TEST(BrowseScreens, AlbumWithoutACatalogueIdOffersNoSaving)
{
    // Chart albums whose id does not read all come as 0: saving one would save them all.
    const struct {
        qint64 id;
        QStringList menu;
    } cases[] = {
        {0, {"Share"}},
        {4411, {"Save to library", "Share"}},
    };
    // Each case builds its own fixture and harness, so the saved albums counted come only from
    // that case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        BrowseFixture f;
        AlbumItem album;
        album.id = c.id;
        album.title = "Chart album";
        album.artist = "Chart artist";
        BrowseQmlHarness h(f);
        QQuickItem *view = loadDetail(h, DetailRoute::forAlbum(album));
        ASSERT_TRUE(view);
        EXPECT_EQ(menuTexts(h, view), c.menu);
        // toggleSave is called on the model directly, not through the menu, so an album with id 0
        // must ignore it by itself.
        QMetaObject::invokeMethod(modelOf(view->property("screen").value<QQuickItem *>()), "toggleSave");
        EXPECT_EQ(f.state->savedAlbums().size(), c.id == 0 ? 0 : 1);
    }
}

TEST(BrowseScreens, MissingPlaylistShowsAPlaceholderOfItsIdWithItsActionsOff)
{
    BrowseFixture f;
    const QUuid gone = QUuid::createUuid();
    BrowseQmlHarness h(f);
    QQuickItem *view = loadDetail(h, DetailRoute::forPlaylist(gone));
    ASSERT_TRUE(view);
    QQuickItem *screen = view->property("screen").value<QQuickItem *>();
    QObject *detail = modelOf(screen);
    // The placeholder keeps the requested id: its artwork key is built from that id, without
    // braces and in upper case.
    EXPECT_EQ(detail->property("name").toString(), "Playlist");
    EXPECT_EQ(detail->property("artworkKey").toString(), "playlist-" + gone.toString(QUuid::WithoutBraces).toUpper());

    // The menu's only entry is Share, and it is disabled.
    EXPECT_EQ(menuTexts(h, view), QStringList{"Share (off)"});
    QQuickItem *title = visibleItem(view, "heroTitle");
    h.click(title, QPointF(10, title->height() / 2));
    QTest::qWait(100);
    // Tapping the title opens no rename dialog.
    EXPECT_FALSE(screen->property("renameDialog").value<QObject *>()->property("visible").toBool());
    QQuickItem *addRow = visibleItem(view, "addSongsRow");
    ASSERT_TRUE(addRow);
    // The add-songs row is shown but does not respond, and clicking it does not open the sheet.
    EXPECT_FALSE(addRow->property("interactive").toBool());
    h.click(addRow);
    EXPECT_FALSE(screen->property("showAddSongs").toBool());
}

// Only a playlist the listener owns offers its title to rename: elsewhere the title is a
// heading, neither a Tab stop nor a button a reader can press.
TEST(BrowseScreens, OnlyAnOwnPlaylistsTitleIsARenameButton)
{
    BrowseFixture f;
    f.state->createPlaylist("Drives");
    AlbumItem album;
    album.id = 4411;
    album.title = "Harbour Lights";
    album.artist = "Ferris & Vale";
    const struct {
        const char *what;
        DetailRoute route;
        bool renames;
    } cases[] = {
        {"own playlist", DetailRoute::forPlaylist(f.state->playlists().last().id), true},
        {"liked songs", DetailRoute::forPlaylist(f.state->playlists().first().id), false},
        {"missing playlist", DetailRoute::forPlaylist(QUuid::createUuid()), false},
        {"album", DetailRoute::forAlbum(album), false},
        {"mix", DetailRoute::forMix(Mix{"Late Night", "Slow songs", "night", "1"}), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each route gets a fresh harness over the same fixture, so the "Drives" playlist exists
        // in every case.
        BrowseQmlHarness h(f);
        QQuickItem *view = loadDetail(h, c.route);
        ASSERT_TRUE(view);
        QQuickItem *title = visibleItem(view, "heroTitle");
        ASSERT_TRUE(title);
        const QString name = title->property("text").toString();
        ASSERT_FALSE(name.isEmpty());
        // Takes a snapshot of the window's accessible tree, and searches it by role and name.
        const auto tree = accessibleTree(h.window.get());
        EXPECT_TRUE(findNode(tree, QAccessible::Heading, name)) << "the title is no heading";
        // A button named after the title exists only where renaming is allowed.
        const AccessibleNode *button = findNode(tree, QAccessible::Button, name);
        EXPECT_EQ(button != nullptr, c.renames);
        bool tabStop = false;
        // The title counts as a Tab stop if any of its visible children takes the focus on Tab.
        for (QQuickItem *child : title->childItems())
            tabStop = tabStop || (child->isVisible() && child->activeFocusOnTab());
        EXPECT_EQ(tabStop, c.renames);
        // Pressed by a reader, it renames (and nothing else raises an error).
        if (button) {
            // Presses the button through its accessible action interface, as a screen reader
            // would, not with a mouse click.
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button->object);
            ASSERT_TRUE(node && node->actionInterface());
            node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QObject *dialog = view->property("screen").value<QQuickItem *>()->property("renameDialog").value<QObject *>();
            EXPECT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
            QMetaObject::invokeMethod(dialog, "close");
        }
    }
}

TEST(BrowseScreens, MixShareLinkKeepsTheWholeTitleInOneSegment)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    // The title and the search term both contain a slash.
    QQuickItem *view = loadDetail(h, DetailRoute::forMix(Mix{"More like AC/DC", "Because you played them", "AC/DC", "02"}));
    ASSERT_TRUE(view);
    QSignalSpy shared(&ShareSheet::shared(), &ShareSheet::didShare);
    QMetaObject::invokeMethod(modelOf(view->property("screen").value<QQuickItem *>()), "share");
    ASSERT_EQ(shared.size(), 1);
    const QUrl link = shared.first().at(0).toUrl();
    // Checked in its fully encoded form, the link must end with the title in lower case, with
    // hyphens between the words and the slash written as %2F. The whole title then stays one path
    // segment.
    EXPECT_TRUE(link.toString(QUrl::FullyEncoded).endsWith("/#/mix/more-like-ac%2Fdc")) << link.toString().toStdString();
}

TEST(BrowseScreens, SearchShowsItsStateAsTheModelReportsIt)
{
    BrowseFixture f;
    f.state->createPlaylist("Rock classics");
    // Searches for "rock" are held back, and searches for "gone" fail, so each state can be seen.
    f.heldTerms = {"rock"};
    f.failingTerms = {"gone"};
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }"));
    QQuickItem *view = h.find<QQuickItem>("searchView");
    QObject *search = modelOf(view);
    auto *results = view->property("resultsList").value<QQuickItem *>();

    // While loading: the spinner alone, no playlist rows without their heading.
    search->setProperty("query", "rock");
    ASSERT_TRUE(waitUntil([&] { return f.searches("song").size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return visibleItem(view, "searchSpinner") != nullptr; }));
    // While the search is held, the results list has no entries and only the spinner shows, even
    // though the "Rock classics" playlist would match.
    EXPECT_EQ(results->property("count").toInt(), 0);
    f.heldTerms.clear();
    f.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !search->property("isSearching").toBool(); }));
    // Once the held answer is released and the search ends, the list has one entry and the spinner
    // is gone.
    EXPECT_EQ(results->property("count").toInt(), 1);
    EXPECT_FALSE(visibleItem(view, "searchSpinner"));

    // A catalogue that cannot be reached says so, and "Try again" asks again.
    search->setProperty("query", "gone");
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "searchFailed") != nullptr; }));
    // A failure shows its own notice, and not the no-results line.
    EXPECT_FALSE(visibleItem(view, "noResults"));
    EXPECT_EQ(results->property("count").toInt(), 0);
    // The failure is cleared before the retry, and the search count taken, so the retry must send
    // exactly one more song search and then show results.
    f.failingTerms.clear();
    const int asked = f.searches("song").size();
    h.click(visibleItem(view, "searchRetry"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "songResult-0") != nullptr; }));
    EXPECT_EQ(f.searches("song").size(), asked + 1);
    EXPECT_FALSE(visibleItem(view, "searchFailed"));

    // A real empty answer keeps its own quiet line.
    f.songCount = f.artistCount = f.albumCount = 0;
    search->setProperty("query", "zzqx");
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "noResults") != nullptr; }));
    EXPECT_FALSE(visibleItem(view, "searchFailed"));
}

TEST(BrowseScreens, BecauseYouLikedEndsItsSpinnerWhenNothingComesBack)
{
    const struct {
        const char *what;
        bool fails;
    } cases[] = {{"empty answer", false}, {"failed search", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BrowseFixture f;
        // "Soul" is chosen so the section has a genre to search for. One case makes that search
        // fail; the other makes it return no songs.
        f.state->setSelectedGenres({"Soul"});
        if (c.fails)
            f.failingTerms = {"Soul"};
        else
            f.songCount = 0;
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
        QObject *home = modelOf(h.find<QQuickItem>("homeView"));
        ASSERT_TRUE(waitUntil([&] { return home->property("becauseLoaded").toBool(); }));
        // Waits a little after loading, so a spinner or section shown late would still be caught.
        QTest::qWait(100);
        EXPECT_FALSE(h.named("becauseSpinner"));
        EXPECT_FALSE(h.named("becauseSection"));
        // Nothing left spinning: an idle home screen repaints nothing.
        EXPECT_TRUE(h.items([](QQuickItem *i) { return i->isVisible() && i->property("step").isValid()
                                                         && i->property("running").toBool(); }).isEmpty());
    }
}

TEST(BrowseScreens, HomeSaysTheCatalogueIsDownAndTryAgainFillsIt)
{
    BrowseFixture f;
    f.catalogueDown = true;
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
    QQuickItem *view = h.find<QQuickItem>("homeView");
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "homeFailed") != nullptr; }));
    // The notice gives its sentence while the mixes row stays, and the rows that are fetched stay
    // hidden.
    EXPECT_EQ(visibleItem(view, "homeFailed")->property("text").toString(), "Couldn't reach the catalogue");
    EXPECT_FALSE(visibleItem(view, "newReleasesRow"));
    EXPECT_FALSE(visibleItem(view, "becauseSection"));
    EXPECT_TRUE(visibleItem(view, "mixesRow"));   // made here, not fetched

    f.catalogueDown = false;
    h.click(visibleItem(view, "homeRetry"));
    // Right after the click the notice shows a busy state, before the answer comes.
    EXPECT_TRUE(visibleItem(view, "homeFailed")->property("busy").toBool());   // a spinner for the button
    ASSERT_TRUE(waitUntil([&] { return !visibleItem(view, "homeFailed"); }));
    EXPECT_TRUE(visibleItem(view, "newReleasesRow"));
    EXPECT_TRUE(visibleItem(view, "becauseSection"));
    EXPECT_TRUE(visibleItem(view, "jumpBackInRow"));

    // A refresh during an outage keeps what is shown, and says so.
    f.catalogueDown = true;
    QObject *home = modelOf(view);
    QMetaObject::invokeMethod(home, "refresh");
    ASSERT_TRUE(waitUntil([&] { return !home->property("isRefreshing").toBool(); }));
    EXPECT_TRUE(visibleItem(view, "homeFailed"));
    EXPECT_TRUE(visibleItem(view, "newReleasesRow"));
    EXPECT_TRUE(visibleItem(view, "becauseSection"));
}

TEST(BrowseScreens, DetailScreensTellAnOutageFromAnEmptyAnswer)
{
    AlbumItem album;
    album.id = 77;
    album.title = "Record";
    album.artist = "Band";
    const struct {
        const char *name;
        DetailRoute route;
        const char *list;   // the model's list that the load fills
    } screens[] = {
        {"album", DetailRoute::forAlbum(album), "tracks"},
        {"artist", DetailRoute::forArtist(ArtistItem{501, "Vela", "Pop"}), "popular"},
        {"mix", DetailRoute::forMix(Mix{"Daily mix", "Fresh soul picks", "soul essentials", "01"}), "tracks"},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(s.name);
        // Each screen is loaded twice: once with the catalogue down and once with an empty answer.
        // All counts are set to zero, so the two cases differ only in the failure.
        for (const bool down : {true, false}) {
            SCOPED_TRACE(down ? "down" : "empty answer");
            BrowseFixture f;
            f.catalogueDown = down;
            f.songCount = f.albumTrackCount = f.albumCount = 0;
            BrowseQmlHarness h(f);
            QQuickItem *view = loadDetail(h, s.route);
            ASSERT_TRUE(view);
            QObject *detail = modelOf(view->property("screen").value<QQuickItem *>());
            ASSERT_TRUE(waitUntil([&] { return !detail->property("isLoading").toBool(); }));
            // A short wait after loading ends lets the view reflect the model before visibility is
            // checked.
            QTest::qWait(50);
            EXPECT_EQ(visibleItem(view, "detailFailed") != nullptr, down);
            if (!down)
                continue;
            EXPECT_EQ(visibleItem(view, "detailFailed")->property("text").toString(), "Couldn't reach the catalogue");

            // Back: "Try again" loads, with the spinner in the failure's place meanwhile.
            f.catalogueDown = false;
            // With the catalogue back and six items of each kind, the retry must fill the screen's
            // own list and clear loadFailed.
            f.songCount = f.albumTrackCount = f.albumCount = 6;
            h.click(visibleItem(view, "detailRetry"));
            ASSERT_TRUE(waitUntil([&] {
                return detail->property(s.list).value<QObject *>()->property("count").toInt() > 0
                       && !detail->property("isLoading").toBool();
            }));
            EXPECT_FALSE(detail->property("loadFailed").toBool());
            EXPECT_FALSE(visibleItem(view, "detailFailed"));
        }
    }
}

TEST(BrowseScreens, RadioSaysAStationCouldNotStart)
{
    BrowseFixture f;
    f.catalogueDown = true;
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nRadioTab { appState: testState; player: testPlayer }"));
    QQuickItem *view = h.find<QQuickItem>("radioView");
    QObject *radio = modelOf(view);
    h.click(visibleItem(view, "station-Folk"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "stationFailed") != nullptr; }));
    EXPECT_EQ(visibleItem(view, "stationFailed")->property("text").toString(),
              "Couldn't start the station. Check your connection and try again.");
    EXPECT_FALSE(f.rig.player->currentSong());
    // After a failure nothing plays and the model is no longer loading.
    EXPECT_FALSE(radio->property("isLoading").toBool());

    // A real empty answer stays silent; a tap that plays clears the notice.
    f.catalogueDown = false;
    // With zero songs, the Jazz search is the second song search; it ends with no notice and
    // nothing playing.
    f.songCount = 0;
    h.click(visibleItem(view, "station-Jazz"));
    ASSERT_TRUE(waitUntil([&] { return f.searches("song").size() == 2 && !radio->property("isLoading").toBool(); }));
    EXPECT_FALSE(visibleItem(view, "stationFailed"));
    EXPECT_FALSE(f.rig.player->currentSong());
    // With twenty songs, a Folk tap plays, and the notice left from earlier is gone.
    f.songCount = 20;
    h.click(visibleItem(view, "station-Folk"));
    ASSERT_TRUE(waitUntil([&] { return f.rig.player->currentSong().has_value(); }));
    EXPECT_FALSE(visibleItem(view, "stationFailed"));
}

// A failure that answers a listener's action by keyboard is an alert that takes the keyboard,
// so a reader says it, every time it comes; a retry that succeeds hands the keyboard to what
// came in the notice's place. The keyboard is never on nothing on the way.
TEST(BrowseScreens, FailuresAfterAnActionTakeTheKeyboardAndARetryHandsItOn)
{
    // Gives the focused item only when it is visible and inside scope, and null otherwise, so a
    // focus that is lost or elsewhere fails the check.
    const auto focusedIn = [](BrowseQmlHarness &h, QQuickItem *scope) {
        QQuickItem *now = h.window->activeFocusItem();
        return now && now->isVisible() && scope->isAncestorOf(now) ? now : nullptr;
    };
    // Finds an alert node in the current accessible tree named by the item's text, and checks that
    // it belongs to that very item.
    const auto isAlert = [](BrowseQmlHarness &h, QQuickItem *item) {
        const auto node = nodeNow(h.window.get(), QAccessible::AlertMessage, item->property("text").toString());
        return node && node->object == item;
    };

    {
        SCOPED_TRACE("a station");
        BrowseFixture f;
        f.catalogueDown = true;
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nRadioTab { appState: testState; player: testPlayer }"));
        // The window is made active so that keyboard focus and key clicks reach it.
        ASSERT_TRUE(activateWindow(h.window.get()));
        QQuickItem *view = h.find<QQuickItem>("radioView");
        // Two stations are tried in turn, so the alert must take the keyboard each time a failure
        // comes, not only the first time.
        for (const char *station : {"station-Folk", "station-Jazz"}) {
            SCOPED_TRACE(station);
            QQuickItem *card = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (card = visibleItem(view, station)) != nullptr; }));
            // The card is focused as if by Tab and started with Return, so the failure answers a
            // keyboard action.
            card->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(h.window.get(), Qt::Key_Return);
            QQuickItem *failed = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                failed = visibleItem(view, "stationFailed");
                return failed && focusedIn(h, view) == failed;
            })) << "the failure does not take the keyboard";
            EXPECT_TRUE(isAlert(h, failed));
        }
    }
    {
        SCOPED_TRACE("Home");
        BrowseFixture f;
        f.catalogueDown = true;
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
        ASSERT_TRUE(activateWindow(h.window.get()));
        QQuickItem *view = h.find<QQuickItem>("homeView");
        QQuickItem *notice = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (notice = visibleItem(view, "homeFailed")) != nullptr; }));
        QQuickItem *sentence = visibleItem(notice, "outageText");
        ASSERT_TRUE(sentence);
        EXPECT_TRUE(isAlert(h, sentence));

        // Still down: the sentence takes the keyboard again, and Tab goes on to the button.
        visibleItem(notice, "homeRetry")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(h.window.get(), Qt::Key_Return);
        EXPECT_TRUE(focusedIn(h, view)) << "the keyboard is on nothing while the retry runs";
        ASSERT_TRUE(waitUntil([&] { return !notice->property("busy").toBool() && focusedIn(h, view) == sentence; }))
            << "a second failure is not said";
        // One Tab from the sentence must reach the retry button.
        QTest::keyClick(h.window.get(), Qt::Key_Tab);
        ASSERT_EQ(focusedIn(h, view), visibleItem(notice, "homeRetry"))
            << "focused: " << (h.window->activeFocusItem() ? h.window->activeFocusItem()->objectName().toStdString() : "nothing");

        // Back: the keyboard goes to the first of what loaded in the notice's place.
        f.catalogueDown = false;
        // With the catalogue back, Return on the retry button loads the rows, and the focus must
        // end inside the new-releases row.
        QTest::keyClick(h.window.get(), Qt::Key_Return);
        EXPECT_TRUE(focusedIn(h, view)) << "the keyboard is on nothing while the retry runs";
        QQuickItem *releases = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            releases = visibleItem(view, "newReleasesRow");
            return !visibleItem(view, "homeFailed") && releases && focusedIn(h, releases);
        })) << "focused: " << (h.window->activeFocusItem() ? h.window->activeFocusItem()->objectName().toStdString() : "nothing");
    }
}

// Names under tiles break between words only, and take the two lines they are given: a name
// of two words wraps onto a second line, a single word too wide for the tile is shortened on
// one line rather than split, and a mix title that fits in two lines is not cut to one.
TEST(BrowseScreens, TileNamesBreakBetweenWordsAndUseTwoLines)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    QQuickItem *root = h.load("import QtQuick\nimport Sorvane.Browse\n"
                              "Column {\n"
                              "  ArtistTile { objectName: 'twoWords'; artist: ({ id: 'a1', name: 'Porchlight Static' }) }\n"
                              "  ArtistTile { objectName: 'longWord'; artist: ({ id: 'a2', name: 'Kaleidoscopically' }) }\n"
                              "  ArtistTile { objectName: 'short'; artist: ({ id: 'a3', name: 'Moth' }) }\n"
                              "  MixCard { objectName: 'mix'; mix: ({ title: 'Because you played Porchlight', subtitle: 'Mix', numeral: '03' }) }\n"
                              "}\n");
    ASSERT_TRUE(root);
    h.settle(50);
    // Finds the text item with exactly the given text that sits inside the named tile, by walking
    // up its parents, so text in another tile is not picked.
    const auto nameOf = [&](const char *tile, const QString &text) -> QQuickItem * {
        for (QQuickItem *item : h.items([&](QQuickItem *i) { return i->inherits("QQuickText") && i->property("text").toString() == text; }))
            for (QQuickItem *up = item; up; up = up->parentItem())
                if (up->objectName() == QLatin1String(tile))
                    return item;
        return nullptr;
    };
    struct Case {
        const char *tile;
        const char *text;
        int lines;
        bool shortened;
    };
    // Expected results: two words wrap to 2 lines; one long word stays on 1 line and is cut; a
    // short name uses 1 line; the mix title fills 2 lines without being cut.
    for (const Case &c : {Case{"twoWords", "Porchlight Static", 2, false}, Case{"longWord", "Kaleidoscopically", 1, true},
                          Case{"short", "Moth", 1, false}, Case{"mix", "Because you played Porchlight", 2, false}}) {
        QQuickItem *text = nameOf(c.tile, QString::fromLatin1(c.text));
        ASSERT_TRUE(text) << c.tile;
        EXPECT_EQ(text->property("lineCount").toInt(), c.lines) << c.tile;
        EXPECT_EQ(text->property("truncated").toBool(), c.shortened) << c.tile;
    }
    // Saves an image of the tiles under the name "browse-tile-names".
    h.saveShot(QStringLiteral("browse-tile-names"));
}
