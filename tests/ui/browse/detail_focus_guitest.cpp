// A detail page by keys: it opens with the keyboard on Back, and Tab goes through its controls
// in the order they are seen, top to bottom.
#include "BrowseQmlHarness.h"

#include "DetailRoute.h"

#include <functional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

struct Page {
    const char *name;
    std::function<DetailRoute(BrowseFixture &)> route;
    int fewestStops;
};

// A playlist of the listener's, with a few songs in it.
DetailRoute playlistWithSongs(BrowseFixture &f)
{
    f.state->createPlaylist("Drives");
    const QUuid id = f.state->playlists().last().id;
    for (int i = 1; i <= 3; ++i) {
        Song song;
        song.id = QStringLiteral("drive-%1").arg(i);
        song.title = QStringLiteral("drive %1").arg(i);
        song.artist = "drive band";
        song.duration = 200;
        f.state->addSong(song, id);
    }
    return DetailRoute::forPlaylist(id);
}

void PrintTo(const Page &page, std::ostream *os) { *os << page.name; }

const Page kPages[] = {
    // Back, follow, play, five songs and the albums.
    {"artist", [](BrowseFixture &) { return DetailRoute::forArtist(ArtistItem{501, "Vela", "Pop"}); }, 9},
    // Back, play, three songs and "Add songs".
    {"playlist", playlistWithSongs, 6},
};

} // namespace

class DetailFocus : public ::testing::TestWithParam<Page> {};

TEST_P(DetailFocus, PageStartsAtBackAndTabsInReadingOrder)
{
    BrowseFixture f;
    const DetailRoute route = GetParam().route(f);
    BrowseQmlHarness h(f);
    QQuickItem *tab = h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(activateWindow(h.window.get()));

    QMetaObject::invokeMethod(tab, "openRoute", Q_ARG(QVariant, QVariant::fromValue(route)));
    ASSERT_TRUE(waitUntil([&] { return tab->property("depth").toInt() == 2 && !tab->property("busy").toBool(); }));
    auto *page = tab->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(page);
    QObject *model = page->property("screen").value<QQuickItem *>()->property("model").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return !model->property("isLoading").toBool(); }));
    // The page's stops are all there once its lists have laid out their rows (a row of tiles
    // makes its tiles a layout after the page has loaded).
    const auto stops = [&] {
        return h.items([&](QQuickItem *item) {
                    return item->activeFocusOnTab() && item->isVisible() && page->isAncestorOf(item);
                })
            .size();
    };
    ASSERT_TRUE(waitUntil([&] { return stops() >= GetParam().fewestStops; })) << stops() << " stops";

    const auto focused = [&] { return h.window->activeFocusItem(); };
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->objectName() == QLatin1String("backButton"); }))
        << "the page opens on Back, not on its content";

    // Tab through the page until it leaves it: each stop lies below the one before or beside it
    // on the same line, and Back is not met again at the end.
    QList<QQuickItem *> seen{focused()};
    const auto box = [&](QQuickItem *item) { return item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height())); };
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(h.window.get(), Qt::Key_Tab);
        QQuickItem *now = focused();
        if (!now || !page->isAncestorOf(now) || seen.contains(now))
            break;
        seen << now;
    }
    ASSERT_GE(seen.size(), GetParam().fewestStops);
    for (int i = 1; i < seen.size(); ++i) {
        const QRectF a = box(seen[i - 1]), b = box(seen[i]);
        const bool below = b.top() >= a.bottom() - 1;
        const bool besideOnTheRight = b.top() < a.bottom() && a.top() < b.bottom() && b.left() > a.left();
        EXPECT_TRUE(below || besideOnTheRight) << "stop " << i << " (" << seen[i]->objectName().toStdString() << ") at ("
                                               << b.x() << ", " << b.y() << ") comes after one at (" << a.x() << ", "
                                               << a.y() << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DetailFocus, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page> &info) { return std::string(info.param.name); });
