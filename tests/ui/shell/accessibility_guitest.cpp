// Screen readers and the keyboard: every control on every screen carries an accessible role and
// name, and the app is driven from the keyboard alone (sign-up, sheets, play and pause).
#include "ShellTestRig.h"

#include "FakeBackend.h"
#include "Palette.h"
#include "QmlHarness.h"

#include "platform/endpoints/Endpoints.h"
#include "services/FirebaseService.h"

#include <QAccessible>
#include <QQmlContext>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QObject *accessibleOf(const QObject *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

bool ignored(const QQuickItem *item)
{
    const QObject *a = accessibleOf(item);
    return a && a->property("ignored").toBool();
}

int roleOf(const QQuickItem *item)
{
    const QObject *a = accessibleOf(item);
    return a ? a->property("role").toInt() : QAccessible::NoRole;
}

bool isControlRole(int role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ListItem:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::ScrollBar:
        return true;
    default:
        return false;
    }
}

// Takes pointer or keyboard input of its own.
bool isInteractive(const QQuickItem *item)
{
    // A MouseArea's own `enabled` (not the item's) says whether it takes the pointer.
    if (item->inherits("QQuickMouseArea"))
        return item->property("enabled").toBool();
    if (item->activeFocusOnTab())
        return true;
    if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool())
        return true;
    for (const QObject *child : item->children())
        if ((child->inherits("QQuickTapHandler") || child->inherits("QQuickDragHandler")) && child->property("enabled").toBool())
            return true;
    return false;
}

QString describe(const QQuickItem *item)
{
    QString where;
    for (const QQuickItem *up = item; up && where.isEmpty(); up = up->parentItem())
        if (!up->objectName().isEmpty())
            where = up->objectName();
    const QQmlContext *context = qmlContext(item);
    return QStringLiteral("%1 in %2 (%3)")
        .arg(QString::fromLatin1(item->metaObject()->className()), where,
             context ? context->baseUrl().fileName() : QStringLiteral("?"));
}

// Every interactive item on show that is neither a named control itself nor inside one. Items
// hidden from assistive technology on purpose (a dimmed backdrop that also closes on Escape)
// are left out.
QStringList unnamedControls(QQuickWindow *window)
{
    QStringList out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || !item->isEnabled() || ignored(item))
            return;
        if (isInteractive(item) && item->width() > 0 && item->height() > 0) {
            const QQuickItem *owner = item;
            while (owner && roleOf(owner) == QAccessible::NoRole)
                owner = owner->parentItem();
            if (!owner || !isControlRole(roleOf(owner)))
                out << QStringLiteral("no control role: ") + describe(item);
            else if (accessibleOf(owner)->property("name").toString().trimmed().isEmpty())
                out << QStringLiteral("no name: ") + describe(owner);
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    out.removeDuplicates();
    return out;
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window()) << "the window did not load";
        ASSERT_TRUE(activateWindow(rig.window()));
    }

    QQuickWindow *window() { return rig.window(); }
    QQuickItem *focused() { return window()->activeFocusItem(); }

    void expectNamed(const char *screen)
    {
        QTest::qWait(400);
        const QStringList missing = unnamedControls(window());
        EXPECT_TRUE(missing.isEmpty()) << screen << ":\n  " << missing.join(QStringLiteral("\n  ")).toStdString();
    }

    // Taps the named item once no navigation stack round it is moving.
    void tapWhenIdle(const char *name)
    {
        QQuickItem *item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            item = rig.find(QString::fromLatin1(name));
            return item && !inStackTransition(item);
        })) << name;
        rig.tapCenter(item);
    }

    // Whether a popup or sheet is up in the window's overlay ("Link copied" always sits there).
    bool overlayShows()
    {
        for (QQuickItem *child : window()->contentItem()->childItems())
            if (child->inherits("QQuickOverlay"))
                for (QQuickItem *up : child->childItems())
                    if (up->isVisible() && up->opacity() > 0 && up->objectName() != QLatin1String("shareConfirmation"))
                        return true;
        return false;
    }

    // Opens a sheet or alert with its button, checks its controls, and closes it with Escape.
    void walkOverlay(const char *button)
    {
        ASSERT_TRUE(tabTo(QString::fromLatin1(button), 200)) << button;
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return overlayShows(); })) << button;
        expectNamed(button);
        key(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !overlayShows(); })) << "Escape closes what " << button << " opened";
        EXPECT_TRUE(window()->activeFocusItem() && rig.mainTabView()->isAncestorOf(window()->activeFocusItem())
                    || window()->activeFocusItem() == rig.mainTabView())
            << "the main view has the keyboard back after " << button;
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(window(), Qt::Key(k), mods); }

    // Tabs forward until the named item (or the input inside it) has the keyboard.
    bool tabTo(const QString &objectName, int limit = 120)
    {
        for (int i = 0; i < limit; ++i) {
            for (QQuickItem *up = focused(); up; up = up->parentItem())
                if (up->objectName() == objectName)
                    return true;
            key(Qt::Key_Tab);
        }
        return false;
    }

    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }

    ShellTestRig rig;
};

