// The search field's editing, ended the ways a desktop listener ends it: Escape, a click away
// from the field, another tab. With the query blank the genres come back in place of the recent
// searches, and the keyboard is left on something shown on the screen, never on nothing.
#include "BrowseQmlHarness.h"
#include "FocusPicture.h"
#include "Palette.h"
#include "Theme.h"

#include <functional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The search tab held as the main view holds its tabs: made once, only the selected one shown
// and given the keyboard scope, the main view taking the keyboard back when it is left hidden.
const QByteArray kTabs = R"(
import QtQuick
import Sorvane.Browse
Item {
    id: main
    property int tab: 1
    focus: true
    onTabChanged: Qt.callLater(function() {
        const item = Window.activeFocusItem
        if (item && !item.visible)
            main.forceActiveFocus()
    })
    Loader {
        anchors.fill: parent
        visible: main.tab === 0
        focus: main.tab === 0
        sourceComponent: Item { objectName: "otherTab" }
    }
    Loader {
        anchors.fill: parent
        visible: main.tab === 1
        focus: main.tab === 1
        sourceComponent: SearchTab { appState: testState; player: testPlayer }
    }
}
)";

struct Screen {
    BrowseQmlHarness &h;
    QQuickItem *view = nullptr;
    QQuickItem *input = nullptr;
    QObject *model = nullptr;

    QQuickItem *focused() const { return h.window->activeFocusItem(); }
    QString focusedName() const
    {
        QQuickItem *item = focused();
        return item ? item->objectName() + " (" + item->metaObject()->className() + ")" : QStringLiteral("nothing");
    }
    bool shows(const char *name) const { return visibleItem(view, QString::fromLatin1(name)) != nullptr; }
    bool editing() const { return input->hasActiveFocus(); }
    // The keyboard is on an item of this screen that the listener sees.
    bool focusOnScreen() const
    {
        QQuickItem *item = focused();
        return item && item != view && view->isAncestorOf(item) && showsInWindow(item);
    }
};

void click(Screen &s, QQuickItem *item, QPointF at = {-1, -1})
{
    ASSERT_TRUE(item);
    s.h.click(item, at);
}

// A way of ending the field's editing while the recent searches show under it.
struct EndCase {
    const char *name;
    std::function<void(Screen &)> act;
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

const EndCase kEndCases[] = {
    {"Escape", [](Screen &s) { QTest::keyClick(s.h.window.get(), Qt::Key_Escape); }},
    {"EscapeFromTheRecentList", [](Screen &s) {
         QTest::keyClick(s.h.window.get(), Qt::Key_Tab);
         ASSERT_EQ(s.focused(), s.h.named("clearRecents"));
         QTest::keyClick(s.h.window.get(), Qt::Key_Escape);
     }},
    {"ClickOnTheTitle", [](Screen &s) { click(s, s.h.named("searchTitle")); }},
    // Below the last recent search, in the list's own empty space.
    {"ClickBelowTheRecentSearches", [](Screen &s) {
         QQuickItem *list = visibleItem(s.view, "recentSearches");
         ASSERT_TRUE(list);
         click(s, list, QPointF(list->width() / 2, list->height() - 40));
     }},
    {"ClickOnTheRecentHeading", [](Screen &s) {
         QQuickItem *list = visibleItem(s.view, "recentSearches");
         ASSERT_TRUE(list);
         click(s, list, QPointF(30, 8));
     }},
};

class SearchFocus : public ::testing::Test {
protected:
    void open(const QStringList &recents)
    {
        for (auto it = recents.crbegin(); it != recents.crend(); ++it)
            f.state->addRecentSearch(*it);
        ASSERT_TRUE(h.load(kTabs));
        ASSERT_TRUE(activateWindow(h.window.get()));
        s.view = h.find<QQuickItem>("searchView");
        ASSERT_TRUE(s.view);
        s.input = s.view->property("field").value<QQuickItem *>()->property("input").value<QQuickItem *>();
        s.model = s.view->property("model").value<QObject *>();
        ASSERT_TRUE(s.input && s.model);
    }

