// The window, root view, main tab view and mini player, driven through their items.
#include "ShellTestRig.h"

#include "AccountCalls.h"
#include "DetailRoute.h"
#include "PlayerHostItem.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace sorvane;
using namespace sorvane::test;

namespace {

bool hasSeek(const QStringList &scripts)
{
    return std::any_of(scripts.begin(), scripts.end(), [](const QString &s) { return s.startsWith("seekVid("); });
}

double seekArgument(const QStringList &scripts)
{
    for (const QString &s : scripts)
        if (s.startsWith("seekVid("))
            return s.mid(8, s.size() - 9).toDouble();
    return -1;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.window()) << "the window did not load"; }

    // Signed in, on the main tab view, with nothing fading.
    QQuickItem *enterMain()
    {
        rig.signInFully();
        EXPECT_TRUE(rig.settle());
        QQuickItem *main = rig.mainTabView();
        EXPECT_TRUE(main);
        return main;
    }

    void selectTab(const char *title)
    {
        QQuickItem *item = rig.find(QStringLiteral("tab") + title);
        ASSERT_TRUE(item) << title;
        rig.tapCenter(item);
    }

    int tab(QQuickItem *main) { return main->property("tab").toInt(); }
    QQuickItem *tabRoot(QQuickItem *main) { return main->property("tabRoot").value<QQuickItem *>(); }
    QQuickItem *miniPlayer(QQuickItem *main) { return main->property("miniPlayer").value<QQuickItem *>(); }

    // A song of 200 s playing at `at` seconds, with the mini player slid in.
    void playAt(double at)
    {
        rig.playLoaded(testSong("s1", 200));
        rig.page->time(at, 200);
        EXPECT_TRUE(rig.miniPlayerAtRest()) << "the mini player never came to rest";
        rig.takeScripts();
    }

    // The now-playing cover, open and still over everything, or slid away: while it moves it
    // takes the taps meant for what lies under it.
    static QQuickItem *cover(QQuickItem *main)
    {
        for (QQuickItem *child : main->childItems())
            if (child->metaObject()->indexOfProperty("covering") >= 0)
                return child;
        return nullptr;
    }
    bool coverAtRest(QQuickItem *main)
    {
        QQuickItem *c = cover(main);
        EXPECT_TRUE(c) << "no now-playing cover";
        return c && waitUntil([c] { return c->property("open").toBool() ? c->property("covering").toBool() : !c->isVisible(); });
    }

    // Presses on the artwork and moves far enough to scrub.
    void startDrag(QQuickItem *mini)
    {
        QTest::mousePress(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 30, 32));
        QTest::mouseMove(rig.window(), scenePoint(mini, 60, 32));
    }

    // The mini player's point for row coordinates (x, y).
    QPoint scenePoint(QQuickItem *mini, double x, double y) { return mini->mapToScene(QPointF(x, y)).toPoint(); }

    ShellTestRig rig;
};

} // namespace

TEST_F(ShellTest, FirstStartShowsOnboardingThenCrossFadesToSignIn)
{
    ASSERT_TRUE(rig.settle());
    QPointer<QQuickItem> onboarding = rig.currentScreen();
    ASSERT_TRUE(onboarding);
    EXPECT_EQ(onboarding->objectName(), "onboardingFlow");

    // Whatever else the state holds, onboarding comes first.
    rig.state().setLoggedIn(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.currentScreen(), onboarding.data());

    rig.state().setLoggedIn(false);
    rig.tapCenter(rig.find("skipButton"));
    EXPECT_TRUE(rig.state().hasCompletedOnboarding());
    // Both screens are there while they cross-fade; then only sign-in is.
    EXPECT_TRUE(rig.rootView()->property("busy").toBool());
    EXPECT_TRUE(onboarding);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.currentScreen()->objectName(), "authFlow");
    EXPECT_TRUE(waitUntil([&] { return onboarding.isNull(); }));
}

