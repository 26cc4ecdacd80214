// Search, radio and the detail pages by keys and as a reader hears them: where the keyboard is
// after the screen changes under it and after each arrow key (always on a control that shows,
// in the screen), and the texts and states the reader is given.
#include "BrowseQmlHarness.h"
#include "FocusPicture.h"
#include "ReaderTree.h"

#include "DetailRoute.h"

#include <functional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QByteArray kSearchTab = "import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }";
const QByteArray kRadioTab = "import QtQuick\nimport Sorvane.Browse\nRadioTab { appState: testState; player: testPlayer }";

struct KeyCase {
    const char *name;
    const QByteArray &screen;
    QStringList recents;
    const char *start;        // the control the keyboard starts on
    QList<Qt::Key> keys;      // pressed in turn
    const char *lands;        // where it is after them; "field" for the search field
    const char *query = "";   // searched for first
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;   // held for every key
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

const KeyCase kKeyCases[] = {
    // The control under the keyboard goes: the keyboard goes to the field, and on from there.
    {"GenreTileSearches", kSearchTab, {}, "genreTile-Jazz", {Qt::Key_Return}, "field"},
    // Tab from the field with text in it: its clear button, then the results.
    {"TabAfterAGenreReachesTheClearButton", kSearchTab, {}, "genreTile-Jazz", {Qt::Key_Return, Qt::Key_Tab}, "clearButton"},
    {"TabAfterAGenreStaysInTheScreen", kSearchTab, {}, "genreTile-Jazz", {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Tab},
     "chip-All"},
    {"RecentSearchRunsAgain", kSearchTab, {"harbour"}, "recent-harbour", {Qt::Key_Return}, "field"},
    {"TabAfterARecentSearchStaysInTheScreen", kSearchTab, {"harbour"}, "recent-harbour",
     {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Tab}, "chip-All"},
    {"ClearAllEmptiesTheList", kSearchTab, {"harbour"}, "clearRecents", {Qt::Key_Return}, "field"},
    {"LastRecentRemoved", kSearchTab, {"harbour"}, "removeRecent-harbour", {Qt::Key_Return}, "field"},
    // A recent search removed while others remain: the next term, or the previous at the end.
    {"RecentRemovedGoesToTheNext", kSearchTab, {"harbour", "jazz", "soul"}, "removeRecent-harbour", {Qt::Key_Return},
     "recent-jazz"},
    {"RecentRemovedAtTheEndGoesToThePrevious", kSearchTab, {"harbour", "jazz"}, "removeRecent-jazz", {Qt::Key_Return},
     "recent-harbour"},
    // Past the last recent search, Tab goes on to the genres.
    {"TabPastTheRecentsReachesTheGenres", kSearchTab, {"harbour"}, "removeRecent-harbour", {Qt::Key_Tab}, "genreTile-Jazz"},
    {"TabBetweenRecentsStaysInTheList", kSearchTab, {"harbour", "jazz"}, "removeRecent-harbour", {Qt::Key_Tab}, "recent-jazz"},
    {"RightFromARecentSearchToItsRemove", kSearchTab, {"harbour"}, "recent-harbour", {Qt::Key_Right}, "removeRecent-harbour"},
    // The genre grid, two columns.
    {"GenreRight", kSearchTab, {}, "genreTile-Jazz", {Qt::Key_Right}, "genreTile-Electronic"},
    {"GenreRightAtTheRowsEnd", kSearchTab, {}, "genreTile-Electronic", {Qt::Key_Right}, "genreTile-Electronic"},
    {"GenreDown", kSearchTab, {}, "genreTile-Electronic", {Qt::Key_Down}, "genreTile-Classical"},
    {"GenreUp", kSearchTab, {}, "genreTile-Indie", {Qt::Key_Up}, "genreTile-Jazz"},
    // The filter chips of a search's results, one row.
    {"FilterChipRight", kSearchTab, {}, "chip-All", {Qt::Key_Right}, "chip-Songs", "harbour"},
    {"FilterChipLeftAtTheStart", kSearchTab, {}, "chip-All", {Qt::Key_Left}, "chip-All", "harbour"},
    {"FilterChosenKeepsTheKeyboard", kSearchTab, {}, "chip-Songs", {Qt::Key_Return}, "chip-Songs", "harbour"},
    // The stations, two columns: Left and Right along a row, Up and Down by row.
    {"StationRight", kRadioTab, {}, "station-Jazz", {Qt::Key_Right}, "station-Electronic"},
    {"StationRightAtTheRowsEnd", kRadioTab, {}, "station-Electronic", {Qt::Key_Right}, "station-Electronic"},
    {"StationLeft", kRadioTab, {}, "station-Electronic", {Qt::Key_Left}, "station-Jazz"},
    {"StationLeftAtTheRowsStart", kRadioTab, {}, "station-Indie", {Qt::Key_Left}, "station-Indie"},
    {"StationDown", kRadioTab, {}, "station-Jazz", {Qt::Key_Down}, "station-Indie"},
    {"StationDownFromTheRight", kRadioTab, {}, "station-Electronic", {Qt::Key_Down}, "station-Classical"},
    {"StationUp", kRadioTab, {}, "station-Classical", {Qt::Key_Up}, "station-Electronic"},
    {"StationUpAtTheTop", kRadioTab, {}, "station-Jazz", {Qt::Key_Up}, "station-Jazz"},
    {"StationsWalkedAndBack", kRadioTab, {}, "station-Jazz", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}, "station-Classical"},
    // An arrow with Ctrl, Alt or Shift held is no move: the keyboard stays where it was.
    {"GenreCtrlArrows", kSearchTab, {}, "genreTile-Electronic", {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down},
     "genreTile-Electronic", "", Qt::ControlModifier},
    {"GenreAltArrows", kSearchTab, {}, "genreTile-Classical", {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down},
     "genreTile-Classical", "", Qt::AltModifier},
    {"GenreShiftArrows", kSearchTab, {}, "genreTile-Jazz", {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down},
     "genreTile-Jazz", "", Qt::ShiftModifier},
    {"StationCtrlArrows", kRadioTab, {}, "station-Electronic", {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down},
     "station-Electronic", "", Qt::ControlModifier},
    {"StationAltArrows", kRadioTab, {}, "station-Classical", {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down},
     "station-Classical", "", Qt::AltModifier},
    {"FilterChipShiftArrows", kSearchTab, {}, "chip-Songs", {Qt::Key_Left, Qt::Key_Right}, "chip-Songs", "harbour",
     Qt::ShiftModifier},
};

} // namespace

class BrowseKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowseKeys, KeyboardStaysOnAShownControl)
{
    const KeyCase &c = GetParam();
    BrowseFixture f;
    for (auto it = c.recents.crbegin(); it != c.recents.crend(); ++it)
        f.state->addRecentSearch(*it);
    BrowseQmlHarness h(f);
    QQuickItem *tab = h.load(c.screen);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(activateWindow(h.window.get()));
    QQuickItem *field = nullptr;
    if (QQuickItem *search = h.find<QQuickItem>("searchView")) {
        field = search->property("field").value<QQuickItem *>()->property("input").value<QQuickItem *>();
        h.click(field);   // the recent searches show while the keyboard is at the field
        search->property("model").value<QObject *>()->setProperty("query", QString::fromUtf8(c.query));
    }
    QQuickItem *start = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (start = h.named(c.start)) != nullptr; })) << c.start;
    start->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(start->hasActiveFocus());

    const auto focused = [&] { return h.window->activeFocusItem(); };
    for (const Qt::Key key : c.keys)
        QTest::keyClick(h.window.get(), key, c.modifiers);
    QQuickItem *expected = QByteArray(c.lands) == "field" ? field : nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (!expected)
            expected = h.named(c.lands);
        return expected && focused() == expected && showsInWindow(expected);
    })) << "focused: " << (focused() ? focused()->objectName().toStdString() + " " + focused()->metaObject()->className() : "nothing")
        << ", shown: " << showsInWindow(focused());
    QQuickItem *ring = focusRingOf(expected);
    if (expected != field) {
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible()) << "the control has the keyboard but shows no ring";
    }
}

INSTANTIATE_TEST_SUITE_P(ScreensAndKeys, BrowseKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// A station reached by arrows shows its ring whole, in every theme.
TEST(BrowseKeysPicture, AStationReachedByArrowsShowsItsRing)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load(kRadioTab));
    ASSERT_TRUE(activateWindow(h.window.get()));
    QQuickItem *jazz = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (jazz = h.named("station-Jazz")) != nullptr; }));
    jazz->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(h.window.get(), Qt::Key_Down);
    QTest::keyClick(h.window.get(), Qt::Key_Right);
    QQuickItem *classical = h.named("station-Classical");
    ASSERT_EQ(h.window->activeFocusItem(), classical);
    expectRingShowsInEveryTheme(focusRingOf(classical), "radio-station-arrows");
}

