// Signing in and signing up with the keyboard alone, on the real AppState against a fake
// backend, reading what a screen reader would from the accessibility tree: each form opens on
// its first field, Return walks the fields and submits from the last one, the answer is read
// out, and Escape goes back to the link that opened the form.
#include "OnboardingHarness.h"

#include "AccessibleTree.h"
#include "FocusPicture.h"
#include "Palette.h"
#include "FakeBackend.h"
#include "TestSupport.h"
#include "Theme.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/notifications/NotificationCenter.h"
#include "services/FirebaseService.h"
#include "state/AppState.h"

#include <QUuid>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class SignInByKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        pointEndpointsAt(backend.baseUrl());
        backend.install();
        FirebaseService::shared().signOut();
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(tempRoot() + "/n-" + unique + ".json"));
        state = std::make_unique<AppState>(tempRoot() + "/db-" + unique + "/accounts.sqlite");
        state->setHasCompletedOnboarding(true);
        ASSERT_TRUE(qml.show("AuthFlow", state.get()));
        ASSERT_TRUE(activateWindow(qml.window.get()));
    }
    void TearDown() override
    {
        state.reset();
        FirebaseService::shared().signOut();
        NotificationCenter::setCurrent(nullptr);
        Endpoints::setCurrent(Endpoints::builtIn());
    }

    QQuickItem *focused() const { return qml.window->activeFocusItem(); }
    bool focusIn(const QString &name) const
    {
        for (QQuickItem *up = focused(); up; up = up->parentItem())
            if (up->objectName() == name)
                return true;
        return false;
    }
    // The keyboard is in the field's entry (not on its "Show" button).
    bool typingIn(const QString &field) const
    {
        QQuickItem *item = qml.find(field);
        return item && focused() == item->property("input").value<QQuickItem *>();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(qml.window.get(), Qt::Key(k), mods); }
    bool tabTo(const QString &name)
    {
        for (int i = 0; i < 40 && !focusIn(name); ++i)
            key(Qt::Key_Tab);
        return focusIn(name);
    }
    // Opens a form from its link on the landing, by keyboard; the form's screen once it is on.
    QQuickItem *open(const char *link, const char *screen)
    {
        if (!tabTo(link))
            return nullptr;
        key(Qt::Key_Return);
        return qml.waitFor(screen);
    }
    // The form's answer: read out (it holds the keyboard) and in the tree as an alert.
    void expectReadOut(const QString &text, const QString &shot = {})
    {
        ASSERT_TRUE(waitUntil([&] { return qml.textOf("errorMessage") == text; }))
            << text.toStdString() << " / shows: " << qml.textOf("errorMessage").toStdString();
        ASSERT_TRUE(waitUntil([&] { return focused() == qml.find("errorMessage"); }))
            << "the keyboard goes to the message: " << text.toStdString();
        // Once faded in: a reader leaves out what cannot be seen.
        std::vector<AccessibleNode> tree;
        ASSERT_TRUE(waitUntil([&] {
            tree = accessibleTree(qml.window.get());
            return findNode(tree, QAccessible::AlertMessage, text) != nullptr;
        })) << "not in the accessibility tree: " << text.toStdString();
        EXPECT_TRUE(findNode(tree, QAccessible::AlertMessage, text)->state.focused);
        if (!shot.isEmpty())
            expectDrawn(qml.find("errorMessage"), shot);
    }
    // The message is drawn in the accent on every theme, with the focus ring round it that
    // shows where the keyboard is; with SORVANE_EVIDENCE_DIR set, each theme's picture is kept
    // as <shot>-<theme>.
    void expectDrawn(QQuickItem *message, const QString &shot)
    {
        const char *shots = std::getenv("SORVANE_EVIDENCE_DIR");
        const std::pair<SorvaneTheme::Value, const char *> themes[] = {
            {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
        const QColor accent = Palette::accent();
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
        };
        for (const auto &[theme, name] : themes) {
            SCOPED_TRACE(name);
            ThemeManager::shared().setCurrent(theme);
            qml.settle(400);
            const QImage picture = qml.grab();
            // Under QT_SCALE_FACTOR the grab has more pixels than points, whatever ratio it states.
            const qreal dpr = qreal(picture.width()) / qml.window->width();
            const QRectF scene(message->mapToScene({0, 0}), message->size());
            int inAccent = 0;
            for (int y = int(scene.top() * dpr); y < int(scene.bottom() * dpr); ++y)
                for (int x = int(scene.left() * dpr); x < int(scene.right() * dpr); ++x)
                    inAccent += near(picture.pixelColor(x, y), accent);
            EXPECT_GT(inAccent, 20) << "the message is drawn in the accent";
            // Holding the keyboard, it shows so as a control does: its ring drawn whole, clear
            // of the text, standing out from the page.
            const RingReading ring = readRing(picture, focusRingOf(message));
            EXPECT_EQ(ring.drawn, 4) << "the message's focus ring: " << ring.sides.toStdString();
            EXPECT_GE(ring.weakest, 3.0) << ring.sides.toStdString();
            if (shots)
                picture.save(QStringLiteral("%1/%2-%3-x%4.png").arg(QString::fromLocal8Bit(shots), shot, QLatin1String(name),
                                                                    qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
        }
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    }
    // Escape goes back to the landing, with the keyboard on the link that opened the form.
    void expectBackTo(const char *screen, const char *link)
    {
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return qml.find(screen) == nullptr; })) << "Escape goes back";
        EXPECT_TRUE(waitUntil([&] { return focusIn(link); })) << "the keyboard is back on " << link;
    }

    FakeBackend backend;
    std::unique_ptr<AppState> state;
    OnboardingHarness qml;
};

