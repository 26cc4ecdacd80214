// A detail page by keys: it opens with the keyboard on Back, and Tab goes through its controls
// in the order they are seen, top to bottom.
#include "BrowseQmlHarness.h"

#include "DetailRoute.h"

using namespace sorvane;
using namespace sorvane::test;

TEST(DetailFocus, ArtistPageStartsAtBackAndTabsInReadingOrder)
{
    BrowseFixture f;
    BrowseQmlHarness h(f);
    QQuickItem *tab = h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }");
    ASSERT_TRUE(tab);
    h.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));

    QMetaObject::invokeMethod(tab, "openRoute",
                              Q_ARG(QVariant, QVariant::fromValue(DetailRoute::forArtist(ArtistItem{501, "Vela", "Pop"}))));
    ASSERT_TRUE(waitUntil([&] { return tab->property("depth").toInt() == 2 && !tab->property("busy").toBool(); }));
    auto *page = tab->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(page);
    QObject *artist = page->property("screen").value<QQuickItem *>()->property("model").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return !artist->property("isLoading").toBool(); }));
    QTest::qWait(100);   // the album row makes its tiles at its next layout

    const auto focused = [&] { return h.window->activeFocusItem(); };
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->objectName() == QLatin1String("backButton"); }))
        << "the page opens on Back, not on a tile";

    // Tab through the page until it leaves it: each stop lies below the one before or beside it
    // on the same line, and the album tiles come after the songs.
    QList<QQuickItem *> seen{focused()};
    const auto box = [&](QQuickItem *item) { return item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height())); };
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(h.window.get(), Qt::Key_Tab);
        QQuickItem *now = focused();
        if (!now || !page->isAncestorOf(now) || seen.contains(now))
            break;
        seen << now;
    }
    ASSERT_GE(seen.size(), 9) << "back, follow, play, five songs and the albums";
    for (int i = 1; i < seen.size(); ++i) {
        const QRectF a = box(seen[i - 1]), b = box(seen[i]);
        const bool below = b.top() >= a.bottom() - 1;
        const bool besideOnTheRight = b.top() < a.bottom() && a.top() < b.bottom() && b.left() > a.left();
        EXPECT_TRUE(below || besideOnTheRight) << "stop " << i << " at (" << b.x() << ", " << b.y()
                                               << ") comes after one at (" << a.x() << ", " << a.y() << ")";
    }
}
