// The now-playing screen and its sleep-timer sheet in the smallest windows the app allows
// (320 x 560, and 320 x 464 as a 2x screen gives it), in each theme: every control of the sheet
// can be scrolled to, by wheel, drag and keyboard, without anything passing over its heading,
// and a cover too small to show leaves no empty band. The pictures go to build/artifacts/.
// Run at scale 1, the binary runs itself again at scale 2.

#include "FocusPicture.h"
#include "PlayerTestPage.h"
#include "QmlHarness.h"
#include "TestSupport.h"
#include "Palette.h"
#include "Theme.h"
#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class FakeAppState : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool isLiked(const sorvane::Song &) const { return false; }
    Q_INVOKABLE void toggleLike(const sorvane::Song &) {}
};

const SorvaneTheme::Value kThemes[] = {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light};

QString scaleName() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1"); }

QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether anything but `ground` is drawn in the picture's device pixels of a scene rectangle.
bool onlyGround(const QImage &picture, const QQuickWindow *window, const QRectF &scene, const QColor &ground)
{
    const qreal dpr = qreal(picture.width()) / window->width();
    const QRect px = QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect().intersected(picture.rect());
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) {
            const QColor p = picture.pixelColor(x, y);
            if (qAbs(p.red() - ground.red()) > 12 || qAbs(p.green() - ground.green()) > 12 || qAbs(p.blue() - ground.blue()) > 12)
                return false;
        }
    return true;
}

// Whether most of a device-pixel row inside a scene rectangle shows `colour`.
bool rowShows(const QImage &picture, const QQuickWindow *window, const QRectF &scene, const QColor &colour)
{
    const qreal dpr = qreal(picture.width()) / window->width();
    const QRect px = QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect().intersected(picture.rect());
    for (int y = px.top(); y <= px.bottom(); ++y) {
        int matching = 0;
        for (int x = px.left(); x <= px.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            matching += qAbs(c.red() - colour.red()) <= 40 && qAbs(c.green() - colour.green()) <= 40 && qAbs(c.blue() - colour.blue()) <= 40;
        }
        if (matching * 10 >= px.width() * 9)
            return true;
    }
    return false;
}

class SmallWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.page->ready();
        qml.window->setColor(Qt::black);
    }
    void TearDown() override
    {
        delete qml.root;
        qml.root = nullptr;
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    }

    void play(const QString &title)
    {
        const Song s = testSong("1", title, "Ferris & Vale", 215);
        rig.playLoaded(s, QList<Song>{s});
        rig.page->time(62, 215);
    }

    // Now playing in a window `height` tall, in place of the one an earlier size showed.
    QQuickItem *show(int height)
    {
        delete qml.root;
        qml.root = nullptr;
        qml.window->resize(320, height);
        return qml.load("import QtQuick\nimport Sorvane.Player\nNowPlayingView {}", true,
                        {{"player", QVariant::fromValue<QObject *>(rig.player.get())},
                         {"appState", QVariant::fromValue<QObject *>(&appState)}});
    }

    QQuickItem *find(const char *name) { return qml.root ? visibleItem(qml.root, QString::fromLatin1(name)) : nullptr; }

    // One notch of a mouse wheel at a point of the window, downward (or upward).
    void wheel(QPointF at, bool down) { wheelNotches(qml.window.get(), at, down ? -1 : 1, 100); }

    PlayerRig rig;
    FakeAppState appState;
    QmlHarness qml;
};

} // namespace

