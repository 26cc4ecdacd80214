// Renders the now-playing screen and its sheets offscreen with a player in a known state,
// checks what they show and how they answer touches, and writes each picture to
// build/artifacts/ for a look.

#include "AppObjects.h"
#include "FakeHttpServer.h"
#include "FocusPicture.h"
#include "PlayerTestPage.h"
#include "QmlHarness.h"
#include "ReaderTree.h"
#include "TestSupport.h"
#include "Palette.h"
#include "Theme.h"
#include "playback/PlayerController.h"
#include "playback/YouTubeBridge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QAccessible>
#include <QKeySequence>
#include <QQuickWindow>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// What the screen asks of the application state.
class FakeAppState : public QObject {
    Q_OBJECT
public:
    // Ids of the liked songs, as the tests set them directly or through toggleLike; the screen's
    // like entry reads from here through isLiked.
    QStringList liked;
    // Q_INVOKABLE so the screen's QML can call it; it compares only the song's id, so two Song
    // values with the same id count as the same song.
    Q_INVOKABLE bool isLiked(const sorvane::Song &song) const { return liked.contains(song.id); }
    Q_INVOKABLE void toggleLike(const sorvane::Song &song)
    {
        // removeOne returns false when the id is absent, so an unliked song is put at the front. A
        // liked one loses only its first copy. For example, liked {"1"} toggled for song "1"
        // becomes empty, as the menu test expects.
        if (!liked.removeOne(song.id))
            liked.prepend(song.id);
    }
};

class ScreensTest : public ::testing::Test {
protected:
    // Runs before each test body, so every route set here is the default that a test may override
    // by routing the same path again.
    void SetUp() override
    {
        // Done before any route or screen exists, so the lyrics and search requests the screens
        // make go to this server.
        pointEndpointsAt(server.baseUrl());
        // Default synced lyrics: six timed lines, the one at 01:08 empty. playSomething puts the
        // song at 62 s, so the line from 01:02, "we counted all the harbour lights", is the one
        // being sung when a lyrics sheet opens.
        server.route("GET", "/api/get", FakeHttpServer::json(QJsonDocument(QJsonObject{
            {"syncedLyrics", "[00:50.00]Lanterns on the water\n[00:56.00]the tide keeps every name\n"
                             "[01:02.00]we counted all the harbour lights\n[01:08.00]\n"
                             "[01:12.00]and none of them the same\n[01:18.00]so call me when the fog lifts"}})
                                                                 .toJson()));
        // Four search hits with track ids 500 to 503 and titles "Search result 1" to "Search
        // result 4". The route answers the same whatever the query, so the add-songs test's second
        // pick is always id 501.
        QJsonArray results;
        for (int i = 0; i < 4; ++i) {
            results.append(QJsonObject{{"wrapperType", "track"}, {"kind", "song"}, {"trackId", 500 + i},
                                       {"trackName", QStringLiteral("Search result %1").arg(i + 1)},
                                       {"artistName", "Night Owls"}, {"trackTimeMillis", 200000}});
        }
        // Matches the track-search answer shape (wrapperType, kind, trackId, trackTimeMillis).
        // Each result lasts 200000 ms.
        server.route("GET", "/search", FakeHttpServer::json(QJsonDocument(QJsonObject{{"results", results}}).toJson()));

        // Marks the rig's player page ready before any test plays, so loads are not held for it.
        rig.page->ready();
        // A black window makes anything the screen leaves undrawn show as black in the grabbed
        // pictures.
        qml.window->setColor(Qt::black);
    }

    void TearDown() override
    {
        // Deletes the shown item first, while the window, engine, player and app state it was
        // given are all still alive.
        view.reset();
    }

    // The default of 215 seconds matches the total passed to every page->time call, so elapsed and
    // remaining labels add up to 3:35.
    static Song song(const QString &id, const QString &title, const QString &artist, qint64 duration = 215)
    {
        return testSong(id, title, artist, duration);
    }

    // Five songs, the first playing at 62 of 215 s, volume 70. The queue tests then see the other
    // four as "Next up", ids 2 to 5. Labels read "1:02" and "−2:33", since 215 − 62 = 153 s.
    void playSomething()
    {
        const QList<Song> list = {song("1", "Harbour Lights", "Night Owls"), song("2", "Paper Moons", "The Lanterns"),
                                  song("3", "Slow Tide", "Mara Quinn"), song("4", "Northbound", "Night Owls"),
                                  song("5", "A Long Way Home to the Sea, Acoustic Version", "Ferris & Vale")};
        // Plays list[0] with the whole list loaded, so songs 2 to 5 follow it in the queue.
        rig.playLoaded(list[0], list);
        rig.page->time(62, 215);
        rig.player->setVolume(70);
    }

    // Builds a one-line QML document whose root is the named type. Bindings get player and
    // appState from the start. The item fills the window, which is shown, and returns after a 700
    // ms settle; on a QML error it returns null with each error reported as a test failure.
    QQuickItem *show(const QString &type)
    {
        QQmlComponent component(&qml.engine);
        // The qrc URL only names the document for error messages and relative imports; the source
        // is the string itself.
        component.setData(QStringLiteral("import QtQuick\nimport Sorvane.Player\n%1 {}").arg(type).toUtf8(),
                          QUrl("qrc:/screens_guitest.qml"));
        // Passing the properties at creation means they are set before Component.onCompleted runs.
        // qobject_cast yields null when the root is not a QQuickItem, which the check below
        // reports like a load error. Resetting view deletes any screen shown before.
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"player", QVariant::fromValue<QObject *>(rig.player.get())},
             {"appState", QVariant::fromValue<QObject *>(&appState)}})));
        if (!view) {
            for (const auto &e : component.errors())
                ADD_FAILURE() << e.toString().toStdString();
            return nullptr;
        }
        // Without a parent item in the window the screen would not be drawn and could not take
        // input.
        view->setParentItem(qml.window->contentItem());
        view->setSize(qml.window->size());
        qml.window->show();
        settle();
        return view.get();
    }

    // A fixed wait that lets animations, springs and queued loads finish; 700 ms unless a test
    // asks for less.
    void settle(int ms = 700) { QTest::qWait(ms); }

    // Now playing with one of its sheets opened and at rest, the window taking keys.
    QQuickItem *showSheet(const char *flag, const char *sheet)
    {
        // Returns null only when the screen failed to load. A sheet that never comes to rest is
        // reported by EXPECT without stopping the caller.
        QQuickItem *screen = show("NowPlayingView");
        if (!screen)
            return nullptr;
        // The flag, such as showQueue or showLyrics, is a property of the screen that opens the
        // sheet named by the second argument.
        screen->setProperty(flag, true);
        EXPECT_TRUE(sheetAtRest(find(sheet)));
        // Key clicks sent by QTest reach focus items only in the active window, so every keyboard
        // test needs this.
        EXPECT_TRUE(activateWindow(qml.window.get()));
        return screen;
    }

    // Items by name through the visual tree too: list and repeater rows are not QObject children.
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        // Depth-first over childItems, the item itself included, so delegates created by views and
        // repeaters are found although they are not QObject children.
        if (item->objectName() == name)
            out.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }

    // Top to bottom on screen.
    QList<QQuickItem *> findAll(const char *name, QQuickItem *under = nullptr)
    {
        QList<QQuickItem *> out;
        // Searches from the current screen when no root is given, so a screen must have been shown
        // first.
        collect(under ? under : view.get(), QString::fromLatin1(name), out);
        // Orders by the scene y of each item's top-left corner: index 0 is the topmost. Items
        // whose tops share a y may come in any order.
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }

    // The topmost item with the name. A missing name fails the test with the name in the message
    // and returns null.
    QQuickItem *find(const char *name)
    {
        const QList<QQuickItem *> all = findAll(name);
        EXPECT_FALSE(all.isEmpty()) << name;
        return all.isEmpty() ? nullptr : all.first();
    }

    // Grabs the whole window, including items outside the screen such as the mini player, and
    // writes it as build/artifacts/<name>.png.
    void snapshot(const QString &name)
    {
        const QImage image = qml.grab();
        EXPECT_FALSE(image.isNull());
        image.save(QmlHarness::artifactPath(name + ".png"));
    }

    QQuickItem *focused() const { return qml.window->activeFocusItem(); }

    // The queue row (the delegate with the song) an item sits in.
    static QQuickItem *rowOf(QQuickItem *item)
    {
        // Walks up the parents until one carries a songId property, which marks a queue delegate.
        // It returns null for items outside any row.
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (up->property("songId").isValid())
                return up;
        return nullptr;
    }

    // The focused item and what the reader hears of it: "<objectName> <accessible name>".
    QString focusedHeard() const
    {
        // Example: focus on the third lyric line yields "lyricLine we counted all the harbour
        // lights"; without focus "<nothing>", without an accessible interface "<no node>" after
        // the name.
        QQuickItem *item = focused();
        if (!item)
            return QStringLiteral("<nothing>");
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
        return item->objectName() + ' ' + (node ? node->text(QAccessible::Name) : QStringLiteral("<no node>"));
    }

    // The reader's node of the focused item says it is focused.
    bool readerHearsFocused() const
    {
        // False when nothing is focused or the item has no accessible interface. This checks the
        // focus the accessibility node reports, not the window's.
        QAccessibleInterface *node = focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
        return node && node->state().focused;
    }

    // Press, ten moves each a tenth of dy by integer division, then release at the full distance.
    // For dy = 141 the moves land at 14, 28, … 126, 141. The intermediate moves let drag handlers
    // pass their start threshold before the release.
    void drag(QPoint from, int dy)
    {
        QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(qml.window.get(), from + QPoint(0, dy * step / 10));
        QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, from + QPoint(0, dy));
    }

    // Declared first, so it is destroyed last, after the player and the screens that send requests
    // to it.
    FakeHttpServer server;
    PlayerRig rig;
    FakeAppState appState;
    QmlHarness qml;
    // Owns the screen item shown by show. Replacing or resetting it deletes the previous screen.
    std::unique_ptr<QQuickItem> view;
};

} // namespace