// Controls that are words give their ring room: its round ends stand clear of the first and
// last letters (at the letters' top and bottom too), and it lies whole in the window.
TEST(BrowseKeysPicture, WordsKeepClearOfTheirRing)
{
    const struct {
        const char *name;
        QByteArray screen;
        const char *control;
        const char *text;   // the words' item, under the control; empty: the control itself
    } cases[] = {
        {"Clear all", kSearchTab, "clearRecents", ""},
        {"a recent search", kSearchTab, "recent-harbour", ""},
        {"Done", "import QtQuick\nimport Sorvane.Browse\nAddSongsSheet { width: 390; height: 700 }", "doneButton", ""},
        {"a text link", "import QtQuick\nimport Sorvane.Library\nItem { TextLink { objectName: \"link\"; x: 40; y: 40; "
                        "text: \"Terms of Service\" } }", "link", "link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BrowseFixture f;
        f.state->addRecentSearch("harbour");
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load(c.screen));
        ASSERT_TRUE(activateWindow(h.window.get()));
        if (QQuickItem *search = h.find<QQuickItem>("searchView"))
            h.click(search->property("field").value<QQuickItem *>()->property("input").value<QQuickItem *>());
        QQuickItem *control = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (control = h.named(c.control)) != nullptr; }));
        // The words: the control itself, or the text inside it.
        QQuickItem *words = control;
        if (!control->property("contentWidth").isValid())
            for (QQuickItem *child : control->findChildren<QQuickItem *>())
                if (child->property("contentWidth").isValid() && !child->property("text").toString().isEmpty())
                    words = child;
        QTest::keyClick(h.window.get(), Qt::Key_Shift);   // the keyboard in use: rings show
        control->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *ring = focusRingOf(control);
        ASSERT_TRUE(ring && waitUntil([&] { return ring->isVisible(); }));

        const QRectF r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        EXPECT_TRUE(wholeInWindow(ring)) << "the ring is cut by the window's edge";
        const qreal stroke = ring->property("border").value<QObject *>()->property("width").toReal();
        const qreal radius = std::min(ring->property("radius").toReal(), r.height() / 2) - stroke;
        const QRectF t = words->mapRectToScene(
            QRectF(0, (words->height() - words->property("contentHeight").toReal()) / 2,
                   words->property("contentWidth").toReal(), words->property("contentHeight").toReal()));
        // The inner edge of the ring's round end at the height of the words' top and bottom.
        const qreal dy = std::max(std::abs(t.top() - r.center().y()), std::abs(t.bottom() - r.center().y()));
        const qreal bulge = dy < radius ? radius - std::sqrt(radius * radius - dy * dy) : radius;
        EXPECT_GE(t.left() - (r.left() + stroke + bulge), 4) << "the ring's left end crowds the first letter";
        EXPECT_GE((r.right() - stroke - bulge) - t.right(), 4) << "the ring's right end crowds the last letter";
        EXPECT_TRUE(r.top() + stroke <= t.top() && t.bottom() <= r.bottom() - stroke) << "the ring crosses the words";
    }
}

namespace {

enum class Checked { NotCheckable, No, Yes };

struct ReaderCase {
    const char *name;
    std::function<QQuickItem *(BrowseFixture &, BrowseQmlHarness &)> open;   // the screen to read
    QAccessible::Role role;
    QString text;
    Checked checked;
};

void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.name; }

QQuickItem *openScreen(BrowseQmlHarness &h, const QByteArray &qml, const char *view)
{
    return h.load(qml) ? h.find<QQuickItem>(view) : nullptr;
}

QQuickItem *searchFor(BrowseQmlHarness &h, const QString &term)
{
    QQuickItem *view = openScreen(h, kSearchTab, "searchView");
    if (view)
        view->property("model").value<QObject *>()->setProperty("query", term);
    return view;
}

