// Walking a scrolling page by keys: every control the keyboard reaches is scrolled into sight,
// and where bars float over the bottom of the area (the mini player and tab bar over the tab
// screens) sight ends at the bars' top, not at the view's bottom edge.
#include "DesignQmlHarness.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sorvane;
using sorvane::test::DesignQmlHarness;

namespace {

// 30 rows of 52 points in a 500-point area; `chrome` points at the bottom are covered by a
// floating bar when the area declares them.
QByteArray page(const char *view, bool declaresChrome)
{
    const QByteArray rows = "PressableStyle { objectName: 'row' + index; width: 300; implicitHeight: 52 }";
    QByteArray body;
    if (QByteArray(view) == "Flickable")
        body = "Flickable { id: view; objectName: 'view'; anchors.fill: parent\n"
               "  contentHeight: column.height + 142\n"
               "  Column { id: column; width: parent.width\n"
               "    Repeater { model: 30; " + rows + " } } }\n";
    else
        body = "ListView { id: view; objectName: 'view'; anchors.fill: parent; model: 30\n"
               "  delegate: " + rows + "\n"
               "  footer: Item { width: 300; height: 142 } }\n";
    return "import QtQuick\nimport Sorvane.Design\n"
           "Item { id: area; width: 300; height: 500\n" +
           QByteArray(declaresChrome ? "  readonly property real floatingChromeHeight: 130\n" : "") +
           body +
           "  Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 130; color: 'black' } }\n";
}

} // namespace

TEST(FocusFollow, KeysWalkEveryRowInSightAboveTheFloatingBars)
{
    for (const char *view : {"Flickable", "ListView"}) {
        SCOPED_TRACE(view);
        DesignQmlHarness qml;
        QQuickItem *area = qml.load(page(view, true));
        ASSERT_TRUE(area);
        ASSERT_TRUE(test::activateWindow(qml.window.get()));
        const double seenBottom = area->height() - 130;

        const auto box = [&](QQuickItem *row) { return row->mapRectToItem(area, QRectF(0, 0, row->width(), row->height())); };
        QStringList reached;
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(qml.window.get(), Qt::Key_Tab);
            QQuickItem *row = qml.window->activeFocusItem();
            ASSERT_TRUE(row);
            ASSERT_EQ(row->objectName().toStdString(), QStringLiteral("row%1").arg(i).toStdString()) << "Tab goes down the rows in order";
            const QRectF r = box(row);
            EXPECT_GE(r.top(), 0) << "row " << i;
            EXPECT_LE(r.bottom(), seenBottom) << "row " << i << " is clear of the bars";
        }
        for (int i = 28; i >= 0; --i) {
            QTest::keyClick(qml.window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
            QQuickItem *row = qml.window->activeFocusItem();
            ASSERT_TRUE(row);
            ASSERT_EQ(row->objectName().toStdString(), QStringLiteral("row%1").arg(i).toStdString());
            const QRectF r = box(row);
            EXPECT_GE(r.top(), 0) << "row " << i << " back up";
            EXPECT_LE(r.bottom(), seenBottom) << "row " << i << " back up";
        }
    }
}

// A view with nothing floating over it (a sheet's list) uses its whole height: a row in sight
// near its bottom does not move the page.
TEST(FocusFollow, WithoutFloatingBarsTheWholeViewIsSight)
{
    DesignQmlHarness qml;
    QQuickItem *area = qml.load(page("Flickable", false));
    ASSERT_TRUE(area);
    ASSERT_TRUE(test::activateWindow(qml.window.get()));
    auto *view = qml.named("view");
    ASSERT_TRUE(view);
    // Row 8 spans 416-468 of the 500 points: under the bar, but inside the view.
    for (int i = 0; i <= 8; ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_EQ(qml.window->activeFocusItem()->objectName(), QStringLiteral("row8"));
    EXPECT_EQ(view->property("contentY").toDouble(), 0.0);
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    EXPECT_GT(view->property("contentY").toDouble(), 0.0) << "row 9, past the edge, is brought in";
}