TEST_F(Accessibility, EveryScreenNamesItsControls)
{
    QQuickItem *flow = rig.currentScreen();
    ASSERT_TRUE(flow);
    QObject *pager = flow->property("pager").value<QObject *>();
    ASSERT_TRUE(pager);
    const int pages = pager->property("count").toInt();
    for (int page = 0; page < pages; ++page) {
        pager->setProperty("currentIndex", page);
        expectNamed(qPrintable(QStringLiteral("onboarding page %1").arg(page)));
    }

    rig.state().setHasCompletedOnboarding(true);
    ASSERT_TRUE(rig.settle());
    expectNamed("sign-in landing");
    tapWhenIdle("logInLink");
    ASSERT_TRUE(waitUntil([&] { return rig.find("loginView") != nullptr; }));
    expectNamed("log-in");
    tapWhenIdle("backButton");
    ASSERT_TRUE(waitUntil([&] { return rig.find("loginView") == nullptr; }));
    tapWhenIdle("signUpLink");
    ASSERT_TRUE(waitUntil([&] { return rig.find("signUpView") != nullptr; }));
    expectNamed("sign-up");

    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    rig.playLoaded(testSong("s1", 200), QList<Song>{testSong("s1", 200), testSong("s2", 180)});
    for (const char *tab : {"Home", "Search", "Library", "Radio", "Profile"}) {
        rig.tapCenter(rig.find(QStringLiteral("tab") + tab));
        expectNamed(tab);
    }
    walkOverlay("editProfileButton");
    rig.tapCenter(rig.find("settingsButton"));
    ASSERT_TRUE(waitUntil([&] { return rig.find("settingsView") != nullptr; }));
    expectNamed("settings");
    for (const char *button : {"changePasswordRow", "versionRow", "logOutRow"})
        walkOverlay(button);
    rig.tapCenter(rig.find("tabLibrary"));
    walkOverlay("newPlaylistTile");

    main->setProperty("showNowPlaying", true);
    expectNamed("now playing");
    tapWhenIdle("lyricsButton");
    QQuickItem *lyrics = rig.find("lyricsSheet");
    ASSERT_TRUE(lyrics && waitUntil([&] { return lyrics->property("open").toBool(); }));
    expectNamed("lyrics");
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !lyrics->isVisible(); }));

    // The queue, and over it the sheet that adds songs: Escape closes the topmost one first.
    tapWhenIdle("queueButton");
    QQuickItem *queue = rig.find("queueSheet");
    ASSERT_TRUE(queue && waitUntil([&] { return queue->property("open").toBool(); }));
    expectNamed("queue");
    QQuickItem *addSongs = queue->property("contentItem").value<QQuickItem *>()->property("addSongsSheet").value<QQuickItem *>();
    ASSERT_TRUE(addSongs);
    ASSERT_TRUE(tabTo("addToQueue"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return addSongs->property("open").toBool(); }));
    expectNamed("add songs");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !addSongs->property("open").toBool(); }));
    EXPECT_TRUE(queue->property("open").toBool()) << "one Escape closes only the topmost sheet";
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !queue->property("open").toBool(); }));
}

