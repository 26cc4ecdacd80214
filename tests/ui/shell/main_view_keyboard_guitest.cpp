// The main view walked from the keyboard alone: choosing a tab takes the keyboard into its
// screen, a control the keyboard reaches is never hidden under the floating chrome, and the
// queue opens on a control that changes nothing by itself.
#include "QmlHarness.h"
#include "ShellTestRig.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class MainViewKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window());
        ASSERT_TRUE(activateWindow(rig.window()));
        rig.signInFully();
        ASSERT_TRUE(rig.settle());
        main = rig.mainTabView();
        ASSERT_TRUE(main);
    }

    QQuickItem *focused() { return rig.window()->activeFocusItem(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(rig.window(), Qt::Key(k), mods); }

    // Tabs forward until the named item has the keyboard.
    bool tabTo(const QString &objectName, int limit = 120)
    {
        for (int i = 0; i < limit; ++i) {
            if (focused() && focused()->objectName() == objectName)
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    }

    // Where the floating chrome starts, in the window.
    double chromeTop()
    {
        QQuickItem *top = rig.mainTabView()->property("hasSong").toBool()
                              ? main->property("miniPlayer").value<QQuickItem *>()
                              : main->property("tabBar").value<QQuickItem *>();
        return top->mapToScene(QPointF(0, 0)).y();
    }
    static QRectF sceneBox(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

    // Waits for the now-playing cover to finish sliding up: until then Tab walks the tabs below.
    bool nowPlayingCovers()
    {
        for (QQuickItem *child : main->childItems())
            if (child->metaObject()->indexOfProperty("covering") >= 0)
                return waitUntil([child] { return child->property("covering").toBool(); });
        return false;
    }

    ShellTestRig rig;
    QQuickItem *main = nullptr;
};

} // namespace

// Return on a tab shows its screen with the keyboard on the screen's first control, so the
// next Tab goes on from there rather than from the top of the window.
TEST_F(MainViewKeyboard, ChoosingATabByKeysFocusesItsScreen)
{
    const char *tabs[] = {"tabLibrary", "tabRadio", "tabProfile", "tabSearch", "tabHome"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(tabs[i]);
        QQuickItem *tab = rig.find(QString::fromLatin1(tabs[i]));
        ASSERT_TRUE(tab);
        tab->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        QQuickItem *screen = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            screen = main->property("tabRoot").value<QQuickItem *>();
            return screen && screen->objectName().startsWith(QString::fromLatin1(tabs[i]).mid(3).toLower());
        }));
        ASSERT_TRUE(waitUntil([&] { return focused() && screen->isAncestorOf(focused()) && focused()->activeFocusOnTab(); }))
            << "the keyboard is on a control of the chosen screen, not "
            << (focused() ? focused()->objectName().toStdString() : "nothing");
    }
}

// Settings, Tab by Tab down to "Log out" and the links under it: each is scrolled into sight
// above the tab bar (and above the mini player while a song is current).
TEST_F(MainViewKeyboard, SettingsLogOutIsAboveTheChrome)
{
    for (const bool withSong : {false, true}) {
        SCOPED_TRACE(withSong ? "with a song" : "no song");
        if (withSong) {
            rig.playLoaded(testSong("s1", 200));
            ASSERT_TRUE(rig.miniPlayerAtRest());
        }
        QQuickItem *profileTab = rig.find("tabProfile");
        ASSERT_TRUE(profileTab);
        profileTab->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(tabTo("settingsButton"));
        key(Qt::Key_Return);
        QQuickItem *settings = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (settings = rig.find("settingsView")) && settings->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return focused() && settings->isAncestorOf(focused()); })) << "Settings takes the keyboard";

        ASSERT_TRUE(tabTo("logOutRow", 80));
        QQuickItem *logOut = focused();
        // The page scrolls it into sight once its focus ring shows.
        waitUntil([&] { return sceneBox(logOut).bottom() <= chromeTop() && sceneBox(logOut).top() >= 44; });
        EXPECT_LE(sceneBox(logOut).bottom(), chromeTop()) << "\"Log out\" is above the chrome";
        EXPECT_GE(sceneBox(logOut).top(), 44) << "and below the top bar";
        rig.window()->grabWindow().save(QStringLiteral("%1/settings-log-out-%2.png").arg(artifactsDir(), withSong ? "song" : "empty"));
        // The links under it too, until Tab leaves the page.
        for (int i = 0; i < 5; ++i) {
            key(Qt::Key_Tab);
            if (!focused() || !settings->isAncestorOf(focused()))
                break;
            EXPECT_LE(sceneBox(focused()).bottom(), chromeTop()) << "link " << i;
        }
        QQuickItem *stack = main->property("tabRoot").value<QQuickItem *>();
        QMetaObject::invokeMethod(stack, "back");   // back to the profile
        ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 1 && !stack->property("busy").toBool(); }));
    }
}

TEST_F(MainViewKeyboard, QueueOpensOnAHarmlessControl)
{
    rig.playLoaded(testSong("s1", 200), QList<Song>{testSong("s1", 200), testSong("s2", 180), testSong("s3", 180)});
    ASSERT_TRUE(rig.miniPlayerAtRest());
    main->setProperty("showNowPlaying", true);
    ASSERT_TRUE(waitUntil([&] { return rig.find("queueButton") != nullptr; }));
    ASSERT_TRUE(nowPlayingCovers()) << "the now-playing screen slides up over the tabs";
    ASSERT_TRUE(tabTo("queueButton"));
    key(Qt::Key_Return);
    QQuickItem *sheet = rig.find("queueSheet");
    ASSERT_TRUE(sheet && waitUntil([&] { return sheet->property("open").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return focused() && focused()->objectName() == QLatin1String("addToQueue"); }))
        << "on " << (focused() ? focused()->objectName().toStdString() : "nothing");
    EXPECT_EQ(rig.player().queue()->count(), 2) << "nothing removed";
}
