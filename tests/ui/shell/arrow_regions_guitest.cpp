// Arrows keep to their part of the window: from the last control of a screen they go nowhere
// (not down into the mini player or the tab bar), and along the tab bar they stop at its ends
// rather than jump into the screen.
#include "PlayerTestPage.h"
#include "ShellTestRig.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class ArrowRegions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window());
        ASSERT_TRUE(activateWindow(rig.window()));
        rig.signInFully();
        ASSERT_TRUE(rig.settle());
        main = rig.mainTabView();
        ASSERT_TRUE(main);
        // The mini player shows: it is the first thing under a screen's last control.
        rig.playLoaded(testSong("1", "Harbour Lights", "Night Owls", 200));
        ASSERT_TRUE(rig.miniPlayerAtRest());
    }

    QQuickItem *focused() { return rig.window()->activeFocusItem(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(rig.window(), Qt::Key(k), mods); }
    static bool inChrome(QQuickItem *item)
    {
        for (QQuickItem *p = item; p; p = p->parentItem())
            if (p->property("arrowRegion").toBool())
                return true;
        return false;
    }
    static std::string nameOf(QQuickItem *item)
    {
        return item ? item->objectName().toStdString() + " " + item->metaObject()->className() : "nothing";
    }

    ShellTestRig rig;
    QQuickItem *main = nullptr;
};

} // namespace

TEST_F(ArrowRegions, TheLastControlOfAScreenKeepsTheKeyboardOnDown)
{
    const std::pair<const char *, int> tabs[] = {{"tabHome", 0}, {"tabSearch", 1}, {"tabRadio", 3}};
    for (const auto &[tab, index] : tabs) {
        SCOPED_TRACE(tab);
        QQuickItem *button = rig.find(tab);
        ASSERT_TRUE(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == index && rig.settle(); }));
        // Back from the tab bar, past the mini player: the screen's last control.
        rig.find("tabHome")->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 10 && inChrome(focused()); ++i)
            key(Qt::Key_Backtab);
        QQuickItem *last = focused();
        ASSERT_TRUE(last && !inChrome(last)) << nameOf(last);
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), last) << "Down went to " << nameOf(focused());
    }
}

TEST_F(ArrowRegions, TheTabBarStopsAtItsEnds)
{
    QQuickItem *first = rig.find("tabHome");
    QQuickItem *last = rig.find("tabProfile");
    ASSERT_TRUE(first && last);
    const struct {
        QQuickItem *from;
        Qt::Key key;
    } cases[] = {{first, Qt::Key_Left}, {last, Qt::Key_Right}, {first, Qt::Key_Up}, {last, Qt::Key_Up}, {last, Qt::Key_Down}};
    for (const auto &c : cases) {
        SCOPED_TRACE(nameOf(c.from) + " " + std::to_string(c.key));
        c.from->forceActiveFocus(Qt::TabFocusReason);
        key(c.key);
        EXPECT_EQ(focused(), c.from) << "went to " << nameOf(focused());
    }
    // Along the bar it still walks.
    first->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), rig.find("tabSearch"));
}