// Names and states a screen reader hears for the controls whose look carries them.
TEST_F(Accessibility, ControlsSayWhatTheyDoAndTheirState)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    rig.playLoaded(testSong("s1", 200));
    QTest::qWait(400);

    QQuickItem *play = rig.find("miniPlayPause");
    ASSERT_TRUE(play);
    EXPECT_EQ(accessibleOf(play)->property("name").toString(), "Pause");
    rig.player().togglePlayPause();
    rig.page->state(2);
    ASSERT_TRUE(waitUntil([&] { return accessibleOf(play)->property("name").toString() == "Play"; }));

    QQuickItem *home = rig.find("tabHome");
    QQuickItem *search = rig.find("tabSearch");
    EXPECT_TRUE(accessibleOf(home)->property("selected").toBool());
    EXPECT_FALSE(accessibleOf(search)->property("selected").toBool());
    rig.tapCenter(search);
    ASSERT_TRUE(waitUntil([&] { return accessibleOf(search)->property("selected").toBool(); }));
    EXPECT_FALSE(accessibleOf(home)->property("selected").toBool());
}

// The whole first run without a pointer: onboarding pages, the sign-up form and the profile
// set-up, to the main view.
TEST_F(Accessibility, OnboardingToMainViewWithKeysOnly)
{
    FakeBackend backend;
    pointEndpointsAt(backend.baseUrl());
    backend.install();
    FirebaseService::shared().signOut();

    ASSERT_TRUE(tabTo("getStartedButton"));
    key(Qt::Key_Return);
    // Each later page has one call to action below its content; Enter on it moves on.
    QObject *pager = rig.currentScreen()->property("pager").value<QObject *>();
    for (int page = 1; page < pager->property("count").toInt() && !rig.state().hasCompletedOnboarding(); ++page) {
        ASSERT_TRUE(waitUntil([&] { return pager->property("currentIndex").toInt() == page; })) << page;
        QTest::qWait(400);
        // On the way, Space picks every genre chip it passes.
        const auto onCallToAction = [&] { return focused() && !focused()->property("title").toString().isEmpty(); };
        for (int i = 0; i < 40 && !onCallToAction(); ++i) {
            key(Qt::Key_Tab);
            if (focused() && focused()->property("isSelected").isValid() && !focused()->property("isSelected").toBool())
                key(Qt::Key_Space);
        }
        ASSERT_TRUE(focused() && !focused()->property("title").toString().isEmpty()) << "no call to action on page " << page;
        key(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return rig.state().hasCompletedOnboarding(); }));
    EXPECT_FALSE(rig.state().selectedGenres().isEmpty()) << "the genres picked with Space are kept";
    ASSERT_TRUE(rig.settle());

    ASSERT_TRUE(tabTo("signUpLink"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return rig.find("signUpView") != nullptr; }));
    QTest::qWait(400);
    const std::pair<const char *, const char *> fields[] = {
        {"nameField", "Night Owl"}, {"emailField", "owl@x.io"}, {"passwordField", "secret123"}, {"confirmField", "secret123"}};
    for (const auto &[field, text] : fields) {
        ASSERT_TRUE(tabTo(field)) << field;
        typeText(text);
    }
    ASSERT_TRUE(tabTo("termsRow"));
    key(Qt::Key_Space);
    ASSERT_TRUE(tabTo("createAccountButton"));
    key(Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return rig.find("profileSetupView") != nullptr; }));
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(tabTo("continueButton"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.mainTabView() != nullptr; }));
    EXPECT_TRUE(rig.state().isLoggedIn());
    Endpoints::setCurrent(Endpoints::builtIn());
}