QQuickItem *detail(BrowseFixture &f, BrowseQmlHarness &h, const DetailRoute &route, bool shuffleOn)
{
    if (shuffleOn)
        f.rig.player->toggleShuffle();
    h.engine.rootContext()->setContextProperty("testRoute", QVariant::fromValue(route));
    return h.load("import QtQuick\nimport Sorvane.Browse\n"
                  "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
}

// A playlist of the listener's, with a song in it.
DetailRoute ownPlaylist(BrowseFixture &f)
{
    f.state->createPlaylist("harbour drives");
    const QUuid id = f.state->playlists().last().id;
    Song song;
    song.id = "drive-1";
    song.title = "drive 1";
    song.artist = "drive band";
    song.duration = 200;
    f.state->addSong(song, id);
    return DetailRoute::forPlaylist(id);
}

const AlbumItem kAlbum = [] {
    AlbumItem album;
    album.id = 5011;
    album.title = "Record 1";
    album.artist = "Lookup band";
    return album;
}();

const ReaderCase kReaderCases[] = {
    {"RadioSubtitle", [](BrowseFixture &, BrowseQmlHarness &h) { return openScreen(h, kRadioTab, "radioView"); },
     QAccessible::StaticText, "Stations tuned to your genres — press play and lean back.", Checked::NotCheckable},
    {"ArtistGenre", [](BrowseFixture &f, BrowseQmlHarness &h) { return detail(f, h, DetailRoute::forArtist(ArtistItem{501, "Vela", "Pop"}), false); },
     QAccessible::StaticText, "Pop", Checked::NotCheckable},
    {"AlbumShuffleOff", [](BrowseFixture &f, BrowseQmlHarness &h) { return detail(f, h, DetailRoute::forAlbum(kAlbum), false); },
     QAccessible::Button, "Shuffle", Checked::No},
    {"AlbumShuffleOn", [](BrowseFixture &f, BrowseQmlHarness &h) { return detail(f, h, DetailRoute::forAlbum(kAlbum), true); },
     QAccessible::Button, "Shuffle", Checked::Yes},
    {"PlaylistShuffleOff", [](BrowseFixture &f, BrowseQmlHarness &h) { return detail(f, h, ownPlaylist(f), false); },
     QAccessible::Button, "Shuffle", Checked::No},
    {"PlaylistShuffleOn", [](BrowseFixture &f, BrowseQmlHarness &h) { return detail(f, h, ownPlaylist(f), true); },
     QAccessible::Button, "Shuffle", Checked::Yes},
    // Results of several kinds in one list each say their kind.
    {"SearchSong", [](BrowseFixture &, BrowseQmlHarness &h) { return searchFor(h, "harbour"); },
     QAccessible::Button, "Song, harbour 1, harbour band", Checked::NotCheckable},
    {"SearchAlbum", [](BrowseFixture &, BrowseQmlHarness &h) { return searchFor(h, "harbour"); },
     QAccessible::Button, "Album, harbour album 1, harbour band", Checked::NotCheckable},
    {"SearchArtist", [](BrowseFixture &, BrowseQmlHarness &h) { return searchFor(h, "harbour"); },
     QAccessible::Button, "Artist, harbour artist 1", Checked::NotCheckable},
    {"SearchPlaylist", [](BrowseFixture &f, BrowseQmlHarness &h) { ownPlaylist(f); return searchFor(h, "harbour"); },
     QAccessible::Button, "Playlist, harbour drives, 1 songs", Checked::NotCheckable},
};

} // namespace

class BrowseReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(BrowseReader, ReadsTheTextWithItsRoleAndState)
{
    const ReaderCase &c = GetParam();
    BrowseFixture f;
    BrowseQmlHarness h(f);
    QQuickItem *screen = c.open(f, h);
    ASSERT_TRUE(screen);
    QList<ReaderNode> nodes;
    ASSERT_TRUE(waitUntil([&] {
        nodes = readerNodes(h.window.get(), screen);
        return readerNode(nodes, c.role, c.text) != nullptr;
    })) << readerDump(nodes).toStdString();
    const ReaderNode *node = readerNode(nodes, c.role, c.text);
    EXPECT_EQ(bool(node->state.checkable), c.checked != Checked::NotCheckable);
    EXPECT_EQ(bool(node->state.checked), c.checked == Checked::Yes);
}

INSTANTIATE_TEST_SUITE_P(Texts, BrowseReader, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.name); });