TEST_F(SignInByKeyboard, WrongPasswordThenNoServerAreReadOut)
{
    backend.addConfirmedUser("ada@x.io", "right-password");
    ASSERT_TRUE(open("logInLink", "loginView"));
    ASSERT_TRUE(waitUntil([&] { return typingIn("emailField"); })) << "the form opens on its first field";
    qml.type("ada@x.io");
    key(Qt::Key_Return);
    ASSERT_TRUE(typingIn("passwordField")) << "Return moves to the next field";
    qml.type("wrong-password");
    key(Qt::Key_Return);
    expectReadOut("Wrong email or password", "login-wrong-password");
    EXPECT_EQ(backend.requestsTo("/auth/v1/token").size(), 1) << "Return in the last field logs in, once";

    // Tab from the message reaches the password again; a second attempt is read out anew.
    backend.setUnreachable(true);
    key(Qt::Key_Tab);
    ASSERT_TRUE(typingIn("passwordField"));
    key(Qt::Key_Return);
    expectReadOut("Couldn't reach the server. Check your connection and try again.", "login-unreachable");
    EXPECT_FALSE(state->isLoggedIn());

    expectBackTo("loginView", "logInLink");
}

TEST_F(SignInByKeyboard, SignUpSubmitsFromConfirmPasswordOnlyWhenItCould)
{
    ASSERT_TRUE(open("signUpLink", "signUpView"));
    ASSERT_TRUE(waitUntil([&] { return typingIn("nameField"); })) << "the form opens on its first field";
    const std::pair<const char *, const char *> fields[] = {
        {"nameField", "Night Owl"}, {"emailField", "owl@x.i"}, {"passwordField", "secret123"}, {"confirmField", "secret123"}};
    for (const auto &[field, text] : fields) {
        ASSERT_TRUE(typingIn(field)) << "Return moved on to " << field;
        qml.type(text);
        key(Qt::Key_Return);
    }
    // The terms are not accepted: the button would refuse a tap, and so does Return.
    EXPECT_TRUE(typingIn("confirmField"));
    EXPECT_TRUE(qml.textOf("errorMessage").isEmpty());
    ASSERT_TRUE(tabTo("termsRow"));
    key(Qt::Key_Space);
    // Back past the field's "Show" to its entry.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(typingIn("confirmField"));
    key(Qt::Key_Return);
    // An address the state refuses (a one-letter ending), though the form let it through.
    expectReadOut("That doesn't look like a valid email address", "signup-invalid-email");

    expectBackTo("signUpView", "signUpLink");
}

} // namespace
