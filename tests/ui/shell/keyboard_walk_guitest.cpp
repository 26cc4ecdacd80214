// A new playlist and its add-songs sheet by the keyboard alone, through the whole app: the
// dialog and the sheet hold the keyboard while open, are named by their titles, hide nothing
// they do not cover, and give the keyboard back to the control that opened them.
#include "ShellTestRig.h"

#include "QmlHarness.h"

#include <QAccessible>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class KeyboardWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window());
        ASSERT_TRUE(activateWindow(rig.window()));
    }

    QQuickItem *focused() { return rig.window()->activeFocusItem(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(rig.window(), Qt::Key(k), mods); }

    static QString nameOf(QObject *item)
    {
        QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return a ? a->text(QAccessible::Name) : QString();
    }
    // The opened piece (dialog, sheet) round the item, by its node.
    static QQuickItem *dialogOf(QQuickItem *item)
    {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(up); a && a->role() == QAccessible::Dialog)
                return up;
        return nullptr;
    }

    // Tabs forward until the keyboard is on an item the test accepts.
    bool tabUntil(const std::function<bool(QQuickItem *)> &wanted, int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            for (QQuickItem *up = focused(); up; up = up->parentItem())
                if (wanted(up))
                    return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
    bool tabTo(const QString &objectName) { return tabUntil([&](QQuickItem *i) { return i->objectName() == objectName; }); }

    ShellTestRig rig;
};

} // namespace

TEST_F(KeyboardWalk, NewPlaylistThenAddSongsHoldAndGiveBackTheKeyboard)
{
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    ASSERT_TRUE(tabTo("tabLibrary"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == 2; }));

    // The dialog, left with Escape: back on "New playlist".
    QQuickItem *newPlaylist = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (newPlaylist = rig.find("newPlaylistTile")) != nullptr; }));
    ASSERT_TRUE(tabTo("newPlaylistTile"));
    ASSERT_EQ(focused(), newPlaylist);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->inherits("QQuickTextInput") && dialogOf(focused()); }))
        << "the dialog opens in its field";
    EXPECT_EQ(nameOf(dialogOf(focused())), "New playlist");
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return focused() == newPlaylist; })) << "Escape gives the keyboard back to \"New playlist\"";

    // Made with Return in the field: back on "New playlist" again.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->inherits("QQuickTextInput") && dialogOf(focused()); }));
    for (const QChar c : QStringLiteral("Road trip"))
        QTest::keyClick(rig.window(), c.toLatin1());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.state().playlists().size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return focused() == newPlaylist; })) << "after \"Create\" the keyboard is on \"New playlist\"";

    // Open the new playlist, then its add-songs sheet.
    ASSERT_TRUE(tabUntil([&](QQuickItem *i) { return nameOf(i).startsWith("Road trip"); }));
    key(Qt::Key_Return);
    QQuickItem *addSongs = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (addSongs = rig.find("addSongsRow")) && !inStackTransition(addSongs); }));
    ASSERT_TRUE(tabTo("addSongsRow"));
    key(Qt::Key_Return);
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = ShellTestRig::findIn(rig.window()->contentItem(), "addSongsSheet"))
                                       && sheet->property("open").toBool() && focused() && sheet->isAncestorOf(focused()); }))
        << "the sheet opens with the keyboard";
    EXPECT_EQ(nameOf(dialogOf(focused())), "Add songs");
    ASSERT_TRUE(waitUntil([&] { return QAccessible::queryAccessibleInterface(addSongs)->state().invisible; }))
        << "the page under the settled sheet is not showing";
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        ASSERT_TRUE(focused() && sheet->isAncestorOf(focused())) << "Tab " << i + 1 << " left the sheet";
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("open").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return focused() == addSongs; })) << "Escape gives the keyboard back to \"Add songs\"";
}

// Ctrl+Q quits through the event loop (so pending writes are saved at its end) wherever the
// keyboard is: a screen before sign-in, a text field, an open dialog.
TEST_F(KeyboardWalk, CtrlQQuitsFromEveryPlace)
{
    // The engine would end this test's process: its quit is only counted here.
    QObject::disconnect(rig.engine.get(), &QQmlEngine::quit, nullptr, nullptr);
    QSignalSpy quits(rig.engine.get(), &QQmlEngine::quit);
    const auto quitsFromHere = [&](const char *where) {
        SCOPED_TRACE(where);
        const qsizetype before = quits.size();
        key(Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return quits.size() == before + 1; }));
    };

    ASSERT_TRUE(rig.settle());
    quitsFromHere("the first screen");

    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    ASSERT_TRUE(tabTo("tabSearch"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == 1; }));
    ASSERT_TRUE(tabUntil([](QQuickItem *i) { return i->inherits("QQuickTextInput"); }));
    quitsFromHere("the search field");

    ASSERT_TRUE(tabTo("tabLibrary"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return main->property("tab").toInt() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return rig.find("newPlaylistTile") != nullptr; }));
    ASSERT_TRUE(tabTo("newPlaylistTile"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused() && dialogOf(focused()); }));
    quitsFromHere("the new playlist dialog");
}