// Checks the labels of a playing song, the drag-to-close threshold, and the artwork and shadow
// springs on pause and resume.
TEST_F(ScreensTest, NowPlayingShowsThePlayerAndClosesOnALongEnoughDrag)
{
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    snapshot("nowplaying");

    EXPECT_EQ(find("title")->property("text").toString(), "Harbour Lights");
    EXPECT_EQ(find("elapsed")->property("text").toString(), "1:02");
    // 215 − 62 = 153 s, shown as 2:33 after a true minus sign (U+2212), not a hyphen.
    EXPECT_EQ(find("remaining")->property("text").toString(), QString::fromUtf8("\u22122:33"));
    EXPECT_TRUE(find("bottomRow")->isVisible());
    EXPECT_FALSE(find("failureNotice")->isVisible());

    QSignalSpy closed(screen, SIGNAL(closeRequested()));
    // A point on the artwork, away from the buttons, so presses there drive the screen's drag and
    // not a control.
    const QPoint onArtwork(195, 300);
    // The screen's model exposes dragOffset, the vertical distance the screen is currently moved
    // by a drag.
    QObject *model = screen->property("model").value<QObject *>();

    // Under the minimum distance the screen does not move at all.
    QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, onArtwork);
    // 9 px is below the start distance, so the offset stays 0. At 30 px it is the full 30: once
    // started, the offset follows the finger from the press point, not from the threshold.
    QTest::mouseMove(qml.window.get(), onArtwork + QPoint(0, 9));
    EXPECT_EQ(model->property("dragOffset").toDouble(), 0);
    QTest::mouseMove(qml.window.get(), onArtwork + QPoint(0, 30));
    EXPECT_EQ(model->property("dragOffset").toDouble(), 30);
    QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, onArtwork + QPoint(0, 30));

    // 140 px leaves the screen open and it springs back to 0; 141 px closes it. The close distance
    // is thus more than 140 and at most 141.
    drag(onArtwork, 140);
    settle();
    EXPECT_EQ(closed.size(), 0);
    EXPECT_EQ(model->property("dragOffset").toDouble(), 0);
    drag(onArtwork, 141);
    EXPECT_EQ(closed.size(), 1);

    // The closed screen is replaced by a fresh one, so the pause checks start from a screen at
    // rest.
    ASSERT_TRUE(show("NowPlayingView"));
    // Pausing shows the play glyph and shrinks the artwork frame, the artwork's parent, to 0.86.
    rig.player->togglePlayPause();
    settle();
    snapshot("nowplaying_paused");
    EXPECT_EQ(find("playGlyph")->property("name").toString(), "play.fill");
    QQuickItem *art = find("artwork")->parentItem();
    EXPECT_TRUE(waitUntil([&] { return qAbs(art->scale() - 0.86) < 0.001; })) << art->scale();

    // The shadow rides the artwork's spring: on the way back up it overshoots its resting
    // place, which an eased animation never does, and then settles there.
    QQuickItem *shadow = find("artworkShadow");
    ASSERT_TRUE(shadow);
    // While paused the shadow rests at offset 7.
    EXPECT_TRUE(waitUntil([&] { return qAbs(shadow->property("verticalOffset").toDouble() - 7) < 0.01; }));
    rig.player->togglePlayPause();
    double highest = 0;
    // The lambda never returns true, so the wait runs its whole 900 ms while recording the highest
    // offset seen after resuming.
    waitUntil([&] {
        highest = qMax(highest, shadow->property("verticalOffset").toDouble());
        return false;
    }, 900);
    // Above 16.1 means the offset went past its playing rest of 16 before settling to within 0.05
    // of it, with a radius of 26.
    EXPECT_GT(highest, 16.1);
    EXPECT_NEAR(shadow->property("verticalOffset").toDouble(), 16, 0.05);
    EXPECT_NEAR(shadow->property("radius").toDouble(), 26, 0.1);
}

// With no source found, the notice shows, the bottom controls stay usable, and Play retries. The
// text tells "no source" apart from "service unreachable".
TEST_F(ScreensTest, ASongWithoutASourceShowsTheNoticeAndKeepsItsControls)
{
    rig.player->play(song("9", "Unfindable", "Nobody"));
    // Answering the resolver's last request with an empty result is the "no playable source"
    // outcome.
    rig.resolver.answerLast({});
    ASSERT_TRUE(show("NowPlayingView"));
    snapshot("nowplaying_failed");
    EXPECT_TRUE(find("failureNotice")->isVisible());
    EXPECT_TRUE(find("bottomRow")->isVisible());
    EXPECT_EQ(find("playGlyph")->property("name").toString(), "play.fill");

    // Play tries again: the notice goes and the button spins until the song plays or fails again.
    qml.click(find("playButton"));
    settle();
    snapshot("nowplaying_retrying");
    EXPECT_FALSE(find("failureNotice")->isVisible());
    EXPECT_FALSE(find("playGlyph")->isVisible());
    // A second empty answer brings the notice back with the same words.
    rig.resolver.answerLast({});
    settle();
    EXPECT_TRUE(find("failureNotice")->isVisible());
    EXPECT_EQ(find("playGlyph")->property("name").toString(), "play.fill");
    EXPECT_EQ(find("failureNotice")->property("text").toString(), "Couldn't find a playable source for this song");

    // A video site that could not be reached is not the song's fault; Play asks again.
    qml.click(find("playButton"));
    // An unreachable service is a different failure, shown with its own text.
    rig.resolver.answerLastUnreachable();
    settle();
    EXPECT_TRUE(find("failureNotice")->isVisible());
    EXPECT_EQ(find("failureNotice")->property("text").toString(), "Couldn't reach the video service");
    snapshot("nowplaying_unreachable");
    qml.click(find("playButton"));
    // After the unreachable answer, Play leaves exactly one request waiting at the resolver. An
    // empty answer to it then turns the text back to the no-source message.
    EXPECT_EQ(rig.resolver.requests.size(), 1);
    rig.resolver.answerLast({});
    settle();
    EXPECT_EQ(find("failureNotice")->property("text").toString(), "Couldn't find a playable source for this song");
}

