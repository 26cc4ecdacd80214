// The keyboard rule of everything that opens over a screen, once per piece: a dialog, each kind
// of sheet and the overflow menu keep Tab and Shift+Tab on their own controls, are named by
// their title, hide what they cover when they cover it, and give the keyboard back to the
// control that opened them when they close (or, that control gone, to the nearest one left).
#include "FocusPicture.h"
#include "Palette.h"
#include "QmlHarness.h"
#include "TestSupport.h"
#include "Theme.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// A page with the opener between two other buttons, and the piece under test, opened by the
// opener and closed by Escape. `%1` is the piece.
QByteArray page(const char *imports, const char *piece)
{
    return QStringLiteral(R"(
import QtQuick
import Sorvane.Design
%1
Item {
    id: page
    property bool showing: false
    Column {
        y: 60
        PressableStyle { objectName: "before"; width: 200; height: 44; Text { text: "Before" } }
        PressableStyle {
            id: opener
            objectName: "opener"; width: 200; height: 44
            action: function() {
                page.showing = true
                if (typeof piece.popup === "function")
                    piece.popup(opener, 0, opener.height)
                else if (typeof piece.open === "function")
                    piece.open()
            }
            Text { text: "Open" }
        }
        PressableStyle { objectName: "after"; width: 200; height: 44; Text { text: "After" } }
    }
    %2
}
)")
        .arg(QString::fromLatin1(imports), QString::fromLatin1(piece))
        .toUtf8();
}

// Three controls of a sheet's own.
constexpr const char *kSheetContent = R"(Component {
            Column {
                readonly property string title: "Pick songs"
                y: 30
                PressableStyle { objectName: "one"; width: 200; height: 44; Text { text: "One" } }
                PressableStyle { objectName: "two"; width: 200; height: 44; Text { text: "Two" } }
                PressableStyle { objectName: "three"; width: 200; height: 44; Text { text: "Three" } }
            }
        })";

struct Piece {
    const char *label;
    QByteArray qml;
    QString title;
    bool covers;   // settles over the whole page
};

QList<Piece> pieces()
{
    const QString content = QString::fromLatin1(kSheetContent);
    return {
        {"dialog", page("", R"(AlertDialog {
            id: piece
            title: "New playlist"
            hasField: true
            buttons: [{ text: "Cancel", role: "cancel" }, { text: "Create", role: "" }]
            onClosed: page.showing = false
        })"),
         QStringLiteral("New playlist"), false},
        {"page sheet", page("import Sorvane.Browse", QStringLiteral(R"(BrowseSheet {
            id: piece
            host: page
            open: page.showing
            onDismissed: page.showing = false
            content: %1
        })").arg(content).toUtf8().constData()),
         QStringLiteral("Pick songs"), true},
        {"player sheet", page("import Sorvane.Player", QStringLiteral(R"(Sheet {
            id: piece
            open: page.showing
            onClosed: page.showing = false
            content: %1
        })").arg(content).toUtf8().constData()),
         QStringLiteral("Pick songs"), true},
        {"library sheet", page("import Sorvane.Library", R"(LibrarySheet {
            id: piece
            title: "Edit profile"
            onClosed: page.showing = false
            Column {
                y: 30
                PressableStyle { objectName: "one"; width: 200; height: 44; Text { text: "One" } }
                PressableStyle { objectName: "two"; width: 200; height: 44; Text { text: "Two" } }
            }
        })"),
         QStringLiteral("Edit profile"), true},
        {"overflow menu", page("", R"(OverflowMenu {
            id: piece
            entries: [{ text: "Share", symbol: "square.and.arrow.up", action: function() {} },
                      { text: "Rename", symbol: "pencil", action: function() {} }]
            onClosed: page.showing = false
        })"),
         QStringLiteral("More"), false},
    };
}

QAccessibleInterface *accessible(QObject *item) { return item ? QAccessible::queryAccessibleInterface(item) : nullptr; }

// The nearest node round the item that stands for an opened piece.
QAccessibleInterface *pieceNodeOf(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem())
        if (QAccessibleInterface *a = accessible(up); a && (a->role() == QAccessible::Dialog || a->role() == QAccessible::PopupMenu))
            return a;
    return nullptr;
}

class ModalFocusTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(ModalFocusTest, HoldsTheKeyboardIsNamedByItsTitleAndGivesItBack)
{
    const Piece piece = pieces().at(GetParam());
    SCOPED_TRACE(piece.label);
    QmlHarness qml;
    QQuickItem *root = qml.load(piece.qml);
    ASSERT_TRUE(root);
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *opener = qml.named("opener");
    QQuickItem *before = qml.named("before");
    ASSERT_TRUE(opener && before);
    opener->forceActiveFocus(Qt::TabFocusReason);
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    const auto onPage = [&](QQuickItem *item) { return item && root->isAncestorOf(item) && !pieceNodeOf(item); };

    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused() && pieceNodeOf(focused()) && focused()->activeFocusOnTab(); }))
        << "opens with the keyboard on a control of its own";
    EXPECT_EQ(pieceNodeOf(focused())->text(QAccessible::Name), piece.title);
    if (piece.covers) {
        EXPECT_TRUE(waitUntil([&] { return accessible(before)->state().invisible; })) << "what it covers is not showing";
        EXPECT_FALSE(pieceNodeOf(focused())->state().invisible);
    }

    // Round and round, both ways, and never onto the page beneath.
    for (int i = 0; i < 16; ++i) {
        const bool back = i >= 8;
        QTest::keyClick(qml.window.get(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(focused() && pieceNodeOf(focused())) << "press " << i << " left it";
        ASSERT_FALSE(onPage(focused())) << "press " << i;
    }

    QTest::keyClick(qml.window.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !root->property("showing").toBool(); })) << "Escape closes it";
    EXPECT_TRUE(waitUntil([&] { return focused() == opener; })) << "the keyboard is back on the opener";
    QTest::qWait(50);
    EXPECT_EQ(focused(), opener) << "and stays there";
    EXPECT_FALSE(accessible(before)->state().invisible) << "the page shows again";
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, ModalFocusTest, ::testing::Range(0, int(pieces().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             std::string name = pieces().at(info.param).label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A menu's item reached from the keyboard shows a ring inside it, whole and standing out from
// the menu round it, in every theme: its lighter fill alone is barely seen.
TEST(ModalFocus, AMenuItemFromTheKeyboardShowsItsRing)
{
    QmlHarness qml;
    QQuickItem *root = qml.load(pieces().last().qml);
    ASSERT_TRUE(root);
    ASSERT_TRUE(activateWindow(qml.window.get()));
    qml.named("opener")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    ASSERT_TRUE(waitUntil([&] { return focused() && pieceNodeOf(focused()) && focused()->activeFocusOnTab(); }));
    QTest::keyClick(qml.window.get(), Qt::Key_Down);
    QQuickItem *item = focused();
    ASSERT_TRUE(item && item->inherits("QQuickMenuItem")) << (item ? item->metaObject()->className() : "nothing");
    QQuickItem *ring = focusRingOf(item);
    ASSERT_TRUE(ring);
    expectRingShowsInEveryTheme(ring, "menu-item-focus");
}

// The control that opened a dialog went with what the dialog did (a list entry that "Create"
// replaced): the keyboard goes to the first control still shown where it was.
TEST(ModalFocus, AnOpenerThatIsGoneHandsTheKeyboardToTheNearestControl)
{
    QmlHarness qml;
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Item {
    property bool made: false
    Column {
        y: 60
        PressableStyle { objectName: "newButton"; width: 200; height: 44; Text { text: "New" } }
        Loader {
            active: !parent.parent.made
            sourceComponent: PressableStyle {
                objectName: "entry"; width: 200; height: 44
                action: function() { dialog.open() }
                Text { text: "Entry" }
            }
        }
    }
    AlertDialog {
        id: dialog
        title: "Rename"
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Save", role: "", action: function() { made = true } }]
    }
}
)");
    ASSERT_TRUE(root);
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *entry = qml.named("entry");
    ASSERT_TRUE(entry);
    entry->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    QQuickItem *save = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (save = qml.named("alertButton-Save")) && save->isVisible(); }));
    save->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == qml.named("newButton"); }))
        << "focus is on " << (qml.window->activeFocusItem() ? qml.window->activeFocusItem()->metaObject()->className() : "nothing");
}

// The dialog and a page sheet as drawn in each theme (modal-<piece>-<theme>.png): the panel
// is on the theme's card colour over the dimmed page.
TEST(ModalFocus, DialogAndSheetDrawOnTheCardInEachTheme)
{
    using namespace sorvane;
    for (const int index : {0, 1}) {
        const Piece piece = pieces().at(index);
        for (SorvaneTheme::Value theme : SorvaneTheme::allCases()) {
            ThemeManager::shared().setCurrent(theme);
            const QString name = SorvaneTheme::rawValue(theme).toLower();
            SCOPED_TRACE((QString::fromLatin1(piece.label) + " " + name).toStdString());
            QmlHarness qml;
            QQuickItem *root = qml.load(piece.qml);
            ASSERT_TRUE(root);
            QQuickItem *opener = qml.named("opener");
            opener->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(qml.window.get(), Qt::Key_Return);
            QQuickItem *panel = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                QQuickItem *now = qml.window->activeFocusItem();
                for (QQuickItem *up = now; up && !panel; up = up->parentItem())
                    if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(up); a && a->role() == QAccessible::Dialog)
                        panel = up;
                return panel != nullptr;
            }));
            qml.settle(700);
            const QImage shot = qml.grab();
            shot.save(QmlHarness::artifactPath(QStringLiteral("modal-%1-%2.png").arg(QString::fromLatin1(piece.label).replace(' ', '-'), name)));
            // A point inside the panel, clear of its controls: just above its bottom edge.
            const QPointF at = panel->mapToScene(QPointF(panel->width() - 12, panel->height() - (index == 0 ? 50 : 12)));
            const QColor seen = shot.pixelColor((at * shot.devicePixelRatio()).toPoint());
            const QColor card = Palette::colorsFor(theme).card;
            EXPECT_LE(std::abs(seen.red() - card.red()) + std::abs(seen.green() - card.green()) + std::abs(seen.blue() - card.blue()), 12)
                << seen.name().toStdString() << " where the card " << card.name().toStdString() << " was expected";
        }
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}
