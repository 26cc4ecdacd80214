// Where the window opens: a first size that fits every screen and scale, and a remembered place
// that is used only on the same screens and only while it can still be reached.
#include "TestSupport.h"

#include "platform/settings/SettingsStore.h"
#include "platform/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorvane;
using namespace sorvane::windowplacement;
using sorvane::test::tempRoot;

namespace {

// A screen of `device` pixels at `scale`, as the window system reports it in logical pixels,
// with a panel of `panel` logical pixels along its top.
QRect availableArea(QSize device, double scale, int panel, QPoint origin = {})
{
    const QSize logical(int(std::floor(device.width() / scale)), int(std::floor(device.height() / scale)));
    return QRect(origin + QPoint(0, panel), QSize(logical.width(), logical.height() - panel));
}

} // namespace

TEST(WindowPlacement, FirstSizeFitsEveryScreenAndScale)
{
    const QSize screens[] = {{1920, 1080}, {1366, 768}, {1280, 800}, {1024, 600}, {2560, 1440}, {3840, 2160}, {800, 600}};
    const double scales[] = {1.0, 1.25, 1.5, 2.0, 3.0};
    const double preferredRatio = double(kPreferredSize.width()) / kPreferredSize.height();
    for (const QSize device : screens) {
        for (const double scale : scales) {
            for (const int panel : {0, 32}) {
                const QRect available = availableArea(device, scale, panel);
                SCOPED_TRACE(testing::Message() << device.width() << "x" << device.height() << " at " << scale
                                                << ", panel " << panel);
                const QRect first = firstGeometry(available);
                // Whole window, its frame included, on the screen's free area.
                EXPECT_TRUE(available.contains(first)) << first.x() << "," << first.y() << " " << first.width() << "x"
                                                       << first.height();
                EXPECT_GE(first.top() - available.top(), kFrameAllowance);
                EXPECT_LE(first.width(), kPreferredSize.width());
                EXPECT_LE(first.height(), kPreferredSize.height());
                // The phone-like proportion, unless that would make it narrower than usable.
                const int proportionalWidth = int(std::floor(first.height() * preferredRatio));
                if (proportionalWidth >= kMinimumSize.width())
                    EXPECT_NEAR(double(first.width()) / first.height(), preferredRatio, 0.01);
                else
                    EXPECT_EQ(first.width(), std::min(kMinimumSize.width(), available.width()));
                // The minimum never keeps the window larger than the screen.
                const QSize minimum = minimumSize(available.size());
                EXPECT_LE(minimum.height(), available.height() - kFrameAllowance);
                EXPECT_LE(minimum.width(), available.width());
                EXPECT_TRUE(first.width() >= minimum.width() && first.height() >= minimum.height());
            }
        }
    }
    // Where there is room, the designed size.
    EXPECT_EQ(firstSize(availableArea({2560, 1440}, 1.0, 32).size()), kPreferredSize);
    // The case that opened 780x1688 device pixels on a 1080-pixel screen.
    const QSize hidpi = firstSize(availableArea({1920, 1080}, 2.0, 0).size());
    EXPECT_LE((hidpi.height() + kFrameAllowance) * 2, 1080);
}

TEST(WindowPlacement, SetUpKeyIsTheSetOfScreens)
{
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    EXPECT_EQ(setupKey({left, right}), setupKey({right, left}));
    EXPECT_NE(setupKey({left, right}), setupKey({left}));
    // The same screen at scale 2 is another set-up.
    EXPECT_NE(setupKey({left}), setupKey({QRect(0, 0, 960, 540)}));
}