// A page that dies while a song plays and fails every reload: the player pauses, and both the
// now-playing screen and the mini player say why in the words of the other failures, until
// Play brings the song back.
TEST_F(ScreensTest, APlayerPageThatCannotBeBroughtBackSaysSoUntilPlay)
{
    // The MiniPlayer below is given no player property, so the rig's player is installed in
    // AppObjects before it is created.
    playSomething();
    AppObjects::install(nullptr, rig.player.get());
    ASSERT_TRUE(show("NowPlayingView"));
    QQmlComponent component(&qml.engine);
    component.setData("import Sorvane.Shell\nMiniPlayer { x: 16; width: 358 }", QUrl("qrc:/miniplayer_guitest.qml"));
    // Created without initial properties, unlike show; this item is owned here and deleted at the
    // end of the test.
    std::unique_ptr<QQuickItem> mini(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(mini) << component.errorString().toStdString();
    mini->setParentItem(qml.window->contentItem());
    // Near the window's bottom, 140 points up, where a mini player sits over the screen.
    mini->setY(qml.window->height() - 140);
    mini->setVisible(false); // it would cover the screen's bottom row
    // The subtitle is searched under the mini player; value(0) gives null when it is absent, which
    // the ASSERT below catches.
    QQuickItem *subtitle = findAll("miniSubtitle", mini.get()).value(0);
    ASSERT_TRUE(subtitle);
    EXPECT_FALSE(find("failureNotice")->isVisible());
    EXPECT_EQ(subtitle->property("text").toString(), "Night Owls");

    // One failed load and then kMaxReloads more failed reloads, so every reload the bridge allows
    // fails and it gives up.
    emit rig.page->loadFinished(false);
    for (int i = 0; i < YouTubeBridge::kMaxReloads; ++i)
        emit rig.page->loadFinished(false);
    settle();
    // Giving up must pause the player; the checks below need that state, hence ASSERT.
    ASSERT_FALSE(rig.player->isPlaying());
    const QString said = "Couldn't reach the video service";
    EXPECT_TRUE(find("failureNotice")->isVisible());
    EXPECT_EQ(find("failureNotice")->property("text").toString(), said);
    EXPECT_EQ(find("playGlyph")->property("name").toString(), "play.fill");
    snapshot("nowplaying_page_given_up");

    // Only one of the two is visible at a time, so the grab shows the mini player alone.
    view->setVisible(false);
    mini->setVisible(true);
    settle();
    EXPECT_EQ(subtitle->property("text").toString(), said);
    // The mini player's row is a button named by the song title whose description carries the
    // failure text.
    const QList<ReaderNode> heard = readerNodes(qml.window.get(), mini.get());
    const ReaderNode *row = readerNode(heard, QAccessible::Button, "Harbour Lights");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->description, said);
    // The words are drawn in the accent, not the artist's grey, in every theme.
    for (const auto theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        SCOPED_TRACE(SorvaneTheme::rawValue(theme).toStdString());
        ThemeManager::shared().setCurrent(theme);
        settle(100);
        const QImage picture = qml.grab();
        picture.save(QmlHarness::artifactPath(QStringLiteral("miniplayer_page_given_up-%1.png").arg(SorvaneTheme::rawValue(theme))));
        const QRectF area = subtitle->mapRectToScene({0, 0, subtitle->width(), subtitle->height()});
        const qreal dpr = qreal(picture.width()) / qml.window->width();
        const QColor accent = Palette::accent();
        int accented = 0;
        for (int y = int(area.top() * dpr); y < int(area.bottom() * dpr); ++y)
            for (int x = int(area.left() * dpr); x < int(area.right() * dpr); ++x) {
                const QColor c = picture.pixelColor(x, y);
                accented += std::abs(c.red() - accent.red()) < 30 && std::abs(c.green() - accent.green()) < 30
                            && std::abs(c.blue() - accent.blue()) < 30;
            }
        EXPECT_GE(accented, 20);
    }
    // The theme manager is shared for the whole process, so Dark is put back for the tests that
    // follow.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    // Play brings the page back where the song stopped; the message goes at once.
    rig.takeScripts();
    // Play on the mini player must resume at once and clear the message, before any page reload
    // has finished.
    qml.click(mini->property("playButton").value<QQuickItem *>());
    EXPECT_TRUE(rig.player->isPlaying());
    EXPECT_EQ(subtitle->property("text").toString(), "Night Owls");
    mini->setVisible(false);
    view->setVisible(true);
    settle();
    EXPECT_FALSE(find("failureNotice")->isVisible());
    // Once the page is ready again, exactly one load script runs, starting at 62.000 s, the time
    // the song had reached when the page died.
    rig.page->ready();
    EXPECT_EQ(rig.takeScripts().filter("loadVid"), QStringList{R"(loadVid("v-1",62.000))"});
}

// Checks that a scrub seeks only once, on release, and that the volume bar writes on every move
// and clamps at the left end.
TEST_F(ScreensTest, ScrubbingOnTheBarSeeksWhereTheFingerLifts)
{
    playSomething();
    ASSERT_TRUE(show("NowPlayingView"));
    QQuickItem *bar = find("scrubber");
    // Scene point at the bar's left edge, halfway down, from which the press, move and release x
    // offsets are measured.
    const QPointF left = bar->mapToScene(QPointF(0, bar->height() / 2));
    // Drops the scripts from starting playback so the seek can be compared alone.
    rig.takeScripts();

    QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, left.toPoint() + QPoint(int(bar->width() / 4), 0));
    QTest::mouseMove(qml.window.get(), left.toPoint() + QPoint(int(bar->width() / 2), 0));
    EXPECT_TRUE(rig.player->isScrubbing());
    // While the finger is down, elapsed keeps the player's time, 1:02, and no seek is sent.
    EXPECT_EQ(find("elapsed")->property("text").toString(), "1:02");
    // Releasing at the bar's full width maps to 215 s, the song's end, whatever the press and move
    // positions were.
    QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, left.toPoint() + QPoint(int(bar->width()), 0));

    EXPECT_FALSE(rig.player->isScrubbing());
    EXPECT_EQ(rig.player->currentTime(), 215);
    // A single seek script: neither the press nor the move sent one.
    EXPECT_EQ(rig.takeScripts(), QStringList{"seekVid(215.0)"});

    // The volume bar writes the player's volume on every change of its drag.
    QQuickItem *knob = findAll("knob", find("volumeBar")).value(0);
    ASSERT_TRUE(knob);
    QQuickItem *track = knob->parentItem();
    // y 10 inside the track, so the press lands on it and not above or below.
    const QPoint start = track->mapToScene({0, 10}).toPoint();
    QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, start + QPoint(int(track->width() / 2), 0));
    // A press at the middle sets the volume to about 50, within 1, replacing the 70 from
    // playSomething.
    EXPECT_NEAR(rig.player->volume(), 50, 1);
    // 40 points left of the track's start is past its left end, so the volume clamps to 0.
    QTest::mouseMove(qml.window.get(), start + QPoint(-40, 0));
    EXPECT_EQ(rig.player->volume(), 0);
    QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, start + QPoint(-40, 0));
    // The last script written carries the clamped value.
    EXPECT_EQ(rig.takeScripts().last(), "setVol(0)");
}

// With nothing played, the controls are hidden and the More menu opens with no entries.
TEST_F(ScreensTest, WithNoSongOnlyTheHeaderIsShown)
{
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    snapshot("nowplaying_empty");
    EXPECT_FALSE(find("bottomRow")->isVisible());
    EXPECT_FALSE(find("scrubber")->isVisible());
    // openMenu is a QML function of the screen, called directly so no button press is needed.
    QMetaObject::invokeMethod(screen, "openMenu");
    EXPECT_EQ(screen->property("menu").value<QObject *>()->property("count").toInt(), 0);
}

// Checks that the menu's entries read the like state and the sleep timer's label, and that an open
// menu's timer entry keeps up as it counts down.
TEST_F(ScreensTest, MenuEntriesFollowTheLikeAndTheSleepTimer)
{
    playSomething();
    // Song 1 is the one playing, so the like entry reads "Remove from Liked songs".
    appState.liked = {"1"};
    rig.player->startSleepTimer(15);
    // 175 ticks move the timer on so its label is a running countdown when the menu opens.
    for (int i = 0; i < 175; ++i)
        rig.player->sleepTimerTick();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    // The timer keeps running in real time: the entry reads the label of the moment the menu opens.
    QMetaObject::invokeMethod(screen, "openMenu");
    // Read right after opening because the timer also runs in real time, so a later label could
    // differ.
    const QString label = rig.player->sleepTimerLabelText();
    QStringList texts;
    // entries is a list of maps; only their "text" values are compared.
    for (const QVariant &entry : screen->property("menu").value<QObject *>()->property("entries").toList())
        texts.append(entry.toMap().value("text").toString());
    EXPECT_EQ(texts, (QStringList{"Remove from Liked songs", "Sleep timer (" + label + ")", "Share"}));
    settle(300);
    snapshot("nowplaying_menu");

    // While open, the sleep timer's entry follows the timer, to its end.
    QObject *menu = screen->property("menu").value<QObject *>();
    // itemAt is a QML function of the menu, called by name; a missing item gives "<no item>" so
    // the compare fails with a readable value.
    const auto shownText = [&](int index) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item ? item->property("text").toString() : QString("<no item>");
    };
    // One more tick changes the label, and the open menu's second entry must follow it.
    rig.player->sleepTimerTick();
    EXPECT_EQ(shownText(1), "Sleep timer (" + rig.player->sleepTimerLabelText() + ")");
    // Ticks until the timer stops; the entry then reads "Sleep timer" with no countdown.
    while (rig.player->sleepTimerRunning())
        rig.player->sleepTimerTick();
    EXPECT_EQ(shownText(1), "Sleep timer");

    // The "like" action toggles the like: song 1 was liked, so the list becomes empty.
    QMetaObject::invokeMethod(screen, "runMenuAction", Q_ARG(QVariant, "like"));
    EXPECT_TRUE(appState.liked.isEmpty());
}