// Space plays and pauses unless a field takes it; Ctrl+F and "/" reach the search field from
// anywhere; Escape closes the topmost sheet, then the now-playing cover, and the keyboard goes
// back where it was.
TEST_F(Accessibility, MainViewKeys)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    rig.playLoaded(testSong("s1", 200), QList<Song>{testSong("s1", 200), testSong("s2", 180)});
    QTest::qWait(400);
    ASSERT_TRUE(rig.player().isPlaying());

    key(Qt::Key_Space);
    rig.page->state(2);
    EXPECT_TRUE(rig.takeScripts().contains("pauseVid()")) << "Space pauses";
    ASSERT_TRUE(waitUntil([&] { return !rig.player().isPlaying(); }));
    key(Qt::Key_Space);
    EXPECT_TRUE(rig.takeScripts().contains("playVid()")) << "Space plays";
    rig.page->state(1);

    for (const auto &[k, mods] : {std::pair{Qt::Key_F, Qt::ControlModifier}, std::pair{Qt::Key_Slash, Qt::NoModifier}}) {
        rig.tapCenter(rig.find("tabHome"));
        QTest::qWait(100);
        key(k, mods);
        ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == 1; }));
        QQuickItem *field = rig.find("searchField");
        ASSERT_TRUE(field);
        ASSERT_TRUE(waitUntil([&] { return field->property("isFocused").toBool(); }));
    }
    // In the field, Space and "/" are text, not commands.
    typeText(" /");
    EXPECT_EQ(rig.find("searchField")->property("text").toString(), " /");
    EXPECT_TRUE(rig.takeScripts().filter("Vid()").isEmpty());

    // The tab bar by keys: Shift+Tab back from the field reaches nothing of the tab bar before
    // the field, so walk forward to the Library tab and pick it with Enter.
    ASSERT_TRUE(tabTo("tabLibrary"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == 2; }));

    QQuickItem *mini = main->property("miniPlayer").value<QQuickItem *>();
    for (int i = 0; i < 40 && focused() != mini; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), mini);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return main->property("showNowPlaying").toBool(); }));
    QTest::qWait(500);
    ASSERT_TRUE(tabTo("queueButton"));
    QQuickItem *queueButton = focused();
    key(Qt::Key_Return);
    QQuickItem *queueSheet = rig.find("queueSheet");
    ASSERT_TRUE(queueSheet);
    ASSERT_TRUE(waitUntil([&] { return queueSheet->property("open").toBool(); }));

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !queueSheet->property("open").toBool(); }));
    EXPECT_TRUE(main->property("showNowPlaying").toBool()) << "one Escape closes only the topmost";
    EXPECT_EQ(focused(), queueButton) << "the keyboard is back on the button that opened the sheet";
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !main->property("showNowPlaying").toBool(); }));
}