TEST(WindowPlacement, RemembersPerSetUpAndSkipsAPlaceOffEveryScreen)
{
    SettingsStore store(tempRoot() + "/placement.ini");
    WindowPlacement placement(store);
    Screens two;
    two.geometries = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    two.available = {QRect(0, 32, 1920, 1048), QRect(1920, 0, 1280, 1024)};
    Screens laptop;
    laptop.geometries = {QRect(0, 0, 1366, 768)};
    laptop.available = {QRect(0, 0, 1366, 736)};

    // Nothing saved: the first geometry on the primary screen.
    EXPECT_EQ(placement.initialGeometry(laptop), firstGeometry(laptop.available[0]));

    const QRect onSecond(2100, 100, 400, 800);
    placement.remember(two, onSecond);
    placement.remember(laptop, QRect(40, 60, 380, 600));
    EXPECT_EQ(placement.initialGeometry(two), onSecond);
    EXPECT_EQ(placement.initialGeometry(laptop), QRect(40, 60, 380, 600));

    // Survives a new store on the same file (the next start).
    SettingsStore reopened(store.filePath());
    EXPECT_EQ(WindowPlacement(reopened).initialGeometry(two), onSecond);

    struct Case {
        const char *name;
        QRect saved;
        std::optional<QRect> used;
    };
    const Case cases[] = {
        {"wholly on a screen", QRect(100, 100, 390, 800), QRect(100, 100, 390, 800)},
        {"right of every screen", QRect(3300, 100, 390, 800), std::nullopt},
        {"above every screen", QRect(100, -900, 390, 844), std::nullopt},
        {"title bar under the panel", QRect(100, 0, 390, 800), std::nullopt},
        {"only a sliver left on the screen", QRect(3180, 100, 390, 800), std::nullopt},
        // Usable places come back wholly on the screen they were on, at their size where it fits.
        {"half off to the left, title reachable", QRect(-200, 100, 390, 800), QRect(0, 100, 390, 800)},
        {"near the bottom right corner", QRect(1700, 950, 390, 844), QRect(1530, 236, 390, 844)},
        {"taller than the screen", QRect(100, 100, 390, 2000), QRect(100, 80, 390, 1000)},
        {"mostly on the second screen", QRect(1800, 500, 400, 800), QRect(1920, 224, 400, 800)},
        {"wider than the second screen", QRect(2000, 100, 1500, 700), QRect(1920, 100, 1280, 700)},
        {"empty", QRect(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usablePlace(c.saved, two.available), c.used);
        placement.remember(two, c.saved);
        if (c.used)
            EXPECT_EQ(placement.initialGeometry(two), *c.used);
        else if (c.saved.isValid())
            // Not used: the window opens where a first start would put it.
            EXPECT_EQ(placement.initialGeometry(two), firstGeometry(two.available[0]));
    }

    // A damaged value reads as nothing saved.
    store.setString("windowGeometry." + setupKey(laptop.geometries), "12,x,3");
    EXPECT_EQ(placement.initialGeometry(laptop), firstGeometry(laptop.available[0]));
}

// Each new set of screens adds a remembered place; only the most recent few are kept, and a set
// used again counts as recent.
TEST(WindowPlacement, KeepsTheMostRecentSetUps)
{
    SettingsStore store(tempRoot() + "/recent.ini");
    WindowPlacement placement(store);
    auto setUp = [](int width) {
        Screens screens;
        screens.geometries = {QRect(0, 0, width, 1080)};
        screens.available = screens.geometries;
        return screens;
    };
    const QRect place(10, 20, 390, 800);
    // A place an older version kept, before it listed the recent set-ups.
    const QString olderKey = "windowGeometry." + setupKey(setUp(900).geometries);
    store.setString(olderKey, "10,20,390,800");
    store.setString("windowGeometryUnrelated", "kept");
    const int count = kRememberedSetUps + 3;
    for (int i = 0; i < count; ++i) {
        placement.remember(setUp(1200 + i), place);
        placement.remember(setUp(1200), place); // the first set-up stays in use
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const bool kept = i == 0 || i >= count - (kRememberedSetUps - 1);
        EXPECT_EQ(store.contains("windowGeometry." + setupKey(setUp(1200 + i).geometries)), kept);
        EXPECT_EQ(placement.recall(setUp(1200 + i)).has_value(), kept);
    }
    EXPECT_FALSE(store.contains(olderKey));
    EXPECT_TRUE(store.contains("windowGeometryUnrelated"));
    EXPECT_EQ(store.keys("windowGeometry.").size(), kRememberedSetUps);
}