TEST_F(ShellTest, ASwitchDuringACrossFadeEndsItFirst)
{
    ASSERT_TRUE(rig.settle());
    QPointer<QQuickItem> onboarding = rig.currentScreen();
    rig.tapCenter(rig.find("skipButton"));
    ASSERT_TRUE(rig.rootView()->property("busy").toBool());
    QPointer<QQuickItem> signIn = rig.currentScreen();
    ASSERT_EQ(signIn->objectName(), "authFlow");

    // Signed in while sign-in still fades in: onboarding goes at once, sign-in fades out.
    rig.signInFully();
    EXPECT_EQ(signIn->opacity(), 1.0);
    EXPECT_TRUE(rig.rootView()->property("busy").toBool());
    EXPECT_TRUE(waitUntil([&] { return onboarding.isNull(); }, 100));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.currentScreen()->objectName(), "mainTabView");
    EXPECT_TRUE(waitUntil([&] { return signIn.isNull(); }));
    EXPECT_EQ(rig.currentScreen()->parentItem()->childItems().size(), 1);
}

TEST_F(ShellTest, PendingVerificationOutranksASignedInListener)
{
    rig.signInFully("");
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.currentScreen()->objectName(), "profileSetupView");
    rig.state().setPendingVerification(PendingSignup{"New", "new@example.com", "secret-pass"});
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.currentScreen()->objectName(), "verifyEmailView");
    // Using another address drops the sign-up and the root moves on.
    rig.tapCenter(rig.find("differentEmailButton"));
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(rig.state().pendingVerification().has_value());
    EXPECT_EQ(rig.currentScreen()->objectName(), "profileSetupView");
}

TEST_F(ShellTest, UnrelatedStateChangesKeepTheScreenAndTab)
{
    QPointer<QQuickItem> main = enterMain();
    ASSERT_TRUE(main);
    selectTab("Search");
    ASSERT_EQ(tab(main), 1);
    QPointer<QQuickItem> search = tabRoot(main);
    ASSERT_TRUE(search);

    rig.playLoaded(testSong("s1"));
    rig.state().toggleLike(testSong("s1"));
    rig.state().toggleLike(testSong("s2"));
    rig.state().addRecentSearch("moths");
    QTest::qWait(50);

    EXPECT_EQ(rig.mainTabView(), main.data());
    EXPECT_FALSE(rig.rootView()->property("busy").toBool());
    EXPECT_EQ(tab(main), 1);
    EXPECT_EQ(tabRoot(main), search.data());
}