    // A click in the field: the recent searches come up under it.
    void startEditing()
    {
        click(s, s.input);
        ASSERT_TRUE(s.editing());
        ASSERT_TRUE(waitUntil([&] { return s.shows("recentSearches"); }));
        ASSERT_FALSE(s.shows("browseGrid"));
    }

    BrowseFixture f;
    BrowseQmlHarness h{f, 390, 844};
    Screen s{h};
};

class SearchFocusEnds : public SearchFocus, public ::testing::WithParamInterface<EndCase> {};

} // namespace

TEST_P(SearchFocusEnds, BringsTheGenresBackWithTheKeyboardOnTheScreen)
{
    open({"harbour"});
    startEditing();

    GetParam().act(s);
    ASSERT_TRUE(waitUntil([&] { return s.shows("browseGrid"); })) << "the recent searches stay up";
    EXPECT_FALSE(s.shows("recentSearches"));
    EXPECT_FALSE(s.editing());
    EXPECT_FALSE(s.view->property("field").value<QQuickItem *>()->property("isFocused").toBool());
    EXPECT_TRUE(s.focusOnScreen()) << "the keyboard is on " << s.focusedName().toStdString();
    EXPECT_EQ(s.focused(), h.named("searchTitle")) << "the keyboard is on " << s.focusedName().toStdString();
    EXPECT_EQ(f.state->recentSearches(), QStringList{"harbour"}) << "nothing searched or removed on the way";

    // From there the keyboard goes on into the screen: Tab reaches the field, which brings the
    // recent searches up again.
    QTest::keyClick(h.window.get(), Qt::Key_Tab);
    EXPECT_TRUE(s.editing()) << "Tab went to " << s.focusedName().toStdString();
    EXPECT_TRUE(waitUntil([&] { return s.shows("recentSearches"); }));
}

