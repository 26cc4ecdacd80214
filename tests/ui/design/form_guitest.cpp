// The form rule every form follows: it opens on its first field, Return walks the fields and
// submits from the last one (only when the button would take a tap), and a message that
// answers an action reaches a screen reader.
#include "DesignQmlHarness.h"

#include "AccessibleTree.h"
#include "TestSupport.h"
#include "Theme.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QByteArray kForm = R"(
import QtQuick
import Sorvane.Design
Item {
    id: root
    width: 390; height: 500
    property int submitted: 0
    property bool ready: false
    property bool busy: false
    property bool lineIsAlert: true
    property alias message: line.text
    Column {
        width: parent.width
        spacing: 8
        SorvaneField { id: first; objectName: "first"; width: parent.width; placeholder: "Email" }
        FormMessage { id: line; objectName: "line"; width: parent.width; isAlert: root.lineIsAlert }
        SorvaneField { id: second; objectName: "second"; width: parent.width; placeholder: "Password"; isSecure: true }
        PrimaryButton {
            id: button; objectName: "button"; width: parent.width; title: "Go"
            isEnabled: root.ready; isLoading: root.busy
            action: function() { root.submitted++ }
        }
    }
    SorvaneForm { fields: [first, second]; submitButton: button; messages: [line] }
}
)";

class Form : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        root = qml.load(kForm);
        ASSERT_TRUE(root);
        ASSERT_TRUE(activateWindow(qml.window.get()));
    }

    QQuickItem *focused() const { return qml.window->activeFocusItem(); }
    // Whether the keyboard is in the named item (a field's input counts as the field).
    bool focusIn(const char *name) const
    {
        for (QQuickItem *up = focused(); up; up = up->parentItem())
            if (up->objectName() == QLatin1String(name))
                return true;
        return false;
    }
    void key(int k) { QTest::keyClick(qml.window.get(), Qt::Key(k)); }
    int submitted() const { return root->property("submitted").toInt(); }

    DesignQmlHarness qml;
    QQuickItem *root = nullptr;
};

TEST_F(Form, OpensOnTheFirstFieldAndReturnWalksToSubmit)
{
    ASSERT_TRUE(waitUntil([&] { return focusIn("first"); })) << "the form opens with the keyboard in its first field";

    key(Qt::Key_Return);
    EXPECT_TRUE(focusIn("second")) << "Return in an earlier field moves on";

    // The last field presses the button as a tap would: not while it is disabled or busy.
    key(Qt::Key_Return);
    EXPECT_EQ(submitted(), 0) << "disabled";
    root->setProperty("ready", true);
    root->setProperty("busy", true);
    key(Qt::Key_Return);
    EXPECT_EQ(submitted(), 0) << "busy";
    root->setProperty("busy", false);
    key(Qt::Key_Return);
    EXPECT_EQ(submitted(), 1);
    key(Qt::Key_Enter);
    EXPECT_EQ(submitted(), 2) << "the keypad's Enter too";
    EXPECT_TRUE(focusIn("second"));
}

// A message in answer to an action is an alert named by its text; while the listener is at
// the form by keyboard it takes the keyboard, so the reader says it, and Tab goes on to the
// next field. Neither a pointer user's typing nor a line that follows typing is interrupted.
TEST_F(Form, AnAnswerIsReadOutAndStaysInTheTree)
{
    struct Case {
        const char *what;
        bool byKeyboard;
        bool isAlert;
        bool takesKeyboard;
    };
    const Case cases[] = {
        {"by keyboard", true, true, true},
        {"by pointer", false, true, false},
        {"a line that follows typing", true, false, false},
    };
    ASSERT_TRUE(waitUntil([&] { return focusIn("first"); }));
    QQuickItem *line = qml.named("line", false);
    ASSERT_TRUE(line);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        root->setProperty("message", QString());
        root->setProperty("lineIsAlert", c.isAlert);
        qml.named("second")->property("input").value<QQuickItem *>()->forceActiveFocus();
        if (c.byKeyboard)
            key(Qt::Key_Shift);
        else
            qml.click(qml.named("button"));

        root->setProperty("message", QStringLiteral("Wrong email or password"));
        const QAccessible::Role role = c.isAlert ? QAccessible::AlertMessage : QAccessible::StaticText;
        const auto said = [&] { return nodeNow(qml.window.get(), role, "Wrong email or password"); };
        ASSERT_TRUE(waitUntil([&] { return said().has_value(); }));
        if (c.takesKeyboard) {
            ASSERT_TRUE(waitUntil([&] { return focused() == line; }));
            EXPECT_TRUE(said()->state.focused)
                << "the reader is told the keyboard is on the message";
            key(Qt::Key_Tab);
            EXPECT_TRUE(focusIn("second")) << "Tab goes on from the message";
        } else {
            // The announcement is a queued call: let it run.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(focusIn("second"));
        }
    }

    // Empty, the line is nothing to a reader.
    root->setProperty("message", QString());
    for (const AccessibleNode &n : accessibleTree(qml.window.get()))
        EXPECT_NE(n.object, line) << "an empty message line in the tree";
}

} // namespace