// Walks the queue sheet through delete by its buttons, reordering by its handle, swipes in both
// directions, and emptying.
TEST_F(ScreensTest, QueueSheet)
{
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    screen->setProperty("showQueue", true);
    ASSERT_TRUE(sheetAtRest(find("queueSheet")));
    snapshot("queue");

    // Four songs follow the playing one; the equalizer animates because the song is playing.
    EXPECT_EQ(find("songCount")->property("text").toString(), "4 songs");
    EXPECT_TRUE(find("nowPlayingSection")->isVisible());
    EXPECT_TRUE(find("equalizer")->property("isAnimating").toBool());
    EXPECT_FALSE(find("emptyNote")->isVisible());

    // Delete the second row through its controls.
    QQuickItem *list = find("queueList");
    ASSERT_TRUE(list);
    // Four rows, each with a remove control; (11, 11) is inside the second row's control, song 3.
    const QList<QQuickItem *> removes = findAll("removeControl", list);
    ASSERT_EQ(removes.size(), 4);
    QTest::mouseClick(qml.window.get(), Qt::LeftButton, {}, removes[1]->mapToScene({11, 11}).toPoint());
    settle(300);
    snapshot("queue_delete");
    QQuickItem *confirm = nullptr;
    // The last visible delete button, lowest on screen, is the one uncovered by the click above.
    for (QQuickItem *item : findAll("deleteButton", list))
        if (item->isVisible())
            confirm = item;
    ASSERT_TRUE(confirm);
    // x 40 and half the height fall inside the button; removing song 3 leaves 2, 4, 5.
    QTest::mouseClick(qml.window.get(), Qt::LeftButton, {}, confirm->mapToScene({40, confirm->height() / 2}).toPoint());
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"2", "4", "5"}));

    // Drag the first row's handle down past the other two.
    settle(300);
    // Three rows remain. Dragging the first handle down 2 × 64 points, two rows of 64, moves song
    // 2 below 4 and 5.
    const QList<QQuickItem *> handles = findAll("dragHandle", list);
    ASSERT_EQ(handles.size(), 3);
    drag(handles[0]->mapToScene({11, 22}).toPoint(), 2 * 64);
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"4", "5", "2"}));

    // Swiping a row left: short of the threshold it slides back, past it the row goes; the
    // row beside keeps its place.
    settle(300);
    // Swipes the row at the given index from 60% of its width and y 32, its middle, in ten steps.
    // The ASSERT inside this void lambda only leaves the lambda; the test goes on.
    const auto swipe = [&](int row, int dx) {
        const QList<QQuickItem *> areas = findAll("swipeArea", list);
        ASSERT_GT(areas.size(), row);
        const QPoint from = areas[row]->mapToScene({areas[row]->width() * 0.6, 32}).toPoint();
        QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(qml.window.get(), from + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        settle(300);
    };
    // An 80-point swipe left is short of the threshold, so the row slides back; 150 points right
    // deletes nothing either.
    swipe(1, -80);
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"4", "5", "2"}));
    swipe(1, 150);
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"4", "5", "2"}));
    // 150 points left passes the threshold and deletes row 1, song 5, leaving 4 and 2.
    swipe(1, -150);
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"4", "2"}));
    EXPECT_EQ(find("songCount")->property("text").toString(), "2 songs");
    // Adds song 5 back, giving three entries, so the removal of rows 0, 1 and 2 below empties the
    // queue.
    rig.player->addToQueue(song("5", "Five", "Artist"));

    // Emptied: the note, and "Browse music" only closes the sheet.
    rig.player->removeFromQueue({0, 1, 2});
    settle(300);
    snapshot("queue_empty");
    EXPECT_EQ(find("songCount")->property("text").toString(), "0 songs");
    EXPECT_TRUE(find("emptyNote")->isVisible());
    // y 16 and half the width lie inside the button. Browse music closes the sheet and leaves song
    // 1 playing.
    QQuickItem *browse = find("browseMusic");
    ASSERT_TRUE(browse);
    QTest::mouseClick(qml.window.get(), Qt::LeftButton, {}, browse->mapToScene({browse->width() / 2, 16}).toPoint());
    EXPECT_FALSE(screen->property("showQueue").toBool());
    EXPECT_EQ(rig.player->current().id, "1");
}

// Searches in the add-songs sheet and picks a result; picking the same result twice adds it once.
TEST_F(ScreensTest, AddSongsFromTheQueue)
{
    playSomething();
    QQuickItem *queue = show("QueueView");
    ASSERT_TRUE(queue);
    // QueueView is shown alone, without the now-playing screen, and opens its add-songs sheet
    // itself.
    queue->setProperty("showAddSongs", true);
    ASSERT_TRUE(sheetAtRest(queue->property("addSongsSheet").value<QQuickItem *>()));
    QObject *sheet = queue->property("addSongsSheet").value<QObject *>()->property("contentItem").value<QObject *>();
    ASSERT_TRUE(sheet);
    // Any text gives the four fixed results from the search route; "night" only starts the search.
    sheet->property("searchField").value<QObject *>()->setProperty("text", "night");
    // The rows are laid out a frame after the answer fills the model.
    QList<QQuickItem *> picks;
    ASSERT_TRUE(waitUntil([&] {
        picks = findAll("pickButton", qobject_cast<QQuickItem *>(sheet));
        return picks.size() == 4;
    })) << picks.size();
    // (15, 22) lies inside the second pick button, result id 501. The second click on it must not
    // add it again.
    QTest::mouseClick(qml.window.get(), Qt::LeftButton, {}, picks[1]->mapToScene({15, 22}).toPoint());
    QTest::mouseClick(qml.window.get(), Qt::LeftButton, {}, picks[1]->mapToScene({15, 22}).toPoint());
    settle(300);
    snapshot("addsongs");
    // The queue keeps 2 to 5 and gains 501 once at its end.
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"2", "3", "4", "5", "501"}));
}

// Opens the synced lyrics at 62 s and moves time on, writing pictures of the list before and after
// it scrolls.
TEST_F(ScreensTest, LyricsSheet)
{
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    screen->setProperty("showLyrics", true);
    ASSERT_TRUE(waitUntil([&] {
        const QList<QQuickItem *> lists = findAll("syncedList");
        return !lists.isEmpty() && lists.first()->isVisible();
    }));
    settle();
    snapshot("lyrics");
    // 67.8 s is 0.2 s before the empty 01:08 line; the 1200 ms wait lets the list finish scrolling
    // before the picture.
    rig.page->time(67.8, 215);
    settle(1200);
    snapshot("lyrics_scrolled");
}

// Both lyrics paths answer 503 until serviceUp is set, and the sheet must show the failure text
// and a retry that works once the service is back.
TEST_F(ScreensTest, LyricsThatCouldNotBeLoadedSaySoAndTryAgain)
{
    const FakeResponse down = FakeHttpServer::text("Service Unavailable", "text/plain", 503);
    server.route("GET", "/api/search", down);
    const FakeResponse good = FakeHttpServer::json(R"({"plainLyrics":"back again"})");
    bool serviceUp = false;
    // serviceUp is captured by reference, so setting it later changes the answer to the next
    // request.
    server.route("GET", "/api/get", [&](const RecordedRequest &) { return serviceUp ? good : down; });
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    screen->setProperty("showLyrics", true);
    ASSERT_TRUE(waitUntil([&] {
        const QList<QQuickItem *> failed = findAll("lyricsFailed");
        return !failed.isEmpty() && failed.first()->isVisible();
    }));
    EXPECT_EQ(find("lyricsFailed")->property("text").toString(), "Couldn't load the lyrics");
    // The failure is told apart from "no lyrics": the unavailable text stays hidden.
    EXPECT_FALSE(find("unavailable")->isVisible());
    settle();
    snapshot("lyrics_failed");

    serviceUp = true;
    // Retry asks again; the service now answers plain lyrics, shown as plain text in place of the
    // failure.
    qml.click(find("lyricsRetry"));
    ASSERT_TRUE(waitUntil([&] { return find("plainText")->isVisible(); }));
    EXPECT_EQ(find("plainText")->property("text").toString(), "back again");
    EXPECT_FALSE(find("lyricsFailed")->isVisible());
}

// Starts a 60-minute timer from the sheet, checks that the sheet closes and drops its content,
// then reopens it on the running timer.
TEST_F(ScreensTest, SleepTimerSheet)
{
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    screen->setProperty("showSleepTimer", true);
    ASSERT_TRUE(sheetAtRest(find("sleepTimerSheet")));
    snapshot("sleeptimer");
    EXPECT_FALSE(find("cancelTimer")->isVisible());

    QQuickItem *hour = find("option60");
    ASSERT_TRUE(hour);
    // (100, 26) lies inside the 60-minute option; it sets 3600 s and closes the sheet.
    QTest::mouseClick(qml.window.get(), Qt::LeftButton, {}, hour->mapToScene({100, 26}).toPoint());
    EXPECT_EQ(rig.player->sleepTimerRemaining(), 3600.0);
    EXPECT_FALSE(screen->property("showSleepTimer").toBool());
    QQuickItem *sheet = find("sleepTimerSheet");
    // The content is destroyed once the sheet has slid away, so its property turns null.
    EXPECT_TRUE(waitUntil([&] { return !sheet->property("contentItem").value<QObject *>(); }))
        << "a closed sheet keeps nothing";

    screen->setProperty("showSleepTimer", true);
    ASSERT_TRUE(sheetAtRest(find("sleepTimerSheet")));
    snapshot("sleeptimer_running");
    EXPECT_TRUE(find("cancelTimer")->isVisible());
    // The timer runs in real time meanwhile: the header shows whatever the player says now.
    EXPECT_EQ(find("timerRemaining")->property("text").toString(), rig.player->sleepTimerLabelText());
    // Non-empty so the equality check above is not met by two empty strings.
    EXPECT_FALSE(rig.player->sleepTimerLabelText().isEmpty());
}