INSTANTIATE_TEST_SUITE_P(Ways, SearchFocusEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

// A click on a control under the field is that control's: a recent search runs (the field
// keeps the keyboard), a genre tile searches, the field's own clear button clears.
TEST_F(SearchFocus, ClicksOnControlsKeepTheFieldEditing)
{
    open({"harbour"});
    startEditing();
    click(s, h.named("recent-harbour"));
    EXPECT_EQ(s.model->property("query").toString(), "harbour");
    EXPECT_TRUE(s.editing());

    click(s, h.named("clearButton"));
    EXPECT_EQ(s.model->property("query").toString(), "");
    EXPECT_TRUE(s.editing());
    ASSERT_TRUE(waitUntil([&] { return s.shows("recentSearches"); }));

    // With no recent search the genres show under the editing field and take their clicks.
    click(s, h.named("clearRecents"));
    ASSERT_TRUE(waitUntil([&] { return s.shows("browseGrid"); }));
    EXPECT_TRUE(s.editing());
    click(s, h.named("genreTile-Jazz"));
    EXPECT_EQ(s.model->property("query").toString(), "Jazz");
    EXPECT_TRUE(s.editing());
}

// Over a query's results Escape ends the editing too; the results stay and the keyboard moves
// on to the first control under the field.
TEST_F(SearchFocus, EscapeOverResultsKeepsThemAndMovesOn)
{
    open({"harbour"});
    startEditing();
    h.type("harbour");
    ASSERT_TRUE(waitUntil([&] { return s.shows("songResult-0"); }));

    QTest::keyClick(h.window.get(), Qt::Key_Escape);
    EXPECT_FALSE(s.editing());
    EXPECT_TRUE(s.shows("songResult-0"));
    EXPECT_EQ(s.model->property("query").toString(), "harbour");
    EXPECT_TRUE(s.focusOnScreen()) << "the keyboard is on " << s.focusedName().toStdString();
    EXPECT_EQ(s.focused(), h.named("chip-All")) << "the keyboard is on " << s.focusedName().toStdString();
}

// Leaving the tab while the field is editing (by keys or a click) and coming back shows the
// genres: the field is not left holding the keyboard for the return.
TEST_F(SearchFocus, ComingBackToTheTabShowsTheGenres)
{
    for (const bool fromRecentList : {false, true}) {
        SCOPED_TRACE(fromRecentList ? "keyboard in the recent list" : "keyboard in the field");
        open({"harbour"});
        startEditing();
        if (fromRecentList) {
            QTest::keyClick(h.window.get(), Qt::Key_Tab);
            ASSERT_EQ(s.focused(), h.named("clearRecents"));
        }

        h.root->setProperty("tab", 0);
        ASSERT_TRUE(waitUntil([&] { return !s.view->isVisible() && s.focused() && s.focused()->isVisible(); }));
        EXPECT_FALSE(s.input->hasActiveFocus());

        h.root->setProperty("tab", 1);
        ASSERT_TRUE(s.view->isVisible());
        EXPECT_TRUE(waitUntil([&] { return s.shows("browseGrid"); })) << "the recent searches came back";
        EXPECT_FALSE(s.shows("recentSearches"));
        EXPECT_FALSE(s.editing()) << "the keyboard is on " << s.focusedName().toStdString();

        // A new round starts from a fresh screen.
        delete h.root;
        h.root = nullptr;
        f.state->setRecentSearches({});
    }
}

// As drawn, at the window sizes the app runs in and in each theme: the accent outline the
// editing field has goes once a click lands away from it, and the genre tiles are painted where
// the recent searches were. Pictures: <artifacts>/search-click-away-<theme>-<size>-x<scale>.png.
TEST(SearchFocusPicture, AClickAwayRemovesTheOutlineAndPaintsTheGenres)
{
    struct ThemeGuard {
        ~ThemeGuard() { ThemeManager::shared().setCurrent(SorvaneTheme::Dark); }
    } guard;
    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    const QSize sizes[] = {{390, 844}, {320, 560}, {320, 464}};
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    for (const auto &[theme, themeName] : themes) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(themeName).arg(size.width()).arg(size.height()).toStdString());
            ThemeManager::shared().setCurrent(theme);
            BrowseFixture f;
            f.state->addRecentSearch("harbour");
            BrowseQmlHarness h(f, size.width(), size.height());
            ASSERT_TRUE(h.load(kTabs));
            QQuickItem *view = h.find<QQuickItem>("searchView");
            auto *field = view->property("field").value<QQuickItem *>();
            auto *input = field->property("input").value<QQuickItem *>();
            const QRectF box = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
            // The outline's top edge, clear of the rounded corners.
            const QRectF outlineTop(box.left() + 16, box.top(), box.width() - 32, 1);
            const auto outlined = [&] { return QmlHarness::lineHolds(h.grab(), outlineTop, Palette::accent(), 24); };

            h.click(input);
            ASSERT_TRUE(waitUntil(outlined)) << "the editing field shows no outline";
            ASSERT_TRUE(visibleItem(view, "recentSearches"));

            h.click(h.named("searchTitle"));
            ASSERT_TRUE(waitUntil([&] { return !outlined(); })) << "the outline stays after a click away";
            QQuickItem *jazz = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (jazz = h.named("genreTile-Jazz")) != nullptr; }));
            const QImage picture = h.grab();
            picture.save(h.artifactPath(QStringLiteral("search-click-away-%1-%2x%3-x%4.png")
                                            .arg(themeName).arg(size.width()).arg(size.height()).arg(scale)));
            // A band across the tile above its name and left of its note: the tile's own colour.
            const QRectF tile = jazz->mapRectToScene(QRectF(0, 0, jazz->width(), jazz->height()));
            EXPECT_TRUE(QmlHarness::lineHolds(picture, QRectF(tile.left() + 14, tile.top() + 30, tile.width() / 2 - 14, 1),
                                              QColor(74, 32, 22)))
                << "no Jazz tile painted at y " << tile.top();
            EXPECT_TRUE(h.window->activeFocusItem() && h.window->activeFocusItem()->isVisible());
        }
    }
}
