// The onboarding pages at the smallest windows the app allows (320 x 560, and 320 x 464 as the
// smallest at scale 2) and at the default size: Tab reaches every control of each page, and the
// control holding the keyboard is whole in the window, in the pager and clear of the page dots,
// its focus ring drawn whole in every theme. The value and notification pages centre their
// content where it fits and scroll where it does not. The whole run is repeated at scale 2.
#include "OnboardingHarness.h"

#include "FocusPicture.h"
#include "OnboardingModel.h"
#include "TestSupport.h"
#include "Theme.h"

#include "platform/notifications/NotificationCenter.h"
#include "state/AppState.h"

#include <QProcess>
#include <QUuid>

using namespace sorvane;
using sorvane::test::OnboardingHarness;
using sorvane::test::waitUntil;

namespace {

const QSize kSizes[] = {{320, 560}, {320, 464}, {390, 844}};

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

class SmallWindows : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override
    {
        test::freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(
            test::tempRoot() + "/n-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".json"));
        state = std::make_unique<AppState>(test::tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                           + "/accounts.sqlite");
        qml = std::make_unique<OnboardingHarness>(GetParam().width(), GetParam().height());
        ASSERT_TRUE(qml->show("OnboardingFlow", state.get()));
        ASSERT_TRUE(test::activateWindow(qml->window.get()));
    }
    void TearDown() override
    {
        EXPECT_TRUE(qml->warnings.isEmpty()) << qml->warnings.join("\n").toStdString();
        qml.reset();
        state.reset();
        NotificationCenter::setCurrent(nullptr);
    }

    OnboardingModel *model() const { return qml->root->property("model").value<OnboardingModel *>(); }
    QQuickItem *pager() const { return qml->find("pager"); }

    // Shows the page and waits until it has slid into place, made and laid out.
    QQuickItem *showPage(int index, const char *pageName)
    {
        model()->setPage(index);
        QQuickItem *page = nullptr;
        const bool placed = waitUntil([&] {
            page = qml->find(pageName);
            return page && pager()->property("currentIndex").toInt() == index
                   && qAbs(sceneRect(page).left() - sceneRect(pager()).left()) < 0.5;
        });
        return placed ? page : nullptr;
    }

    // The named control that holds the keyboard (or whose part does), if one of `names`.
    QString focusedControl(const QStringList &names) const
    {
        for (QQuickItem *up = qml->window->activeFocusItem(); up; up = up->parentItem())
            if (names.contains(up->objectName()))
                return up->objectName();
        return {};
    }

    // Whole in the window with its focus ring, inside the pager (which clips the pages) and
    // clear of the dots.
    bool inSight(QQuickItem *control) const
    {
        const QQuickItem *ring = test::focusRingOf(control);
        const QRectF box = sceneRect(ring && ring->isVisible() ? ring : control);
        const QRectF window(QPointF(0, 0), QSizeF(qml->window->size()));
        const QRectF seen = sceneRect(pager()).adjusted(-0.5, -0.5, 0.5, 0.5);
        return window.contains(box) && seen.contains(box) && !box.intersects(sceneRect(qml->find("pageDots")));
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<OnboardingHarness> qml;
};

// Tab walks the page's controls; each, once it has the keyboard, is scrolled into sight. The
// last one of the page (the lowest, first to fall off a short window) is pictured in every
// theme with its ring drawn whole.
TEST_P(SmallWindows, TabReachesEveryControlOfEveryPageAndBringsItIntoSight)
{
    QStringList genreControls;
    for (const QString &genre : model()->genres())
        genreControls << "genre:" + genre;
    genreControls << "genreButton";
    const struct {
        int index;
        const char *page;
        const char *picture;
        QStringList controls;
    } pages[] = {
        {0, "welcomePage", "welcome", {"getStartedButton", "haveAccountButton"}},
        {1, "valuePropPage", "values", {"awesomeButton"}},
        {2, "genrePickerPage", "genres", genreControls},
        {3, "notificationsPage", "notifications", {"enableNotificationsButton", "notNowButton"}},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.picture);
        ASSERT_TRUE(showPage(page.index, page.page));
        QStringList reached;
        // Once round: "Skip", then the page's controls (the other pages are out of the chain).
        for (int i = 0; i < page.controls.size() + 2; ++i) {
            QTest::keyClick(qml->window.get(), Qt::Key_Tab);
            const QString name = focusedControl(page.controls);
            if (name.isEmpty())
                continue;
            QQuickItem *control = qml->find(name);
            ASSERT_TRUE(control);
            EXPECT_TRUE(waitUntil([&] { return inSight(control); }, 3000))
                << name.toStdString() << " at " << sceneRect(control).y() << "+" << control->height()
                << ", pager to " << sceneRect(pager()).bottom();
            if (!reached.contains(name))
                reached << name;
        }
        reached.sort();
        QStringList expected = page.controls;
        expected.sort();
        EXPECT_EQ(reached.join(", ").toStdString(), expected.join(", ").toStdString());

        QQuickItem *last = qml->find(page.controls.last());
        last->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return inSight(last); }, 3000)) << page.controls.last().toStdString();
        test::expectRingShowsInEveryTheme(test::focusRingOf(last),
                                          QStringLiteral("onboarding-%1-%2").arg(page.picture, sizeName(GetParam())));
    }
}