// A sheet's content is made when it opens and dropped once it has slid away; a closed sheet
// whose screen changes height (as every screen does when first laid out) makes none.
TEST_F(ScreensTest, AClosedSheetMakesNoContentWhenItsScreenChangesHeight)
{
    // A host 0 high with one Sheet whose content counts how often it is created. onClosed clears
    // open, so close() leaves the sheet closed.
    QQuickItem *host = qml.load(R"(
import QtQuick
import Sorvane.Player
Item {
    id: host
    width: 390; height: 0
    property int made: 0
    Sheet {
        objectName: "sheet"
        onClosed: open = false
        content: Component { Item { Component.onCompleted: host.made++ } }
    }
})", false);
    ASSERT_TRUE(host);
    const QList<QQuickItem *> sheets = findAll("sheet", host);
    ASSERT_EQ(sheets.size(), 1);
    QQuickItem *sheet = sheets.first();
    // Two height changes on a closed sheet, each given time to animate, must create no content.
    host->setHeight(844);
    QTest::qWait(500);
    host->setHeight(600);
    QTest::qWait(500);
    EXPECT_EQ(host->property("made").toInt(), 0);
    EXPECT_FALSE(sheet->isVisible());

    // Opening creates the content once and shows the sheet; closing drops it and hides the sheet
    // without creating more.
    sheet->setProperty("open", true);
    EXPECT_TRUE(waitUntil([&] { return sheet->property("contentItem").value<QObject *>() && sheet->isVisible(); }));
    EXPECT_EQ(host->property("made").toInt(), 1);
    QMetaObject::invokeMethod(sheet, "close");
    EXPECT_TRUE(waitUntil([&] { return !sheet->property("contentItem").value<QObject *>() && !sheet->isVisible(); }));
    EXPECT_EQ(host->property("made").toInt(), 1);

    // Opened and closed again before it could move, it leaves nothing behind.
    sheet->setProperty("open", true);
    sheet->setProperty("open", false);
    QTest::qWait(400);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->property("contentItem").value<QObject *>());
}

// From the keyboard, a row's "Delete" shows a ring drawn whole inside it (the button fills its
// row), standing out from its accent, and once it has deleted its row the keyboard goes on to
// the row that took its place, or past the emptied list.
TEST_F(ScreensTest, QueueDeleteFromTheKeyboardShowsItsRingAndHandsTheFocusOn)
{
    // Reaches Delete from the keyboard, checks its focus ring, deletes, and follows where focus
    // goes for a middle row and for the last row.
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    screen->setProperty("showQueue", true);
    ASSERT_TRUE(sheetAtRest(find("queueSheet")));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *list = find("queueList");
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    // The row's remove control, then Tab on to its "Delete".
    const auto reachDelete = [&](QQuickItem *remove) -> QQuickItem * {
        remove->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        for (int i = 0; i < 12 && focused() && focused()->objectName() != "deleteButton"; ++i)
            QTest::keyClick(qml.window.get(), Qt::Key_Tab);
        return focused() && focused()->objectName() == "deleteButton" ? focused() : nullptr;
    };

    // Row 1 is song 3; its Delete becomes the one shown and focused.
    QQuickItem *del = reachDelete(findAll("removeControl", list)[1]);
    ASSERT_TRUE(del);
    QQuickItem *ring = focusRingOf(del);
    expectRingShowsInEveryTheme(ring, "queue-delete-focus");

    // Return on Delete removes song 3, leaving 2, 4, 5; focus moves to the remove control of the
    // row now at index 1, song 4.
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"2", "4", "5"}));
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "removeControl");
    // Three parents up from the remove control is the delegate that carries the index.
    EXPECT_EQ(focused()->parentItem()->parentItem()->parentItem()->property("index").toInt(), 1) << "the row in its place";

    // The last row left: the keyboard goes past the emptied list.
    rig.player->removeFromQueue({0, 1});
    ASSERT_TRUE(waitUntil([&] { return findAll("removeControl", list).size() == 1; }));
    del = reachDelete(findAll("removeControl", list).value(0));
    ASSERT_TRUE(del);
    // Deleting the last row hands focus past the list, to the Add to queue button.
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    EXPECT_TRUE(rig.player->queue()->songs().isEmpty());
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "addToQueue");
}

// Each theme and each of the two sheets must draw at least three visible separators in the theme's
// border colour, each at least one device pixel high.
TEST_F(ScreensTest, SeparatorRowsHoldTheBorderColourInEachTheme)
{
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    for (const auto theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        ThemeManager::shared().setCurrent(theme);
        const QColor border = Palette::colorsFor(theme).border;
        const struct {
            const char *flag;
            const char *name;
            const char *separator;
        } sheets[] = {{"showQueue", "queueSheet", "queueSeparator"}, {"showSleepTimer", "sleepTimerSheet", "sleepSeparator"}};
        for (const auto &sheet : sheets) {
            SCOPED_TRACE(std::string(sheet.separator) + " " + SorvaneTheme::rawValue(theme).toStdString());
            screen->setProperty(sheet.flag, true);
            ASSERT_TRUE(sheetAtRest(find(sheet.name)));
            const QImage picture = qml.grab();
            picture.save(QmlHarness::artifactPath(QStringLiteral("player-%1-%2.png").arg(sheet.separator, SorvaneTheme::rawValue(theme))));
            QList<QQuickItem *> lines;
            for (QQuickItem *line : findAll(sheet.separator))
                if (line->isVisible())
                    lines.append(line);
            ASSERT_GE(lines.size(), 3);
            for (QQuickItem *line : lines) {
                // A line's height in device pixels: for example 0.5 points at a ratio of 2 gives 1
                // and passes; at a ratio of 1 it would not.
                EXPECT_GE(line->height() * picture.devicePixelRatio(), 1.0);
                EXPECT_TRUE(QmlHarness::lineHolds(picture, line->mapRectToScene({0, 0, line->width(), line->height()}), border))
                    << "no separator drawn at y " << line->mapToScene({0, 0}).y();
            }
            // The sheet is closed and waited on before the next one opens, so only one sheet is on
            // screen per picture.
            screen->setProperty(sheet.flag, false);
            ASSERT_TRUE(sheetAtRest(find(sheet.name)));
        }
    }
    // Put back for the tests that follow, since the theme is process-wide.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// From the keyboard, a row's remove control uncovers "Delete" next in Tab order, named with its
// song; Shift+Tab goes back to the remove control, Tab on to the next row.
TEST_F(ScreensTest, QueueDeleteComesRightAfterItsRemoveAndNamesItsSong)
{
    // For the first row and the last, Tab goes from Remove to its Delete, which is named with its
    // song; Shift+Tab goes back and Tab then leaves the row.
    playSomething();
    ASSERT_TRUE(showSheet("showQueue", "queueSheet"));
    QQuickItem *list = find("queueList");
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    // Same walk as the fixture's rowOf: up to the delegate that has songId.
    const auto rowOf = [](QQuickItem *item) {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (up->property("songId").isValid())
                return up;
        return static_cast<QQuickItem *>(nullptr);
    };

    const struct {
        int row;
        const char *deleteName;
        const char *afterDelete;   // where Tab goes from Delete
    } cases[] = {{0, "Delete Paper Moons, The Lanterns", "removeControl"},
                 {3, "Delete A Long Way Home to the Sea, Acoustic Version, Ferris & Vale", "addToQueue"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deleteName);
        QQuickItem *remove = findAll("removeControl", list).value(c.row);
        ASSERT_TRUE(remove);
        remove->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
        ASSERT_TRUE(focused());
        EXPECT_EQ(focused()->objectName(), "deleteButton");
        EXPECT_TRUE(focused()->isVisible());
        // The Delete that is focused must be the one in the same row as the remove control
        // pressed.
        EXPECT_EQ(rowOf(focused()), rowOf(remove)) << "the Delete of another row";

        // The accessible node named "Delete <title>, <artist>" must be the focused item and report
        // focus.
        const QList<ReaderNode> nodes = readerNodes(qml.window.get());
        const ReaderNode *node = readerNode(nodes, QAccessible::Button, c.deleteName);
        ASSERT_TRUE(node) << readerDump(nodes).toStdString();
        EXPECT_EQ(node->item, focused());
        EXPECT_TRUE(node->state.focused);

        QTest::keyClick(qml.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), remove);
        // Two Tabs from Remove: the first to Delete, the second out of the row.
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
        ASSERT_TRUE(focused());
        EXPECT_EQ(focused()->objectName(), c.afterDelete);
        EXPECT_NE(rowOf(focused()), rowOf(remove));
        // Put the row back as it was.
        remove->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
    }
    // Each case presses Return on Remove a second time, hiding Delete, so no song is removed.
    EXPECT_EQ(rig.player->queue()->songs().size(), 4) << "nothing deleted";
}