// Leaving a tab and coming back starts it at its root screen, as new: whatever was opened on
// its stack is gone and its own state (a query, a filter, a scroll) is back where it starts,
// with the keyboard on something of the screen shown. Tapping the selected tab changes nothing.
TEST_F(ShellTest, ComingBackToATabStartsAtItsRootScreen)
{
    QQuickItem *main = enterMain();
    ASSERT_TRUE(main);
    // A short window and a playlist give the screens room to scroll.
    rig.window()->resize(360, 464);
    ASSERT_TRUE(waitUntil([&] { return main->height() == 464; }));
    rig.state().createPlaylist("Road trip");
    const QVariant playlist = QVariant::fromValue(DetailRoute::forPlaylist(rig.state().playlists().first().id));
    const auto openPlaylist = [&](QQuickItem *stack) {
        QMetaObject::invokeMethod(stack, "openRoute", Q_ARG(QVariant, playlist));
        return waitUntil([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); });
    };
    // Scrolls the named view down once it has the room to.
    const auto scrollDown = [&](QQuickItem *stack, const char *name) {
        QQuickItem *flick = ShellTestRig::findIn(stack, name);
        if (!flick)
            return false;
        const bool roomy = waitUntil([&] {
            return flick->property("contentHeight").toReal() >= flick->height() + 80;
        });
        EXPECT_TRUE(roomy) << name << " is " << flick->height() << " high for " << flick->property("contentHeight").toReal();
        flick->setProperty("contentY", flick->property("originY").toReal() + 80);
        return roomy;
    };
    const auto atTop = [](QQuickItem *stack, const char *name) {
        QQuickItem *flick = ShellTestRig::findIn(stack, name);
        return flick && flick->property("contentY").toReal() == flick->property("originY").toReal();
    };

    struct Case {
        const char *tab;
        const char *rootScreen;
        std::function<void(QQuickItem *)> wander;   // leaves the tab somewhere else than at its root
        std::function<void(QQuickItem *)> fresh;    // checks the root screen is as new
    };
    const Case cases[] = {
        {"Home", "homeView",
         [&](QQuickItem *stack) { ASSERT_TRUE(openPlaylist(stack)); },
         [&](QQuickItem *) {}},
        {"Search", "searchView",
         [&](QQuickItem *stack) {
             auto *input = ShellTestRig::findIn(stack, "searchField")->property("input").value<QQuickItem *>();
             rig.tapCenter(input);
             for (const char letter : std::string("moths"))
                 QTest::keyClick(rig.window(), letter);
             QObject *search = ShellTestRig::findIn(stack, "searchView")->property("model").value<QObject *>();
             ASSERT_EQ(search->property("query").toString(), "moths");
             QMetaObject::invokeMethod(search, "selectFilter", Q_ARG(QString, "Albums"));
             // Tapping the selected tab keeps it all.
             selectTab("Search");
             ASSERT_EQ(search->property("query").toString(), "moths");
             ASSERT_TRUE(openPlaylist(stack));
         },
         [&](QQuickItem *stack) {
             QQuickItem *view = ShellTestRig::findIn(stack, "searchView");
             QObject *search = view->property("model").value<QObject *>();
             EXPECT_EQ(search->property("query").toString().toStdString(), "");
             EXPECT_EQ(search->property("filter").toString().toStdString(), "All");
             EXPECT_EQ(ShellTestRig::findIn(view, "searchField")->property("text").toString().toStdString(), "");
             EXPECT_TRUE(ShellTestRig::findIn(view, "browseGrid")->isVisible()) << "the genres show";
             EXPECT_FALSE(ShellTestRig::findIn(view, "searchResults")->isVisible()) << "no results show";
             EXPECT_EQ(search->property("songs").value<QAbstractItemModel *>()->rowCount(), 0);
         }},
        {"Library", "libraryView",
         [&](QQuickItem *stack) {
             QObject *vm = ShellTestRig::findIn(stack, "libraryView")->property("viewModel").value<QObject *>();
             vm->setProperty("filter", "Artists");
             vm->setProperty("sort", "Alphabetical");
             ASSERT_TRUE(openPlaylist(stack));
         },
         [&](QQuickItem *stack) {
             QObject *vm = ShellTestRig::findIn(stack, "libraryView")->property("viewModel").value<QObject *>();
             EXPECT_EQ(vm->property("filter").toString().toStdString(), "Playlists");
             EXPECT_EQ(vm->property("sort").toString().toStdString(), "Recently added");
         }},
        {"Radio", "radioView",
         [&](QQuickItem *stack) { ASSERT_TRUE(scrollDown(stack, "stationGrid")); },
         [&](QQuickItem *stack) { EXPECT_TRUE(atTop(stack, "stationGrid")); }},
        {"Profile", "profileView",
         [&](QQuickItem *stack) {
             ASSERT_TRUE(scrollDown(stack, "profileScroll"));
             QMetaObject::invokeMethod(ShellTestRig::findIn(stack, "profileView"), "openSettings");
             ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }));
         },
         [&](QQuickItem *stack) { EXPECT_TRUE(atTop(stack, "profileScroll")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        selectTab(c.tab);
        QPointer<QQuickItem> stack = tabRoot(main);
        ASSERT_TRUE(stack);
        ASSERT_TRUE(stack->isVisible());
        c.wander(stack);
        if (::testing::Test::HasFatalFailure())
            return;

        selectTab(strcmp(c.tab, "Home") == 0 ? "Search" : "Home");
        EXPECT_FALSE(stack->isVisible());
        ASSERT_TRUE(waitUntil([&] { return rig.window()->activeFocusItem() && rig.window()->activeFocusItem()->isVisible(); }))
            << "the keyboard is left on something hidden or on nothing";
        selectTab(c.tab);

        // The root kept, and showing its root screen.
        EXPECT_EQ(tabRoot(main), stack.data());
        EXPECT_EQ(stack->property("depth").toInt(), 1);
        auto *current = stack->property("currentItem").value<QQuickItem *>();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->objectName().toStdString(), c.rootScreen);
        EXPECT_TRUE(current->isVisible());
        EXPECT_EQ(current->x(), 0);
        c.fresh(stack);
        QQuickItem *focused = rig.window()->activeFocusItem();
        EXPECT_TRUE(waitUntil([&] {
            focused = rig.window()->activeFocusItem();
            return focused && focused != rig.window()->contentItem() && focused->isVisible();
        })) << "the keyboard is on " << (focused ? focused->objectName().toStdString() : "nothing");
    }
}