// Where the window has room, the value and notification pages hold their content in the
// middle of the space above their buttons; where it has not, the content starts at the top,
// keeps its gap above the buttons, and the page scrolls.
TEST_P(SmallWindows, ValueAndNotificationContentIsCentredWhenItFits)
{
    const struct {
        int index;
        const char *page;
        const char *block;
        const char *buttons;
        qreal minimumGap;
    } pages[] = {
        {1, "valuePropPage", "featureBlock", "awesomeButton", 16},
        {3, "notificationsPage", "messageBlock", "buttons", 24},
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.page);
        QQuickItem *shown = showPage(page.index, page.page);
        ASSERT_TRUE(shown);
        QQuickItem *scroll = nullptr;
        QQuickItem *blockItem = test::visibleItem(shown, page.block);
        QQuickItem *buttonsItem = test::visibleItem(shown, page.buttons);
        ASSERT_TRUE(blockItem && buttonsItem);
        for (QQuickItem *up = blockItem; up && !scroll; up = up->parentItem())
            if (up->objectName() == QLatin1String("pageScroll"))
                scroll = up;
        ASSERT_TRUE(scroll);
        const QRectF view = sceneRect(scroll);
        const QRectF block = sceneRect(blockItem);
        const QRectF buttons = sceneRect(buttonsItem);
        const qreal above = block.top() - view.top();
        const qreal below = buttons.top() - block.bottom();
        const bool fits = scroll->property("contentHeight").toReal() <= scroll->height();
        if (GetParam() == QSize(390, 844))
            EXPECT_TRUE(fits) << "the default window has room";
        if (fits) {
            EXPECT_FALSE(scroll->property("interactive").toBool());
            EXPECT_NEAR(above, below, 1.0) << "above " << above << ", below " << below;
            EXPECT_GE(below, page.minimumGap);
            EXPECT_NEAR(buttons.bottom() + 16, view.bottom(), 1.0) << "the buttons stay at the foot";
        } else {
            EXPECT_TRUE(scroll->property("interactive").toBool());
            EXPECT_NEAR(above, 0, 0.5);
            EXPECT_NEAR(below, page.minimumGap, 1.0);
        }
        // The picture once every card has risen into place.
        if (QQuickItem *lastRow = test::visibleItem(shown, "featureRow4")) {
            QQuickItem *card = lastRow->childItems().value(0);
            ASSERT_TRUE(card);
            EXPECT_TRUE(waitUntil([&] { return card->opacity() == 1.0 && card->y() == 0.0; }));
        }
        qml->saveShot(QStringLiteral("onboarding-%1-centred-%2-x%3")
                          .arg(QLatin1String(page.page), sizeName(GetParam()), qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindows, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<QSize> &info) { return sizeName(info.param).toStdString(); });

// The same checks again at scale 2, in a process of their own: the scale is fixed when the
// application starts.
TEST(AtScaleTwo, EveryCheckHoldsToo)
{
    sorvane::test::expectPassesAtScaleTwo(QStringLiteral("Sizes/SmallWindows.*"));
}

} // namespace
