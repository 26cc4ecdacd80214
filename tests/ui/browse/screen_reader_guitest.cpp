// What a screen reader hears of song rows and the browse pages: a row by title and artist (two
// rows of one title are two songs), which row plays, a page's own line, and an artist without
// a picture by name alone, and the add-songs sheet's buttons by the song they add.
#include "BrowseQmlHarness.h"
#include "ReaderTree.h"

#include "DetailRoute.h"

#include <algorithm>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QList<QQuickItem *> itemsOfType(QQuickItem *root, const char *className)
{
    QList<QQuickItem *> out;
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->inherits(className) && item->isVisible())
            out << item;
        queue.append(item->childItems());
    }
    return out;
}

QString nameOf(QQuickItem *item)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
    return node ? node->text(QAccessible::Name) : QStringLiteral("<not in the tree>");
}

} // namespace

TEST(ScreenReaderRows, ARowIsNamedByTitleAndArtistAndSaysWhetherItPlays)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Design\n"
                       "TrackRow { width: 390; property var cases: [] }"));
    struct Case {
        const char *title, *artist;
        QVariant number;
        bool isActive, isPlaying;
        const char *name, *description;
    };
    const Case cases[] = {
        {"Salt & Vinegar", "Marlow & Finch", {}, false, false, "Salt & Vinegar, Marlow & Finch", "3:20, Shift+F10 for its menu"},
        {"Salt & Vinegar", "Ada Vale", {}, false, false, "Salt & Vinegar, Ada Vale", "3:20, Shift+F10 for its menu"},
        {"Paper Boats", "Ada Vale", {}, true, true, "Paper Boats, Ada Vale, now playing", "Shift+F10 for its menu"},
        {"Paper Boats", "Ada Vale", {}, true, false, "Paper Boats, Ada Vale, paused", "3:20, Shift+F10 for its menu"},
        {"Paper Boats", "Ada Vale", 4, false, false, "Paper Boats, Ada Vale", "Track 4, 3:20, Shift+F10 for its menu"},
        {"Untitled", "", {}, false, false, "Untitled", "3:20, Shift+F10 for its menu"},
    };
    QQuickItem *row = h.root;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        row->setProperty("song", QVariantMap{{"id", "1"}, {"title", c.title}, {"artist", c.artist}, {"duration", 200}});
        row->setProperty("number", c.number);
        row->setProperty("isActive", c.isActive);
        row->setProperty("isPlaying", c.isPlaying);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), c.name);
        EXPECT_EQ(node->text(QAccessible::Description), c.description);
    }
}

// A row's menu opens from the keyboard by the Menu key or by Shift+F10, as its description says.
TEST(ScreenReaderRows, TheMenuKeyAndShiftF10OpenARowsMenu)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto &[key, modifiers] : keys) {
        SCOPED_TRACE(key);
        BrowseFixture f;
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Design\nTrackRow { width: 390 }"));
        QQuickItem *row = h.root;
        row->setProperty("song", QVariantMap{{"id", "1"}, {"title", "Paper Boats"}, {"artist", "Ada Vale"}, {"duration", 200}});
        ASSERT_TRUE(activateWindow(h.window.get()));
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(h.window.get(), key, modifiers);
        EXPECT_TRUE(waitUntil([&] {
            QObject *menu = row->property("menu").value<QObject *>();
            return menu && menu->property("opened").toBool();
        }));
    }
}

// A mix as the reader walks it: its title, its own line, each row by title and artist, and no
// words on screen left unsaid.
TEST(ScreenReaderRows, AMixPageReadsItsLineAndRows)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    h.engine.rootContext()->setContextProperty(
        "testRoute", QVariant::fromValue(DetailRoute::forMix(Mix{"Daily mix", "Fresh soul picks", "soul essentials", "01"})));
    QQuickItem *view = h.load("import QtQuick\nimport Sorvane.Browse\n"
                              "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
    ASSERT_TRUE(view);
    QList<QQuickItem *> rows;
    ASSERT_TRUE(waitUntil([&] { return (rows = itemsOfType(view, "sorvane::TrackRowBase")).size() >= 3; }));

    // The hero and the rows fill in over a few layouts after the rows appear: wait until the
    // page reads whole, then say what is missing if it never does.
    QList<ReaderNode> nodes;
    QString line;
    const auto rowNamed = [](QQuickItem *row) {
        return nameOf(row) == row->property("title").toString() + ", " + row->property("artist").toString();
    };
    waitUntil([&] {
        nodes = readerNodes(h.window.get(), view);
        QQuickItem *subtitle = visibleItem(view, "heroSubtitle");
        line = subtitle ? subtitle->property("text").toString() : QString();
        return readerNode(nodes, QAccessible::Heading, "Daily mix") && !line.isEmpty()
               && readerNode(nodes, QAccessible::StaticText, line) && std::all_of(rows.cbegin(), rows.cend(), rowNamed)
               && unheardTexts(view).isEmpty();
    });
    EXPECT_TRUE(readerNode(nodes, QAccessible::Heading, "Daily mix")) << readerDump(nodes).toStdString();
    EXPECT_FALSE(line.isEmpty());
    EXPECT_TRUE(readerNode(nodes, QAccessible::StaticText, line)) << readerDump(nodes).toStdString();
    for (QQuickItem *row : rows)
        EXPECT_TRUE(rowNamed(row)) << nameOf(row).toStdString();
    EXPECT_TRUE(unheardTexts(view).isEmpty()) << readerList(unheardTexts(view));
}

// The add-songs sheet's pick buttons say which song they add, by title and artist, and whether
// it is added already.
TEST(ScreenReaderRows, AddSongsButtonsNameTheirSong)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    QQuickItem *sheet = h.load("import QtQuick\nimport Sorvane.Browse\nAddSongsSheet { width: 390; height: 700 }");
    ASSERT_TRUE(sheet);
    QObject *songs = sheet->property("model").value<QObject *>();
    songs->setProperty("query", "drive");
    ASSERT_TRUE(waitUntil([&] { return songs->property("count").toInt() > 2; }));
    QMetaObject::invokeMethod(songs, "pick", Q_ARG(int, 1));

    QStringList names;
    const auto readNames = [&] {
        names.clear();
        QList<QQuickItem *> queue{sheet};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("pickButton") && item->isVisible())
                names << nameOf(item);
            queue.append(item->childItems());
        }
        return names.contains("Add drive 1, drive band") && names.contains("Added drive 2, drive band");
    };
    waitUntil(readNames);   // the picked row's button is renamed as the model tells it
    EXPECT_TRUE(names.contains("Add drive 1, drive band")) << names.join(" | ").toStdString();
    EXPECT_TRUE(names.contains("Added drive 2, drive band")) << names.join(" | ").toStdString();
}

// An artist's initials are drawn, not read: the search result's tile is named by the artist.
TEST(ScreenReaderRows, AnArtistWithoutAPictureIsNamedByNameAlone)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Design\nimport Sorvane.Browse\n"
                       "PressableStyle { width: 76; height: 110\n"
                       "  ArtistTile { artist: ({ id: 9, name: 'Marlow & Finch', genre: 'Folk' }) } }"));
    EXPECT_EQ(nameOf(h.root), "Marlow & Finch");
    EXPECT_TRUE(unheardTexts(h.root).isEmpty()) << readerList(unheardTexts(h.root));
}