// Every text shown on the player and its sheets is a node of the reader's tree with its role:
// each sheet a dialog named by its title, and no word on screen left unsaid.
TEST_F(ScreensTest, TheReaderSaysEveryTextOfThePlayerAndItsSheets)
{
    // A marker compared with the player's current label at each check, as the countdown changes
    // while waiting.
    const QString countdown = QStringLiteral("<the timer's countdown>");
    const FakeResponse noLyrics = FakeHttpServer::json("{}", 404);
    // Each case runs arrange, shows a fresh screen, opens the named sheet if any, and waits for
    // each role and name to appear. Routes set in arrange stay for the cases after it, so "no
    // lyrics" follows "plain lyrics" and replaces its route.
    const struct Case {
        const char *what;
        std::function<void()> arrange;   // before the screen is shown
        const char *flag;                // the sheet opened on it, if any
        const char *sheet;
        QList<std::pair<QAccessible::Role, QString>> nodes;
    } cases[] = {
        {"now playing", [] {}, nullptr, nullptr,
         {{QAccessible::Heading, "Now playing"},
          {QAccessible::StaticText, "Harbour Lights"},
          {QAccessible::StaticText, "Night Owls"},
          {QAccessible::StaticText, "1:02"},
          {QAccessible::StaticText, QString::fromUtf8("\u22122:33")},
          {QAccessible::Button, "Lyrics"},
          {QAccessible::Button, "Queue"}}},
        {"queue", [] {}, "showQueue", "queueSheet",
         {{QAccessible::Dialog, "Queue"},
          {QAccessible::Heading, "Queue"},
          {QAccessible::Heading, "Now playing"},
          {QAccessible::StaticText, "Harbour Lights, Night Owls"},
          {QAccessible::Heading, "Next up"},
          {QAccessible::StaticText, "4 songs"},
          {QAccessible::StaticText, "Paper Moons, The Lanterns"},
          {QAccessible::Button, "Remove Paper Moons, The Lanterns"},
          {QAccessible::Button, "Add to queue"}}},
        {"synced lyrics", [] {}, "showLyrics", "lyricsSheet",
         {{QAccessible::Dialog, "Lyrics"},
          {QAccessible::StaticText, "Harbour Lights"},
          {QAccessible::StaticText, "Night Owls"},
          {QAccessible::Button, "Lanterns on the water"}}},
        {"plain lyrics",
         [&] { server.route("GET", "/api/get", FakeHttpServer::json(R"({"plainLyrics":"back again"})")); },
         "showLyrics", "lyricsSheet",
         {{QAccessible::Dialog, "Lyrics"}, {QAccessible::StaticText, "back again"}}},
        {"no lyrics",
         [&] {
             server.route("GET", "/api/get", noLyrics);
             server.route("GET", "/api/search", FakeHttpServer::json("[]"));
         },
         "showLyrics", "lyricsSheet",
         {{QAccessible::Dialog, "Lyrics"},
          {QAccessible::StaticText, "Harbour Lights"},
          {QAccessible::StaticText, "Night Owls"},
          {QAccessible::StaticText, "Lyrics aren't available for this song"}}},
        {"sleep timer", [] {}, "showSleepTimer", "sleepTimerSheet",
         {{QAccessible::Dialog, "Sleep timer"},
          {QAccessible::Heading, "Sleep timer"},
          {QAccessible::Button, "15 minutes"},
          {QAccessible::Button, "90 minutes"}}},
        {"sleep timer running", [&] { rig.player->startSleepTimer(45); }, "showSleepTimer", "sleepTimerSheet",
         {{QAccessible::Dialog, "Sleep timer"},
          {QAccessible::StaticText, countdown},
          {QAccessible::Button, "Cancel timer"}}},
    };
    // Played once for all cases; each show replaces the screen but keeps the player, its queue and
    // any running timer.
    playSomething();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        QQuickItem *screen = show("NowPlayingView");
        ASSERT_TRUE(screen);
        if (c.flag) {
            screen->setProperty(c.flag, true);
            ASSERT_TRUE(sheetAtRest(find(c.sheet)));
        }
        QList<ReaderNode> nodes;
        for (const auto &[role, name] : c.nodes) {
            // The lyrics arrive, and the countdown moves on, in their own time.
            const bool heard = waitUntil([&] {
                nodes = readerNodes(qml.window.get());
                return readerNode(nodes, role, name == countdown ? rig.player->sleepTimerLabelText() : name);
            });
            EXPECT_TRUE(heard) << int(role) << " '" << name.toStdString() << "' not in\n" << readerDump(nodes).toStdString();
        }
        // No text on the screen or its open sheet may be left out of the accessible tree; the list
        // prints as "[]" when empty.
        EXPECT_EQ(readerList(unheardTexts(screen)), "[]");
        // With a sheet open, exactly one dialog node: a closed sheet must not linger as a second.
        if (c.flag)
            EXPECT_EQ(readerNames(nodes, QAccessible::Dialog).size(), 1) << readerDump(nodes).toStdString();
    }
}

// The keyboard on a lyric line when another song starts: the line goes, and the keyboard waits
// on the sheet's Close while the new lyrics load; then it goes to the new line being sung (the
// first when none is due yet), or stays on Close when the song has no lyrics. It never drops
// out of the sheet, and Tab goes on from where it landed.
TEST_F(ScreensTest, AFocusedLyricLineHandsTheKeyboardOnWhenTheSongChanges)
{
    // Three lines, so at 62 s the third line is the one sung when the sheet opens.
    const QByteArray firstLyrics = QJsonDocument(QJsonObject{
        {"syncedLyrics", "[00:50.00]Lanterns on the water\n[00:56.00]the tide keeps every name\n"
                         "[01:02.00]we counted all the harbour lights"}}).toJson();
    // Lines at 10, 20 and 30 s. At 2 s none is due, so focus goes to the first; at 21 s the second
    // is sung.
    const QByteArray nextLyrics = QJsonDocument(QJsonObject{
        {"syncedLyrics", "[00:10.00]Paper moons above the bay\n[00:20.00]folded out of yesterday\n[00:30.00]one more"}}).toJson();
    // at is the new song's time when its lyrics arrive; landsOn and tabGoesTo are as focusedHeard
    // reports them; an empty tabGoesTo skips the Tab check.
    const struct Case {
        const char *what;
        double at;            // where the new song is when its lyrics come
        bool hasLyrics;
        QString landsOn;      // what the keyboard is on then, as heard
        QString tabGoesTo;
    } cases[] = {
        {"before its first line", 2, true, "lyricLine Paper moons above the bay", "lyricLine folded out of yesterday"},
        {"in its second line", 21, true, "lyricLine folded out of yesterday", "lyricLine one more"},
        {"without lyrics", 21, false, "closeButton Close", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The search path finds nothing, so only the /api/get route decides whether lyrics come.
        server.route("GET", "/api/search", FakeHttpServer::json("[]"));
        playSomething();
        ASSERT_TRUE(showSheet("showLyrics", "lyricsSheet"));
        QQuickItem *sheet = find("lyricsSheet")->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(sheet);
        QList<QQuickItem *> lines;
        ASSERT_TRUE(waitUntil([&] {
            lines = findAll("lyricLine", sheet);
            return lines.size() >= 3 && lines.first()->isVisible();
        }));
        // Focus on the third line, the one being sung.
        lines[2]->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_EQ(focusedHeard().toStdString(), "lyricLine we counted all the harbour lights");

        // Held responses wait until releaseHeld, so the loading phase can be checked first.
        FakeResponse answer = c.hasLyrics ? FakeHttpServer::json(nextLyrics) : FakeHttpServer::json("{}", 404);
        answer.held = true;
        const FakeResponse first = FakeHttpServer::json(firstLyrics);
        // The responses are captured by value so the route keeps its own copies after this
        // iteration ends. Only requests for "Paper Moons" get the held answer.
        server.route("GET", "/api/get", [answer, first](const RecordedRequest &request) {
            return request.query("track_name") == "Paper Moons" ? answer : first;
        });
        rig.playLoaded(song("2", "Paper Moons", "The Lanterns"));
        // Time is set before the lyrics arrive, so the landing line is chosen by this time.
        rig.page->time(c.at, 215);
        // Loading: on Close, which the reader hears as focused.
        EXPECT_EQ(sheet->property("model").value<QObject *>()->property("phase").toInt(), 0);
        EXPECT_EQ(focusedHeard().toStdString(), "closeButton Close");
        ASSERT_TRUE(focused());
        EXPECT_TRUE(sheet->isAncestorOf(focused()));
        EXPECT_TRUE(showsInWindow(focused()));
        EXPECT_TRUE(readerHearsFocused());

        // Releasing before the request arrives would free nothing, so the wait checks that the
        // last /api/get asked for Paper Moons.
        ASSERT_TRUE(waitUntil([&] {
            const QList<RecordedRequest> asked = server.requestsTo("/api/get");
            return !asked.isEmpty() && asked.last().query("track_name") == "Paper Moons";
        }));
        server.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return sheet->property("model").value<QObject *>()->property("phase").toInt() != 0; }));
        EXPECT_TRUE(waitUntil([&] { return focusedHeard() == c.landsOn; })) << focusedHeard().toStdString();
        EXPECT_TRUE(showsInWindow(focused()));
        if (!c.tabGoesTo.isEmpty()) {
            // Only the case at 21 s checks the ring.
            if (c.at > 5)
                expectRingShowsInEveryTheme(focusRingOf(focused()), "lyrics-song-change-focus");
            QTest::keyClick(qml.window.get(), Qt::Key_Tab);
            EXPECT_EQ(focusedHeard().toStdString(), c.tabGoesTo.toStdString());
        }
    }
}

