// The password and profile sheets in the smallest windows the app allows (320x560, and 320x464
// as at scale 2, also run at scale 2), in every theme: what does not fit
// scrolls, by wheel, drag and keyboard, every control can be brought whole into sight, a
// control holding the keyboard is in sight, and scrolled content never shows over the bar.
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "Palette.h"
#include "PlayerTestPage.h"
#include "Theme.h"

#include <QQmlContext>

#include <iostream>

using namespace sorvane;
using namespace sorvane::test;

namespace {

struct SheetCase {
    const char *what;
    const char *opener;          // tapped on the profile screen (after the gear, for settings)
    bool fromSettings;
    const char *firstField;
    const char *page;            // the sheet's scrolling area
    const char *last;            // the lowest control, whole once scrolled to the end
    QStringList keyStops;        // controls the keyboard must reach
};

const SheetCase kSheets[] = {
    {"ChangePassword", "changePasswordRow", true, "passwordField", "changePasswordPage", "updateButton",
     {"passwordField", "confirmField", "updateButton", "closeButton"}},
    {"EditProfile", "editProfileButton", false, "nameField", "editProfilePage", "bioBox",
     {"cancelButton", "saveButton", "photoPicker", "nameField", "usernameField", "bioBox"}},
};

void PrintTo(const SheetCase &c, std::ostream *os) { *os << c.what; }

const QSize kSizes[] = {{320, 560}, {320, 464}};

class SmallSheets : public LibraryFixture, public ::testing::WithParamInterface<SheetCase> {
protected:
    void TearDown() override
    {
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        LibraryFixture::TearDown();
    }

    // Taps the item once it is shown and no navigation stack round it moves.
    static void tap(LibraryQmlHarness &qml, const QString &name)
    {
        QQuickItem *item = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (item = qml.named(name)) && !inStackTransition(item); })) << name.toStdString();
        qml.reveal(item);
        qml.click(item);
    }

    static QRectF sceneRect(QQuickItem *item) { return QRectF(item->mapToScene({0, 0}), item->size()); }

    // Whether the item is wholly in the visible part of the page and of the window.
    static bool whole(QQuickItem *item, QQuickItem *page)
    {
        const QRectF r = sceneRect(item);
        const QRectF seen = sceneRect(page) & QRectF(QPointF(0, 0), page->window()->size());
        return seen.contains(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }


    PlayerRig rig;
};