TEST_F(ShellTest, LoggingOutAndBackInLandsOnHomeWithTheCoverClosed)
{
    QPointer<QQuickItem> main = enterMain();
    playAt(10);
    selectTab("Profile");
    QPointer<PlayerHostItem> host = qobject_cast<PlayerHostItem *>(ShellTestRig::findIn(main, "hiddenPlayerHost"));
    ASSERT_TRUE(host);
    EXPECT_EQ(host->bridge(), rig.player().bridge());

    // What the settings screen's log-out calls.
    AccountCalls::logOut(rig.state());
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(rig.state().isLoggedIn());
    EXPECT_EQ(rig.currentScreen()->objectName(), "authFlow");
    EXPECT_TRUE(waitUntil([&] { return main.isNull() && host.isNull(); }))
        << "the main tab view and its player host stayed";
    // The player is not told: the song plays on.
    EXPECT_TRUE(rig.player().isPlaying());

    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    main = rig.mainTabView();
    ASSERT_TRUE(main);
    selectTab("Library");
    main->setProperty("showNowPlaying", true);

    // Out with the cover open and another tab selected, then in again.
    AccountCalls::logOut(rig.state());
    ASSERT_TRUE(rig.settle());
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *again = rig.mainTabView();
    ASSERT_TRUE(again);
    EXPECT_EQ(tab(again), 0);
    EXPECT_EQ(tabRoot(again)->objectName(), "homeTab");
    EXPECT_FALSE(again->property("showNowPlaying").toBool());
}

// A closed cover follows the window's height out of sight at once: sliding there would show
// it and make the whole now-playing screen for nothing, as it did at every start-up.
TEST_F(ShellTest, AClosedCoverStaysClosedWhenTheWindowChangesHeight)
{
    QQuickItem *main = enterMain();
    playAt(10);
    QQuickItem *c = cover(main);
    ASSERT_TRUE(c);
    ASSERT_TRUE(coverAtRest(main));
    QSignalSpy shown(c, SIGNAL(shownChanged()));
    for (const int height : {600, 900, 844}) {
        rig.window()->resize(390, height);
        QTest::qWait(100);
    }
    QTest::qWait(500);
    EXPECT_EQ(shown.size(), 0);
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(c->property("content").value<QObject *>());

    // Opened, it still slides up and covers.
    main->setProperty("showNowPlaying", true);
    EXPECT_TRUE(coverAtRest(main));
    EXPECT_TRUE(c->property("content").value<QObject *>());
}