// The sleep timer from the keyboard alone: each menu and sheet starts on its first control and
// hands the keyboard back to what opened it; under the open cover nothing takes a Tab.
TEST_F(Accessibility, SleepTimerByKeysAndNothingUnderTheCover)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    rig.playLoaded(testSong("s1", 200), QList<Song>{testSong("s1", 200), testSong("s2", 180)});
    ASSERT_TRUE(rig.miniPlayerAtRest());

    QQuickItem *mini = main->property("miniPlayer").value<QQuickItem *>();
    for (int i = 0; i < 80 && focused() != mini; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), mini);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return main->property("showNowPlaying").toBool(); }));
    QQuickItem *cover = rig.find("closeButton");
    ASSERT_TRUE(cover);
    while (cover && !cover->inherits("QQuickLoader"))
        cover = cover->parentItem();
    ASSERT_TRUE(cover);
    ASSERT_TRUE(waitUntil([&] { return focused() && rig.find("closeButton")->isAncestorOf(focused()) || focused() == rig.find("closeButton"); }))
        << "now playing opens on its first control";

    // Round and round the cover's controls, both ways: never a control beneath it.
    QQuickItem *tabArea = main->property("chromeBackdrop").value<QQuickItem *>();
    ASSERT_TRUE(tabArea);
    ASSERT_TRUE(waitUntil([&] { return !tabArea->isVisible(); })) << "what the settled cover hides is not shown";
    for (int i = 0; i < 60; ++i) {
        key(i < 40 ? Qt::Key_Tab : Qt::Key_Backtab, i < 40 ? Qt::NoModifier : Qt::ShiftModifier);
        ASSERT_TRUE(focused() && cover->isAncestorOf(focused())) << "press " << i << " left the cover for "
                                                                 << (focused() ? describe(focused()).toStdString() : "nothing");
    }

    // A full-height sheet over now playing covers its controls in the same way.
    ASSERT_TRUE(tabTo("queueButton"));
    QQuickItem *queueButton = focused();
    key(Qt::Key_Return);
    QQuickItem *queueSheet = rig.find("queueSheet");
    ASSERT_TRUE(queueSheet && waitUntil([&] { return queueSheet->property("covering").toBool(); }));
    EXPECT_FALSE(queueButton->isVisible()) << "the controls under the settled queue are not shown";
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return focused() == queueButton; }));

    ASSERT_TRUE(tabTo("menuButton"));
    QQuickItem *menuButton = focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->inherits("QQuickMenuItem"); })) << "the menu opens on its first entry";
    for (int i = 0; i < 4 && !focused()->property("text").toString().startsWith("Sleep timer"); ++i)
        key(Qt::Key_Down);
    ASSERT_TRUE(focused()->property("text").toString().startsWith("Sleep timer"));
    key(Qt::Key_Return);

    QQuickItem *sheet = rig.find("sleepTimerSheet");
    ASSERT_TRUE(sheet && waitUntil([&] { return sheet->property("open").toBool(); }));
    ASSERT_TRUE(waitUntil([&] { return focused() && sheet->isAncestorOf(focused()) && focused()->activeFocusOnTab(); }))
        << "the sheet opens on its first control";
    ASSERT_TRUE(tabTo("option15", 20));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("open").toBool(); })) << "choosing closes the sheet";
    EXPECT_TRUE(rig.player().sleepTimerLabel().has_value()) << "the timer runs";
    EXPECT_TRUE(waitUntil([&] { return focused() == menuButton; })) << "the keyboard is back on \"...\"";

    // Escape closes the sheet and the menu as well, back on "..." each time.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->inherits("QQuickMenuItem"); }));
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return focused() == menuButton; })) << "Escape out of the menu";

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !main->property("showNowPlaying").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return focused() == mini; })) << "closing the cover goes back to the mini player";
}

// Controls that go away when used, and pushed screens: the keyboard never ends up on nothing.
// "Try again" hands it to the search field; a pushed screen takes it, and Escape or Alt+Left
// goes back with it to the tile that opened the screen.
TEST_F(Accessibility, KeyboardSurvivesRetryAndPushedScreens)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);

    // The catalogue is unreachable here, so any search fails.
    key(Qt::Key_F, Qt::ControlModifier);
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = rig.find("searchField")) && field->property("isFocused").toBool(); }));
    typeText("moon");
    QQuickItem *retry = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (retry = rig.find("searchRetry")) && retry->isVisible(); }));
    ASSERT_TRUE(tabTo("searchRetry"));
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return field->property("isFocused").toBool(); })) << "\"Try again\" hands the keyboard to the field";

    rig.tapCenter(rig.find("tabHome"));
    ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == 0; }));
    QQuickItem *stack = main->property("tabRoot").value<QQuickItem *>();
    ASSERT_TRUE(stack);
    for (const auto &[k, mods] : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_Left, Qt::AltModifier}}) {
        ASSERT_TRUE(tabTo("mixesRow", 200));
        QQuickItem *tile = focused();
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 2; }));
        QQuickItem *page = stack->property("currentItem").value<QQuickItem *>();
        ASSERT_TRUE(page);
        EXPECT_TRUE(waitUntil([&] { return focused() && page->isAncestorOf(focused()) && focused()->activeFocusOnTab(); }))
            << "the pushed screen takes the keyboard on a control";
        key(k, mods);
        ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 1; })) << "back with key " << k;
        EXPECT_TRUE(waitUntil([&] { return focused() == tile; })) << "back on the tile that opened it";
    }
}