// Up and Down on a row's Move control move its song a place, and the keyboard goes with it: on
// the same song's Move at its new place, so the arrows go on moving it; at the ends nothing
// moves. Tab and Shift+Tab then walk the rows as they are shown.
TEST_F(ScreensTest, MovingAQueueRowFromTheKeyboardKeepsTheKeyboardOnIt)
{
    // row is the starting position, keys are pressed on its handle, order is the expected queue,
    // and moved is the song id that focus must stay on. At the ends a key changes nothing.
    const struct Case {
        int row;
        QList<Qt::Key> keys;
        QStringList order;
        QString moved;
    } cases[] = {
        {0, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, {"3", "4", "5", "2"}, "2"},
        {1, {Qt::Key_Up}, {"3", "2", "4", "5"}, "3"},
        {3, {Qt::Key_Up, Qt::Key_Up}, {"2", "5", "3", "4"}, "5"},
        {0, {Qt::Key_Up}, {"2", "3", "4", "5"}, "2"},
        {3, {Qt::Key_Down}, {"2", "3", "4", "5"}, "5"},
    };
    // Tab (or Shift+Tab) from the focused control until the keyboard leaves the list: each
    // stop as "<song> <control>".
    const auto walk = [&](QQuickItem *list, bool forward) {
        QStringList stops;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(qml.window.get(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            if (!focused() || !list->isAncestorOf(focused()))
                break;
            stops << rowOf(focused())->property("songId").toString() + ' ' + focused()->objectName();
        }
        return stops;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1, %2 keys").arg(c.row).arg(c.keys.size()).toStdString());
        playSomething();
        ASSERT_TRUE(showSheet("showQueue", "queueSheet"));
        QQuickItem *list = find("queueList");
        QQuickItem *handle = findAll("dragHandle", list).value(c.row);
        ASSERT_TRUE(handle);
        handle->forceActiveFocus(Qt::TabFocusReason);
        for (const Qt::Key key : c.keys) {
            // Each key after the list has laid out and drawn the last move, as a listener's do.
            QSignalSpy drawn(qml.window.get(), &QQuickWindow::frameSwapped);
            QTest::keyClick(qml.window.get(), key);
            qml.window->update();
            ASSERT_TRUE(drawn.wait(3000));
            ASSERT_TRUE(focused()) << "nothing focused";
            EXPECT_EQ(focused()->objectName(), "dragHandle") << focusedHeard().toStdString();
            EXPECT_TRUE(readerHearsFocused());
            // After every key, focus is on the moved song's handle, wherever that song now is.
            EXPECT_EQ(rowOf(focused())->property("songId").toString().toStdString(), c.moved.toStdString());
        }
        EXPECT_EQ(ids(rig.player->queue()->songs()), c.order);
        const int at = int(c.order.indexOf(c.moved));
        // The delegate's index matches the song's place in the expected order.
        EXPECT_EQ(rowOf(focused())->property("index").toInt(), at);
        EXPECT_TRUE(showsInWindow(focused()));
        // Only the first case, moved from top to bottom, checks the ring.
        if (c.row == 0 && at == 3)
            expectRingShowsInEveryTheme(focusRingOf(focused()), "queue-moved-row-focus");

        // Expected walks: forward, each later row's Remove then handle; backward, the moved row's
        // Remove then each earlier row's handle then Remove. Example: order 3, 2, 4, 5 with 3
        // moved to 0 gives "3 removeControl" backward and three row pairs forward.
        QStringList after, before;
        for (qsizetype i = at + 1; i < c.order.size(); ++i)
            after << c.order[i] + " removeControl" << c.order[i] + " dragHandle";
        before << c.moved + " removeControl";
        for (qsizetype i = at - 1; i >= 0; --i)
            before << c.order[i] + " dragHandle" << c.order[i] + " removeControl";
        // Kept so the backward walk starts from the moved handle, not from where the forward walk
        // left off.
        QQuickItem *moved = focused();
        EXPECT_EQ(walk(list, true).join(", ").toStdString(), after.join(", ").toStdString());
        moved->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_EQ(walk(list, false).join(", ").toStdString(), before.join(", ").toStdString());
    }
}

// The line being sung is the one selected for a reader as for the eye, and only that one; a gap
// (shown as dots) or a line of music symbols is read as "Instrumental".
TEST_F(ScreensTest, TheSungLyricLineIsSelectedAndGapsAreInstrumental)
{
    // Five lines: words, two music-symbol lines, an empty gap at 30 s, and words followed by a
    // symbol.
    server.route("GET", "/api/get", FakeHttpServer::json(QJsonDocument(QJsonObject{
        {"syncedLyrics", QString::fromUtf8("[00:10.00]First light\n[00:20.00]\u266A \u266B\n[00:30.00]\n"
                                           "[00:40.00]\u266C\u2669\n[00:50.00]Last light \u266A")}}).toJson()));
    playSomething();
    ASSERT_TRUE(showSheet("showLyrics", "lyricsSheet"));
    QQuickItem *sheet = find("lyricsSheet")->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(waitUntil([&] { return findAll("lyricLine", sheet).size() == 5; }));
    const QList<QQuickItem *> lines = findAll("lyricLine", sheet);
    // Only symbols or nothing read as "Instrumental"; a line with words keeps its symbol.
    const QStringList spoken = {"First light", "Instrumental", "Instrumental", "Instrumental",
                                QString::fromUtf8("Last light \u266A")};
    const struct {
        double at;
        int sung;   // -1: none
    } cases[] = {{5, -1}, {12, 0}, {21, 1}, {29.8, 2}, {45, 3}, {70, 4}, {9.6, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        rig.page->time(c.at, 215);
        QList<ReaderNode> nodes;
        QList<QQuickItem *> selected;
        const bool heard = waitUntil([&] {
            nodes = readerNodes(qml.window.get(), sheet);
            selected.clear();
            for (const ReaderNode &n : nodes)
                if (n.role == QAccessible::Button && n.state.selected)
                    selected << n.item;
            // Exactly the expected line is selected and no other; none at all when sung is −1.
            return selected == (c.sung < 0 ? QList<QQuickItem *>{} : QList<QQuickItem *>{lines[c.sung]});
        }, 3000);
        EXPECT_TRUE(heard) << selected.size() << " selected\n" << readerDump(nodes).toStdString();
        QStringList names;
        for (QQuickItem *line : lines) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(line);
            names << node->text(QAccessible::Name);
            // Every line can be selected, not only the one sung now.
            EXPECT_TRUE(node->state().selectable);
        }
        EXPECT_EQ(names.join(" | ").toStdString(), spoken.join(" | ").toStdString());
    }
    // Every text in the lyrics sheet has an accessible node.
    EXPECT_EQ(readerList(unheardTexts(sheet)), "[]");
}

// Return or Space on a row's Remove (or the reader's press) uncovers Delete and keeps the
// keyboard on Remove: the reader hears it change, checked with a description naming Delete,
// and back as it was once Delete is hidden again.
TEST_F(ScreensTest, RemoveTellsTheReaderThatDeleteIsShown)
{
    // The remove control of row 1, song 3, toggles Delete on Return, Space or an accessible press,
    // and reports the change as checked state and description.
    playSomething();
    ASSERT_TRUE(showSheet("showQueue", "queueSheet"));
    QQuickItem *list = find("queueList");
    QQuickItem *remove = findAll("removeControl", list).value(1);
    ASSERT_TRUE(remove);
    // Name, description, checkable, checked and focused of the Remove node, in one string for
    // comparison.
    const auto heard = [&] {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(remove);
        return QStringLiteral("%1 | %2 | checkable %3 checked %4 focused %5")
            .arg(node->text(QAccessible::Name), node->text(QAccessible::Description))
            .arg(node->state().checkable).arg(node->state().checked).arg(node->state().focused);
    };
    // The empty description shows as two spaces between the bars.
    const QString hidden = "Remove Slow Tide, Mara Quinn |  | checkable 1 checked 0 focused 1";
    const QString shown = "Remove Slow Tide, Mara Quinn | Delete button shown | checkable 1 checked 1 focused 1";
    const std::function<void()> presses[] = {
        [&] { QTest::keyClick(qml.window.get(), Qt::Key_Return); },
        [&] { QTest::keyClick(qml.window.get(), Qt::Key_Space); },
        [&] { QAccessible::queryAccessibleInterface(remove)->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); },
    };
    // Each press shows Delete and a second press hides it, so the row starts hidden for the next
    // way of pressing.
    for (const auto &press : presses) {
        remove->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_EQ(heard().toStdString(), hidden.toStdString());
        press();
        EXPECT_EQ(heard().toStdString(), shown.toStdString());
        EXPECT_EQ(focused(), remove);
        QQuickItem *del = nullptr;
        // Keeps the last of the row's Delete buttons by screen order.
        for (QQuickItem *item : findAll("deleteButton", rowOf(remove)))
            del = item;
        ASSERT_TRUE(del);
        EXPECT_TRUE(del->isVisible());
        press();
        EXPECT_EQ(heard().toStdString(), hidden.toStdString());
        EXPECT_FALSE(del->isVisible());
    }
    // Toggling never deletes: four songs remain.
    EXPECT_EQ(rig.player->queue()->songs().size(), 4);
}