TEST_F(ShellTest, ChromeHeightFollowsTheMiniPlayer)
{
    QQuickItem *main = enterMain();
    auto *tabBar = main->property("tabBar").value<QQuickItem *>();
    ASSERT_TRUE(tabBar);
    // No song: the tab bar alone.
    EXPECT_GT(tabBar->height(), 40);
    EXPECT_DOUBLE_EQ(rig.player().chromeHeight(), tabBar->height());
    EXPECT_FALSE(miniPlayer(main)->isVisible());

    rig.playLoaded(testSong("s1"));
    EXPECT_DOUBLE_EQ(rig.player().chromeHeight(), tabBar->height() + 64 + 10);
    EXPECT_TRUE(miniPlayer(main)->isVisible());
}

TEST_F(ShellTest, DraggingTheBarScrubsThenSeeks)
{
    QQuickItem *main = enterMain();
    playAt(0);
    QQuickItem *mini = miniPlayer(main);
    const double w = mini->width();

    // At the start the seek area covers the artwork: touching down there is not yet a scrub,
    // moving past the drag distance is.
    QTest::mousePress(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 30, 32));
    EXPECT_FALSE(rig.player().isScrubbing());
    QTest::mouseMove(rig.window(), scenePoint(mini, 20 + (w - 40) / 2, 32));
    EXPECT_TRUE(rig.player().isScrubbing());
    // The page's reports do not move the bar under the finger.
    rig.page->time(3, 200);
    EXPECT_DOUBLE_EQ(rig.player().currentTime(), 0);
    auto *scrub = mini->property("scrub").value<QObject *>();
    EXPECT_NEAR(scrub->property("displayedProgress").toDouble(), 0.5, 0.01);

    QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 20 + (w - 40) / 4, 32));
    EXPECT_FALSE(rig.player().isScrubbing());
    const QStringList scripts = rig.takeScripts();
    EXPECT_NEAR(seekArgument(scripts), 50, 1);
    EXPECT_FALSE(main->property("showNowPlaying").toBool());

    // A drag that starts outside the seek area (the title, early in the song) seeks nothing
    // and opens nothing.
    playAt(0);
    QTest::mousePress(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 120, 32));
    QTest::mouseMove(rig.window(), scenePoint(mini, 200, 32));
    EXPECT_FALSE(rig.player().isScrubbing());
    QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 200, 32));
    EXPECT_FALSE(hasSeek(rig.takeScripts()));
    EXPECT_FALSE(main->property("showNowPlaying").toBool());
}

TEST_F(ShellTest, PlayButtonKeepsItsTapsUnderTheGrownDragArea)
{
    QQuickItem *main = enterMain();
    playAt(190);
    QQuickItem *mini = miniPlayer(main);
    auto *button = mini->property("playButton").value<QQuickItem *>();
    ASSERT_TRUE(button);
    const QPointF centre = button->mapToItem(mini, QPointF(button->width() / 2, button->height() / 2));

    rig.tap(mini, centre);
    const QStringList scripts = rig.takeScripts();
    EXPECT_TRUE(scripts.contains("pauseVid()")) << scripts.join(" ").toStdString();
    EXPECT_FALSE(hasSeek(scripts));
    EXPECT_FALSE(rig.player().isPlaying());
    EXPECT_FALSE(rig.player().isScrubbing());
    EXPECT_FALSE(main->property("showNowPlaying").toBool());

    // Next to the button a drag still seeks.
    QTest::mousePress(rig.window(), Qt::LeftButton, {}, scenePoint(mini, centre.x() - 40, 32));
    QTest::mouseMove(rig.window(), scenePoint(mini, centre.x() - 80, 32));
    QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, scenePoint(mini, centre.x() - 80, 32));
    EXPECT_TRUE(hasSeek(rig.takeScripts()));
    EXPECT_FALSE(main->property("showNowPlaying").toBool());
}