// A control the keyboard reaches is scrolled into sight, also in a sideways row inside a page:
// the last library filter, cut by the window's edge, comes fully into view.
TEST_F(Accessibility, FocusedControlsScrollIntoSight)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    rig.tapCenter(rig.find("tabLibrary"));
    QQuickItem *chip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chip = rig.find("chip-Downloaded")) != nullptr; }));
    const auto sceneRight = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    QQuickItem *row = chip->parentItem();
    while (row && !row->inherits("QQuickFlickable"))
        row = row->parentItem();
    ASSERT_TRUE(row);
    ASSERT_GT(sceneRight(chip), sceneRight(row)) << "the last filter starts cut off";
    ASSERT_TRUE(tabTo("chip-Downloaded"));
    EXPECT_TRUE(waitUntil([&] { return sceneRight(chip) <= sceneRight(row); })) << "the focused filter is in full view";
}

// The ring is drawn in the accent round the control a key moved focus to, and not before.
TEST_F(Accessibility, FocusRingShowsInTheAccent)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    rig.tapCenter(rig.find("tabRadio"));
    QTest::qWait(400);
    QQuickItem *tab = rig.find("tabRadio");
    ASSERT_TRUE(tab);
    const QRectF box = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
    // The ring's top edge, 4 points above the tab (a gap of 3 points), along its middle half.
    const auto ringPixels = [&](const QImage &image) {
        const qreal dpr = image.devicePixelRatio();
        int accent = 0;
        for (int x = int(box.left() + box.width() / 4); x < int(box.right() - box.width() / 4); ++x) {
            const QColor c = image.pixelColor(QPoint(int(x * dpr), int((box.top() - 4) * dpr)));
            accent += std::abs(c.red() - Palette::accent().red()) < 24 && std::abs(c.green() - Palette::accent().green()) < 24
                      && std::abs(c.blue() - Palette::accent().blue()) < 24;
        }
        return accent;
    };
    EXPECT_EQ(ringPixels(window()->grabWindow()), 0) << "a tap shows no ring";
    const auto gapPixels = [&](const QImage &image) {
        const qreal dpr = image.devicePixelRatio();
        int accent = 0;
        for (int x = int(box.left() + box.width() / 4); x < int(box.right() - box.width() / 4); ++x)
            accent += image.pixelColor(QPoint(int(x * dpr), int((box.top() - 1) * dpr))) == Palette::accent();
        return accent;
    };

    ASSERT_TRUE(tabTo("tabRadio", 300));
    QTest::qWait(100);
    const QImage shot = window()->grabWindow();
    shot.save(QDir(artifactsDir()).absoluteFilePath(QStringLiteral("focus-ring.png")));
    EXPECT_GE(ringPixels(shot), int(box.width() / 4)) << "the focused tab has an accent ring";
    EXPECT_EQ(gapPixels(shot), 0) << "the ring stands clear of the tab's edge";

    // The keyboard stays on the tab, but a pointer press puts the ring away: focus that opening a
    // sheet moves by itself is not marked for someone using the pointer.
    rig.tapCenter(tab);
    QTest::qWait(100);
    EXPECT_EQ(focused(), tab);
    EXPECT_EQ(ringPixels(window()->grabWindow()), 0) << "no ring after a pointer press";
}

} // namespace