// The entries of Now playing's More menu show a focus ring drawn whole inside them, standing out
// 3:1 from the entry and the menu, in every theme.
TEST_F(ScreensTest, MoreMenuEntriesShowTheirFocusRings)
{
    // Opens the More menu from its button by keyboard and checks the ring of the first entry and
    // of the one two Downs below it.
    playSomething();
    QQuickItem *screen = show("NowPlayingView");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QObject *menu = screen->property("menu").value<QObject *>();
    const struct {
        int downs;
        const char *entry;
        const char *shot;
    } cases[] = {{0, "Add to Liked songs", "more-menu-like-focus"}, {2, "Share", "more-menu-share-focus"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        find("menuButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(qml.window.get(), Qt::Key_Down);
        ASSERT_TRUE(focused());
        EXPECT_EQ(focused()->property("text").toString(), c.entry);
        expectRingShowsInEveryTheme(focusRingOf(focused()), c.shot);
        // Escape closes the menu, and the wait lets it hide before the next case reopens it.
        QTest::keyClick(qml.window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    }
}

// An arrow with Ctrl, Alt or Shift held is not a lyric line's or a queue row's: the keyboard
// stays where it is and the queue as it was.
TEST_F(ScreensTest, ArrowsWithAModifierLeaveTheKeyboardInThePlayerSheets)
{
    // The second lyric line, the second handle and the second remove control each keep focus, and
    // the queue keeps 2 to 5, under each modified arrow.
    const struct {
        const char *flag;
        const char *sheet;
        const char *control;
    } places[] = {{"showLyrics", "lyricsSheet", "lyricLine"},
                  {"showQueue", "queueSheet", "dragHandle"},
                  {"showQueue", "queueSheet", "removeControl"}};
    playSomething();
    for (const auto &place : places) {
        SCOPED_TRACE(place.control);
        ASSERT_TRUE(showSheet(place.flag, place.sheet));
        QQuickItem *control = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Index 1 so each arrow would have a row or line to go to both above and below.
            control = findAll(place.control).value(1);
            return control && control->isVisible();
        }));
        for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier})
            for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
                // Names the combination, for example "Ctrl+Up", in failure messages.
                SCOPED_TRACE(QKeySequence(int(modifier) | int(key)).toString().toStdString());
                control->forceActiveFocus(Qt::TabFocusReason);
                QTest::keyClick(qml.window.get(), key, modifier);
                EXPECT_EQ(focused(), control) << focusedHeard().toStdString();
                EXPECT_EQ(ids(rig.player->queue()->songs()), (QStringList{"2", "3", "4", "5"}));
            }
    }
}

// The sleep timer's options fill the sheet's width less room for their focus rings: the first
// and the last show theirs drawn whole, in every theme.
TEST_F(ScreensTest, SleepTimerOptionsHaveRoomForTheirRings)
{
    playSomething();
    ASSERT_TRUE(showSheet("showSleepTimer", "sleepTimerSheet"));
    const struct {
        const char *from;
        bool forward;
        const char *to;
    } cases[] = {{"option30", false, "option15"}, {"option60", true, "option90"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        find(c.from)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Tab, c.forward ? Qt::NoModifier : Qt::ShiftModifier);
        ASSERT_TRUE(qml.window->activeFocusItem());
        ASSERT_EQ(qml.window->activeFocusItem()->objectName(), c.to);
        expectRingShowsInEveryTheme(focusRingOf(qml.window->activeFocusItem()), QStringLiteral("sleep-%1-focus").arg(c.to));
    }
}

// In a short window (the smallest a small screen allows) the artwork is drawn whole: between
// the header and the title nothing shows but one square, the cover itself, inside the window;
// or, with too little room even for a small cover, nothing at all. In every theme.
TEST_F(ScreensTest, NowPlayingKeepsItsArtworkWholeInAShortWindow)
{
    // At 320 points wide, heights of 552 and 490 still show a cover at least 64 wide; 420 shows
    // none. Each height is checked in three themes.
    playSomething();
    const struct {
        int height;
        bool coverShown;
    } cases[] = {{552, true}, {490, true}, {420, false}};
    // Used only to name pictures and traces by the scale the run uses.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    for (const auto &c : cases) {
        qml.window->resize(320, c.height);
        QQuickItem *screen = show("NowPlayingView");
        ASSERT_TRUE(screen);
        QQuickItem *art = find("artwork");
        QQuickItem *frame = art->parentItem();
        // Waits for the frame to reach scale 1, the playing size, before measuring.
        ASSERT_TRUE(waitUntil([&] { return qAbs(frame->scale() - 1) < 0.001; })) << frame->scale();
        EXPECT_EQ(frame->isVisible(), c.coverShown) << c.height;
        if (c.coverShown)
            EXPECT_GE(art->width(), 64);
        const QRectF cover = art->mapRectToScene(QRectF(0, 0, art->width(), art->height()));
        const QQuickItem *header = find("closeButton");
        // The band runs from the bottom of the close button to the top of the title; only the
        // cover may be drawn in it.
        const qreal bandTop = header->mapRectToScene(QRectF(0, 0, header->width(), header->height())).bottom();
        const qreal bandBottom = find("title")->mapToScene({0, 0}).y();
        for (const auto theme : {SorvaneTheme::Dark, SorvaneTheme::Light, SorvaneTheme::Oled}) {
            SCOPED_TRACE(QStringLiteral("%1 points high, %2, x%3").arg(c.height).arg(SorvaneTheme::rawValue(theme), scale).toStdString());
            ThemeManager::shared().setCurrent(theme);
            const QColor ground = Palette::colorsFor(theme).background;
            QImage picture;
            // What is drawn between the header and the title, in device pixels.
            QRect drawn;
            // Grabs the window and takes the bounding box of band pixels differing from the
            // theme's background by more than 12 in any channel. It is done when the bottom-left
            // pixel equals the background, showing the theme switch has been drawn.
            const auto read = [&] {
                picture = qml.grab();
                const qreal dpr = qreal(picture.width()) / qml.window->width();
                drawn = QRect();
                // The top row is rounded up so a row partly covered by the header is not scanned.
                for (int y = int(std::ceil(bandTop * dpr)); y < int(bandBottom * dpr); ++y)
                    for (int x = 0; x < picture.width(); ++x) {
                        const QColor p = picture.pixelColor(x, y);
                        if (qAbs(p.red() - ground.red()) > 12 || qAbs(p.green() - ground.green()) > 12
                            || qAbs(p.blue() - ground.blue()) > 12)
                            drawn |= QRect(x, y, 1, 1);
                    }
                // True only once the new theme's background has reached the picture; earlier
                // pictures are read again.
                return picture.pixelColor(0, picture.height() - 1) == ground;
            };
            ASSERT_TRUE(waitUntil(read)) << "the theme's ground never showed";
            picture.save(QmlHarness::artifactPath(QStringLiteral("nowplaying-short-%1-%2-x%3.png")
                                                      .arg(c.height).arg(SorvaneTheme::rawValue(theme), scale)));
            const qreal dpr = qreal(picture.width()) / qml.window->width();
            // Without a cover the band must hold no pixel other than the background.
            if (!c.coverShown) {
                EXPECT_TRUE(drawn.isEmpty()) << "drawn at " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
                continue;
            }
            // The cover's scene rectangle in device pixels, rounded outward, compared edge by edge
            // within 2 pixels, with the drawn box near square.
            const QRect expected = QRectF(cover.topLeft() * dpr, cover.size() * dpr).toAlignedRect();
            EXPECT_LE(qAbs(drawn.width() - drawn.height()), 2) << drawn.width() << "x" << drawn.height();
            EXPECT_LE(qAbs(drawn.left() - expected.left()), 2) << drawn.left() << " vs " << expected.left();
            EXPECT_LE(qAbs(drawn.right() - expected.right()), 2) << drawn.right() << " vs " << expected.right();
            EXPECT_LE(qAbs(drawn.top() - expected.top()), 2) << "drawn above the cover: " << drawn.top() << " vs " << expected.top();
            EXPECT_LE(qAbs(drawn.bottom() - expected.bottom()), 2) << "drawn below the cover: " << drawn.bottom() << " vs " << expected.bottom();
            // The cover lies inside the window and strictly between header and title.
            EXPECT_TRUE(QRectF(0, 0, qml.window->width(), qml.window->height()).contains(cover));
            EXPECT_GT(cover.top(), bandTop);
            EXPECT_LT(cover.bottom(), bandBottom);
        }
    }
    // Put back for the tests that follow, since the theme is process-wide.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

#include "screens_guitest.moc"