// Wherever the progress has grown the seek area to, a tap on the row (the artwork, the
// title, the empty middle) opens the cover and does not seek.
TEST_F(ShellTest, TappingTheRowOpensTheCoverAtEveryProgress)
{
    QQuickItem *main = enterMain();
    playAt(0);
    QQuickItem *mini = miniPlayer(main);
    const double w = mini->width();
    for (double at : {0.0, 60.0, 120.0, 172.0, 199.0, 200.0}) {
        for (double x : {30.0, 120.0, w / 2 + 40}) {
            SCOPED_TRACE(testing::Message() << "at " << at << " x " << x);
            rig.page->time(at, 200);
            rig.tap(mini, QPointF(x, 32));
            EXPECT_TRUE(main->property("showNowPlaying").toBool());
            EXPECT_FALSE(hasSeek(rig.takeScripts()));
            EXPECT_FALSE(rig.player().isScrubbing());
            main->setProperty("showNowPlaying", false);
            ASSERT_TRUE(coverAtRest(main));
        }
    }

    // The cover's own close button brings the listener back.
    rig.tap(mini, QPointF(120, 32));
    ASSERT_TRUE(main->property("showNowPlaying").toBool());
    ASSERT_TRUE(coverAtRest(main));
    QQuickItem *close = ShellTestRig::findIn(main, "closeButton");
    ASSERT_TRUE(close);
    rig.tapCenter(close);
    EXPECT_FALSE(main->property("showNowPlaying").toBool());
}

TEST_F(ShellTest, ADragThatIsTakenAwayEndsTheScrub)
{
    QQuickItem *main = enterMain();
    playAt(0);
    QQuickItem *mini = miniPlayer(main);

    // The gesture is cancelled: the drag area loses the pointer, as when another item or
    // window takes it.
    startDrag(mini);
    ASSERT_TRUE(rig.player().isScrubbing());
    mini->property("dragArea").value<QQuickItem *>()->ungrabMouse();
    EXPECT_FALSE(rig.player().isScrubbing());
    QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 30, 32));
    EXPECT_FALSE(hasSeek(rig.takeScripts())) << "a cancelled drag must not seek";
    rig.page->time(7, 200);
    EXPECT_DOUBLE_EQ(rig.player().currentTime(), 7) << "time reports must flow again";

    // The now-playing cover opens mid-drag.
    startDrag(mini);
    ASSERT_TRUE(rig.player().isScrubbing());
    main->setProperty("showNowPlaying", true);
    EXPECT_FALSE(rig.player().isScrubbing());
    QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, scenePoint(mini, 30, 32));
    EXPECT_FALSE(hasSeek(rig.takeScripts()));
    main->setProperty("showNowPlaying", false);
    ASSERT_TRUE(coverAtRest(main));

    // The listener is logged out mid-drag: the whole main tab view goes.
    startDrag(mini);
    ASSERT_TRUE(rig.player().isScrubbing());
    AccountCalls::logOut(rig.state());
    EXPECT_TRUE(waitUntil([&] { return !rig.player().isScrubbing(); }));
    QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, QPoint(5, 5));
    rig.page->time(9, 200);
    EXPECT_DOUBLE_EQ(rig.player().currentTime(), 9);
}

// Nothing moves on an idle screen, so nothing is drawn: every tab, with a paused song in the
// mini player, settles to no new frames at all.
TEST_F(ShellTest, IdleTabsDrawNoFrames)
{
    ASSERT_TRUE(enterMain());
    playAt(30);
    rig.page->state(2);   // paused
    int frames = 0;
    QObject::connect(rig.window(), &QQuickWindow::frameSwapped, rig.window(), [&] { ++frames; });
    const char *tabs[] = {"Home", "Search", "Library", "Radio", "Profile"};
    for (const char *title : tabs) {
        SCOPED_TRACE(title);
        selectTab(title);
        EXPECT_TRUE(rig.settle());
        QTest::qWait(1500);   // loads, fades and springs come to rest
        frames = 0;
        QTest::qWait(1000);
        EXPECT_EQ(frames, 0);
    }
    // While the count is zero for idleness, a change still draws.
    rig.page->time(90, 200);
    QTest::qWait(300);
    EXPECT_GT(frames, 0);
}
