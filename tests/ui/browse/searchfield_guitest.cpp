// The search field as its owners use it: text bound both ways, the clear button, focus and
// submit reported through optional handlers.

#include <gtest/gtest.h>

#include "QmlHarness.h"

#include <QAccessible>

#include <string>

namespace {

// Each test gets a fresh fixture, window and QML scene. The owner item binds `query` to the
// field's text in both directions, logs each focus change as a bool, and counts submits. A second
// field, `bare`, has no handlers at all. `field` is left pointing at the wired field.
class SearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = qml.load(R"(
import QtQuick
import Sorvane.Browse
Item {
    id: owner
    property string query: ""
    property var focusChanges: []
    property int submits: 0
    readonly property alias field: field
    readonly property alias bare: bare
    width: 375; height: 200
    SearchField {
        id: field
        x: 16; y: 16; width: 343
        placeholder: "Artists, songs, albums"
        text: owner.query
        onTextChanged: owner.query = text
        onFocusChange: (focused) => owner.focusChanges = owner.focusChanges.concat([focused])
        onSubmit: owner.submits += 1
    }
    SearchField { id: bare; x: 16; y: 100; width: 343 }
}
)",
                        false);
        // A fatal failure in SetUp skips the test body, so the tests never run with a null `root`
        // or `field`.
        ASSERT_TRUE(root);
        // The field is reached through the owner's readonly alias. The QVariant carries the item
        // pointer, which `value<QQuickItem *>()` unwraps.
        field = root->property("field").value<QQuickItem *>();
    }

    // Depth-first search over visual children (`childItems`, not QObject children), testing the
    // item itself first. It returns the first match in child order, or nullptr when no item
    // carries the name.
    static QQuickItem *named(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = named(child, name))
                return found;
        return nullptr;
    }

    // The search runs on every call, so each check sees the button as it is at that moment rather
    // than a cached pointer.
    QQuickItem *clearButton() { return named(field, "clearButton"); }

    void tap(QQuickItem *item) { qml.click(item); }

    // The window size matches the owner's declared 375x200, so both fields at x 16 with width 343
    // lie fully inside it and can be tapped.
    sorvane::test::QmlHarness qml{375, 200};
    QQuickItem *root = nullptr;
    QQuickItem *field = nullptr;
};

} // namespace

TEST_F(SearchFieldTest, ClearButtonFollowsTheRawTextAndEmptiesTheOwnersQuery)
{
    // The query starts as "", so the button starts hidden.
    EXPECT_FALSE(clearButton()->isVisible());
    tap(field);
    ASSERT_TRUE(field->property("isFocused").toBool());

    // Key clicks go to the window's active focus item, which is why the field had to be focused
    // first by the tap.
    QTest::keyClick(qml.window.get(), Qt::Key_Space);
    EXPECT_EQ(root->property("query").toString(), " ");
    EXPECT_TRUE(clearButton()->isVisible()) << "a single blank already counts";

    // Every character is sent as its own key click, including the space inside "Night Owls", and
    // each one is appended to the leading blank.
    for (const char c : std::string("Night Owls"))
        QTest::keyClick(qml.window.get(), c);
    EXPECT_EQ(root->property("query").toString(), " Night Owls") << "no correction, no capitals added";

    // The clear button is tapped, not a key, so the test also covers whether focus and the submit
    // count survive a pointer press.
    tap(clearButton());
    EXPECT_EQ(root->property("query").toString(), "");
    EXPECT_FALSE(clearButton()->isVisible());
    EXPECT_TRUE(field->property("isFocused").toBool()) << "clearing keeps the focus";
    EXPECT_EQ(root->property("submits").toInt(), 0);

    // The owner's query drives the field too.
    root->setProperty("query", "abc");
    // This shows the other direction of the binding: writing the owner's property updates the
    // field's text.
    EXPECT_EQ(field->property("text").toString(), "abc");

    // By keyboard: Tab from the text reaches the button, a reader can press it, and Return
    // empties the field and gives it the keyboard back.
    tap(field);
    // One Tab from the text input should move active focus to the clear button, which is visible
    // again because the query is "abc".
    QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_EQ(qml.window->activeFocusItem(), clearButton()) << "the clear button is no Tab stop";
    // The accessibility node is what a screen reader sees, and it must report the button as
    // focusable.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(clearButton());
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->state().focusable);
    // Return on the focused button clears the text. The submit handler is not expected to fire
    // here.
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    EXPECT_EQ(root->property("query").toString(), "");
    EXPECT_TRUE(field->property("isFocused").toBool()) << "the emptied field does not take the keyboard back";
}

TEST_F(SearchFieldTest, FocusChangesAndSubmitReachTheOwnerOnlyWhenItListens)
{
    // Loading the scene must not log a focus change, so the list is still empty.
    EXPECT_TRUE(root->property("focusChanges").toList().isEmpty()) << "nothing on first display";
    tap(field);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    // Return in the focused field fires onSubmit once.
    EXPECT_EQ(root->property("submits").toInt(), 1);

    auto *bare = root->property("bare").value<QQuickItem *>();
    // Tapping the bare field takes focus from the wired one, so the owner logs `false`.
    tap(bare);   // moves the focus away; the bare field has no handlers and that is fine
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    // Return now goes to the bare field, which has no onSubmit, so the count stays at 1.
    EXPECT_EQ(root->property("submits").toInt(), 1);

    // The logged bools are mapped to "in"/"out" so a failure prints a readable sequence.
    QStringList changes;
    for (const QVariant &v : root->property("focusChanges").toList())
        changes.append(v.toBool() ? "in" : "out");
    // Exactly one gain and one loss: the first tap logs true and the tap on the bare field logs
    // false.
    EXPECT_EQ(changes, (QStringList{"in", "out"}));
}