// With a timer running (so "Cancel timer" is offered), every choice and "Cancel timer" can be
// reached in a short window: by the keyboard, each control that takes it is brought wholly into
// sight under the heading, its ring drawn whole; by the wheel and by a drag, the list goes to its
// end and back. The heading's band looks the same however far the list is scrolled.
TEST_F(SmallWindow, SleepTimerSheetReachesEveryControl)
{
    play("Harbour Lights");
    rig.player->startSleepTimer(30);
    for (const int height : {560, 464}) {
        SCOPED_TRACE(QStringLiteral("320 x %1, x%2").arg(height).arg(scaleName()).toStdString());
        QQuickItem *screen = show(height);
        ASSERT_TRUE(screen);
        screen->setProperty("showSleepTimer", true);
        QQuickItem *sheet = find("sleepTimerSheet");
        ASSERT_TRUE(sheetAtRest(sheet));
        ASSERT_TRUE(activateWindow(qml.window.get()));

        const char *controls[] = {"option15", "option30", "option45", "option60", "option90", "cancelTimer"};
        QQuickItem *cancel = find("cancelTimer");
        QQuickItem *heading = find("timerRemaining");
        ASSERT_TRUE(cancel && heading);
        // Where the choices may show: under the heading, down to the window's foot.
        const qreal barBottom = sceneBox(heading->parentItem()).bottom();
        const QRectF view(0, barBottom, qml.window->width(), qml.window->height() - barBottom);
        ASSERT_FALSE(view.contains(sceneBox(cancel))) << "the window is large enough to show everything";

        // The heading's band, the timer's own figures left out (they count down meanwhile).
        const QRectF sheetTop = sheet->property("contentItem").value<QQuickItem *>()->mapRectToScene(QRectF(0, 0, qml.window->width(), 0));
        const QRectF band(0, sheetTop.top(), sceneBox(heading).left() - 2, barBottom - sheetTop.top());
        const auto bandPicture = [&] {
            const QImage picture = qml.grab();
            const qreal dpr = qreal(picture.width()) / qml.window->width();
            return picture.copy(QRectF(band.topLeft() * dpr, band.size() * dpr).toAlignedRect());
        };
        const QImage bandAtTop = bandPicture();

        // Keyboard: down the list with Tab, then back up with Shift+Tab.
        find("option15")->forceActiveFocus(Qt::TabFocusReason);
        for (const bool forward : {true, false}) {
            for (int i = 1; i < int(std::size(controls)); ++i) {
                const char *name = forward ? controls[i] : controls[std::size(controls) - 1 - i];
                SCOPED_TRACE(name);
                QTest::keyClick(qml.window.get(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                QQuickItem *focused = qml.window->activeFocusItem();
                ASSERT_TRUE(focused);
                ASSERT_EQ(focused->objectName(), name);
                QQuickItem *ring = focusRingOf(focused);
                ASSERT_TRUE(ring && ring->isVisible());
                EXPECT_TRUE(waitUntil([&] { return view.contains(sceneBox(ring)); }, 3000))
                    << "ring at y " << sceneBox(ring).top() << " to " << sceneBox(ring).bottom() << ", view from "
                    << view.top() << " to " << view.bottom();
                // Drawn whole: not cut off by the list's edge.
                RingReading read;
                EXPECT_TRUE(waitUntil([&] { return (read = readRing(qml.grab(), ring)).drawn == 4; }, 3000))
                    << read.sides.toStdString();
            }
            if (forward)
                expectRingShowsInEveryTheme(focusRingOf(cancel), QStringLiteral("sleep-small-%1-cancel").arg(height));
        }

        QQuickItem *list = find("sleepTimerList");
        ASSERT_TRUE(list);
        const auto settled = [&] { return !list->property("moving").toBool(); };
        const auto contentY = [&] { return list->property("contentY").toReal(); };
        ASSERT_TRUE(waitUntil(settled));

        // The wheel, notch by notch, to the end: "Cancel timer" shows whole, and back to the top.
        const QPointF over = view.center();
        for (int notch = 0; notch < 20 && !view.contains(sceneBox(cancel)); ++notch) {
            const qreal was = contentY();
            wheel(over, true);
            ASSERT_TRUE(waitUntil([&] { return contentY() != was && settled(); }, 3000)) << "the wheel moved nothing";
        }
        EXPECT_TRUE(view.contains(sceneBox(cancel)));
        for (const SorvaneTheme::Value theme : kThemes) {
            SCOPED_TRACE(SorvaneTheme::rawValue(theme).toStdString());
            ThemeManager::shared().setCurrent(theme);
            const QColor accent = Palette::accent();
            QImage picture;
            // The outline's foot, in the middle of the button.
            const QRectF foot(sceneBox(cancel).center().x() - 10, sceneBox(cancel).bottom() - 2, 20, 2);
            EXPECT_TRUE(waitUntil([&] {
                picture = qml.grab();
                return rowShows(picture, qml.window.get(), foot, accent);
            }, 3000)) << "no \"Cancel timer\" outline drawn at its place";
            picture.save(QmlHarness::artifactPath(QStringLiteral("sleep-small-%1-scrolled-%2-x%3.png")
                                                      .arg(height).arg(SorvaneTheme::rawValue(theme), scaleName())));
        }
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        EXPECT_EQ(bandPicture(), bandAtTop) << "something drew over the heading";
        for (int notch = 0; notch < 20 && contentY() > 0.5; ++notch) {
            const qreal was = contentY();
            wheel(over, false);
            ASSERT_TRUE(waitUntil([&] { return contentY() != was && settled(); }, 3000));
        }
        EXPECT_NEAR(contentY(), 0, 0.5);

        // A drag up the list scrolls it too, and the heading stays as it was.
        const QPoint from = view.center().toPoint() + QPoint(0, int(view.height() / 4));
        QTest::mousePress(qml.window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(qml.window.get(), from - QPoint(0, int(view.height() / 2) * step / 10));
        QTest::mouseRelease(qml.window.get(), Qt::LeftButton, {}, from - QPoint(0, int(view.height() / 2)));
        EXPECT_TRUE(waitUntil([&] { return contentY() > 20 && settled(); }, 5000)) << contentY();
        EXPECT_EQ(bandPicture(), bandAtTop) << "something drew over the heading";
        EXPECT_EQ(rig.player->sleepTimerRemaining().has_value(), true) << "a drag chose nothing";

        screen->setProperty("showSleepTimer", false);
        ASSERT_TRUE(sheetAtRest(sheet));
    }
}

// A cover too small to show takes its slot with it: the title, on two lines, stands one gap
// under the header, nothing drawn between them, and the controls stay in the window.
TEST_F(SmallWindow, AHiddenCoverLeavesNoBand)
{
    play("A Long Way Home to the Sea, Acoustic Version");
    for (const int height : {464, 420}) {
        QQuickItem *screen = show(height);
        ASSERT_TRUE(screen);
        qml.grab();   // laid out for the window's height
        QQuickItem *title = find("title");
        QQuickItem *header = find("closeButton");
        ASSERT_TRUE(title && header);
        ASSERT_TRUE(waitUntil([&] { return title->property("lineCount").toInt() == 2; }));
        EXPECT_FALSE(find("artwork")) << "a cover shows at this height";
        const QRectF bar = sceneBox(header);
        const qreal gap = title->mapToScene({0, 0}).y() - bar.bottom();
        // The column's gaps are 12 to 26 points.
        EXPECT_LE(gap, 26.5) << "an empty band of " << gap << " points above the title";
        EXPECT_GE(gap, 0);
        EXPECT_LE(sceneBox(find("bottomRow")).bottom(), qml.window->height());
        for (const SorvaneTheme::Value theme : kThemes) {
            SCOPED_TRACE(QStringLiteral("320 x %1, %2, x%3").arg(height).arg(SorvaneTheme::rawValue(theme), scaleName()).toStdString());
            ThemeManager::shared().setCurrent(theme);
            const QColor ground = Palette::colorsFor(theme).background;
            QImage picture;
            ASSERT_TRUE(waitUntil([&] {
                picture = qml.grab();
                return picture.pixelColor(0, picture.height() - 1) == ground;
            })) << "the theme's ground never showed";
            picture.save(QmlHarness::artifactPath(QStringLiteral("nowplaying-nocover-%1-%2-x%3.png")
                                                      .arg(height).arg(SorvaneTheme::rawValue(theme), scaleName())));
            EXPECT_TRUE(onlyGround(picture, qml.window.get(), QRectF(0, std::ceil(bar.bottom()), qml.window->width(), gap - 1), ground))
                << "something drawn between the header and the title";
            EXPECT_FALSE(onlyGround(picture, qml.window.get(), sceneBox(title), ground)) << "the title is not drawn";
        }
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    }
}

// The same checks as a 2x screen draws them, in a run of this binary of its own (the scale is
// fixed when the application starts).
TEST(SmallWindowAtScaleTwo, HoldsToo)
{
    sorvane::test::expectPassesAtScaleTwo(QStringLiteral("SmallWindow.*"));
}

#include "small_window_guitest.moc"