TEST_P(SmallSheets, EveryControlIsReachableAndNothingCrossesTheBar)
{
    const SheetCase &c = GetParam();
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    for (const QSize size : kSizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at x%3").arg(size.width()).arg(size.height()).arg(scale).toStdString());
        startSignedIn("ann.lee@example.com", "Ann Lee", "annlee", "Late-night playlists, vinyl and long walks by the harbour.");
        LibraryQmlHarness qml(size.width(), size.height());
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        ASSERT_TRUE(qml.load(kProfileTabQml));
        ASSERT_TRUE(activateWindow(qml.window.get()));
        if (c.fromSettings)
            tap(qml, "settingsButton");
        tap(qml, c.opener);

        QQuickItem *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QObject *o = qml.named(c.firstField); o && !sheet; o = o->parent())
                if (o->objectName().endsWith(QLatin1String("Sheet")))
                    sheet = qobject_cast<QQuickItem *>(o->property("contentItem").value<QQuickItem *>()->parentItem());
            return sheet != nullptr;
        }));
        QObject *popup = nullptr;
        for (QObject *o = qml.named(c.firstField); o && !popup; o = o->parent())
            if (o->objectName().endsWith(QLatin1String("Sheet")))
                popup = o;
        // Up, and at its resting height (its rise and its height's spring ended).
        ASSERT_TRUE(waitUntil([&] {
            return popup->property("opened").toBool() && popup->property("offset").toReal() == 0
                && qAbs(sheet->height() - popup->property("restingHeight").toReal()) < 1e-6;
        }));

        auto *page = qobject_cast<QQuickItem *>(qml.named(c.page));
        ASSERT_TRUE(page) << "the sheet has no scrolling area";
        ASSERT_TRUE(page->inherits("QQuickFlickable"));
        const auto contentY = [&] { return page->property("contentY").toReal(); };
        const auto atEnd = [&] { return page->property("atYEnd").toBool(); };

        if (c.fromSettings) {
            // The tallest the form gets: the two fields disagreeing, so its message shows.
            QQuickItem *second = qml.named("confirmField")->property("input").value<QQuickItem *>();
            qml.named("passwordField")->property("input").value<QQuickItem *>()->setProperty("text", "abcdefgh");
            second->setProperty("text", "abc");
            ASSERT_TRUE(waitUntil([&] { return qml.named("mismatchMessage") && qml.named("mismatchMessage")->height() > 0; }));
        }
        const auto still = [&] { return !page->property("moving").toBool(); };
        const auto atTop = [&] { return page->property("atYBeginning").toBool(); };
        // The smallest window has more than the sheet holds; a taller one may have room.
        const bool scrolls = !atEnd();
        if (size.height() < 500)
            ASSERT_TRUE(scrolls) << "this window is expected to need scrolling";

        // The bar: from the sheet's top edge to where the scrolling area starts.
        const qreal barBottom = page->mapToScene({0, 0}).y();
        const QImage before = qml.grab();
        const qreal dpr = qreal(before.width()) / qml.window->width();
        const QRect barPixels = QRectF(QPointF(0, sheet->mapToScene({0, 0}).y()), QPointF(qml.window->width(), barBottom)).toRect();
        const QRect barBox(QPoint(int(barPixels.left() * dpr), int(std::ceil(barPixels.top() * dpr)) + 1),
                           QPoint(int(barPixels.right() * dpr), int(barPixels.bottom() * dpr) - 1));

        // The wheel scrolls to the end: the lowest control and any message above it whole.
        const QPointF inPage = page->mapToScene({10, page->height() / 2});
        wheelNotches(qml.window.get(), inPage, -30);
        ASSERT_TRUE(waitUntil([&] { return atEnd() && still(); })) << "the wheel does not scroll the sheet";
        EXPECT_TRUE(whole(qml.named(c.last), page)) << c.last << " is not whole at the end";
        if (c.fromSettings)
            EXPECT_TRUE(whole(qml.named("mismatchMessage"), page));

        // Pictures at the end: the bar as it was before scrolling (nothing drawn over it), and
        // the lowest control's fill drawn.
        for (const auto &[theme, name] : themes) {
            SCOPED_TRACE(name);
            ThemeManager::shared().setCurrent(theme);
            // The new look is on once the sheet's ground has its colour.
            const Palette::ThemeColors colours = Palette::colorsFor(theme);
            const QColor ground = c.fromSettings ? colours.background : colours.card;
            const QPoint bare = (QPointF(4, barBottom + 2) * dpr).toPoint();
            QImage end;
            ASSERT_TRUE(waitUntil([&] {
                end = qml.grab();
                const QColor seen = end.pixelColor(bare);
                return qAbs(seen.red() - ground.red()) + qAbs(seen.green() - ground.green()) + qAbs(seen.blue() - ground.blue()) <= 3;
            })) << "the sheet never took the theme";
            ASSERT_FALSE(end.isNull());
            if (theme == SorvaneTheme::Dark) {
                int differ = 0;
                for (int y = barBox.top(); y <= barBox.bottom(); ++y)
                    for (int x = barBox.left(); x <= barBox.right(); ++x)
                        differ += before.pixel(x, y) != end.pixel(x, y);
                EXPECT_EQ(differ, 0) << "scrolled content shows over the sheet's bar";
            }
            // The lowest control's fill drawn whole in it (its colour eases to the new look).
            QQuickItem *last = qml.named(c.last);
            const QPoint inLast = (last->mapToScene({8, last->height() / 2}) * dpr).toPoint();
            EXPECT_TRUE(waitUntil([&] {
                end = qml.grab();
                return qAbs(end.pixelColor(inLast).lightness() - colours.surface.lightness()) <= 3;
            })) << c.last << " is not drawn";
            const QString path = artifactsDir() + QStringLiteral("/library-small-%1-%2x%3-%4-x%5.png")
                                                      .arg(c.what).arg(size.width()).arg(size.height()).arg(name, scale);
            EXPECT_TRUE(end.save(path));
            std::cout << "screenshot: " << path.toStdString() << std::endl;
        }
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

        // Back up by wheel, then down by dragging the page.
        wheelNotches(qml.window.get(), inPage, 30);
        ASSERT_TRUE(waitUntil([&] { return atTop() && still(); })) << "the wheel does not scroll back: " << contentY();
        const qreal startY = contentY();
        const QPointF from = page->mapToScene({8, page->height() - 4});
        QTest::mousePress(qml.window.get(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(qml.window.get(), (from - QPointF(0, i * 10)).toPoint(), 16);
        QTest::mouseRelease(qml.window.get(), Qt::LeftButton, Qt::NoModifier, (from - QPointF(0, 120)).toPoint(), 16);
        if (scrolls)
            EXPECT_TRUE(waitUntil([&] { return contentY() > startY + 20; })) << "a drag does not scroll the sheet";
        ASSERT_TRUE(waitUntil(still));

        // By keyboard from the first field: every stop is whole in sight as it takes the keyboard.
        if (c.fromSettings)
            qml.named("confirmField")->property("input").value<QQuickItem *>()->setProperty("text", "abcdefgh");
        wheelNotches(qml.window.get(), inPage, 30);
        ASSERT_TRUE(waitUntil([&] { return atTop() && still(); }));
        qml.named(c.firstField)->property("input").value<QQuickItem *>()->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(qml.window.get(), Qt::Key_Tab);
            QQuickItem *now = qml.window->activeFocusItem();
            ASSERT_TRUE(now && sheet->isAncestorOf(now)) << "the keyboard left the sheet";
            ASSERT_TRUE(waitUntil(still));
            QString stop;
            for (QQuickItem *p = now; p && stop.isEmpty(); p = p->parentItem())
                if (c.keyStops.contains(p->objectName()))
                    stop = p->objectName();
            const QRectF r = sceneRect(now);
            EXPECT_TRUE(QRectF(QPointF(0, 0), qml.window->size()).contains(r)) << stop.toStdString() << " is out of the window";
            if (page->isAncestorOf(now))
                EXPECT_TRUE(whole(now, page)) << stop.toStdString() << " holds the keyboard out of sight";
            if (!stop.isEmpty() && !reached.contains(stop))
                reached.append(stop);
        }
        for (const QString &stop : c.keyStops)
            EXPECT_TRUE(reached.contains(stop)) << stop.toStdString() << " is never reached by Tab";
        EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Library, SmallSheets, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<SheetCase> &info) { return std::string(info.param.what); });

// The same sheets as a 2x screen draws them (320x464 is then the largest window there is).
TEST(SmallSheetsAtScaleTwo, HoldToo)
{
    expectPassesAtScaleTwo(QStringLiteral("Library/SmallSheets.*"));
}

} // namespace
