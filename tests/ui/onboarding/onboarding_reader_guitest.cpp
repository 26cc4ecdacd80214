// The first-run and sign-in screens as a screen reader and a keyboard listener meet them:
// every text in the tree with its role (titles as headings, the features as a list, the
// profile's name), the passwords' mismatch as an alert that describes its field, the Show
// buttons named with their field; profile set-up's bio taking every click in its box and
// showing its ring; and focus rings that keep clear of the letters they go round.
#include "OnboardingHarness.h"

#include "OnboardingModel.h"
#include "Theme.h"

#include "FocusPicture.h"
#include "OnboardingFakes.h"
#include "ReaderTree.h"
#include "TestSupport.h"

#include "state/AppState.h"

#include <QUuid>

#include <cmath>
#include <functional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QString uniquePath(const QString &name)
{
    return tempRoot() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-" + name;
}

using Node = HeardNode;

// The name a reader hears for the item; none when it is not in the reader's tree.
QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
    return node ? node->text(QAccessible::Name) : QString();
}


struct ReaderCase {
    const char *what;
    const char *type;   // the Sorvane.Onboarding screen shown
    // Brings the screen to the state read; null: as it opens.
    std::function<void(OnboardingHarness &)> prepare;
    const char *page;   // the part whose every text is read (the screen when null)
    QList<Node> nodes;
    QList<Node> absent;   // nodes the reader must not find
};

void toPage(OnboardingHarness &qml, int page, const char *name)
{
    auto *model = qml.root->property("model").value<OnboardingModel *>();
    ASSERT_TRUE(model);
    model->setPage(page);
    // Settled in place, cards risen.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *item = qml.find(name);
        return item && std::abs(item->mapToScene({0, 0}).x()) < 0.5;
    }));
}

void mismatched(OnboardingHarness &qml)
{
    qml.enter("passwordField", "secret123");
    qml.enter("confirmField", "secret");
}

const QString kMismatch = QStringLiteral("Passwords don't match");

class ReaderSays : public ::testing::TestWithParam<ReaderCase> {
protected:
    void SetUp() override
    {
        freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        account.setUser({{"name", "Tulip Green"}, {"email", "tulip@example.com"}});
        account.setPendingVerification(QVariantMap{{"email", "tulip@example.com"}});
    }
    AppState state{uniquePath("accounts.sqlite")};
    FakeAccountState account;
    OnboardingHarness qml;
};

TEST_P(ReaderSays, EveryTextWithItsRole)
{
    const ReaderCase &c = GetParam();
    // The first-run pages read the state's genres; the sign-in screens call the account side.
    QObject *appState = QByteArray(c.type) == "OnboardingFlow" ? static_cast<QObject *>(&state) : &account;
    ASSERT_TRUE(qml.show(c.type, appState));
    if (c.prepare)
        c.prepare(qml);
    QList<ReaderNode> nodes;
    const auto missing = [&] {
        nodes = readerNodes(qml.window.get());
        for (const Node &want : c.nodes) {
            const ReaderNode *node = readerNode(nodes, want.role, want.name);
            if (!node || (!want.description.isEmpty() && node->description != want.description))
                return true;
        }
        return false;
    };
    // Cards rise and messages fade in: a reader leaves out what cannot be seen yet.
    EXPECT_TRUE(waitUntil([&] { return !missing(); })) << readerDump(nodes).toStdString();
    for (const Node &want : c.nodes) {
        const ReaderNode *node = readerNode(nodes, want.role, want.name);
        EXPECT_TRUE(node) << "no node " << int(want.role) << " '" << want.name.toStdString() << "'";
        if (node && !want.description.isEmpty())
            EXPECT_EQ(node->description, want.description) << want.name.toStdString();
    }
    for (const Node &gone : c.absent)
        EXPECT_FALSE(readerNode(nodes, gone.role, gone.name)) << gone.name.toStdString();
    QQuickItem *part = c.page ? qml.find(c.page) : qml.root;
    ASSERT_TRUE(part);
    EXPECT_TRUE(unheardTexts(part).isEmpty()) << readerList(unheardTexts(part));
}

QList<Node> featureNodes()
{
    QList<Node> out{{QAccessible::Heading, "Crafted for listeners", {}}, {QAccessible::List, {}, {}}};
    for (const QVariant &feature : OnboardingModel::features()) {
        const QVariantMap f = feature.toMap();
        out.append({QAccessible::ListItem, f.value("title").toString(), f.value("subtitle").toString()});
    }
    return out;
}

const QString kUsernameRule = QStringLiteral("3\u201324 characters: lowercase letters, numbers, dots, underscores.");

const ReaderCase kReaderCases[] = {
    {"Welcome", "OnboardingFlow", nullptr, "welcomePage",
     {{QAccessible::Heading, "Sorvane", {}}, {QAccessible::StaticText, "Music, taken personally.", {}},
      {QAccessible::StaticText, "Page 1 of 4", {}}},
     {}},
    {"Values", "OnboardingFlow", [](OnboardingHarness &qml) { toPage(qml, 1, "valuePropPage"); }, "valuePropPage",
     featureNodes() << Node{QAccessible::StaticText, "Page 2 of 4", {}}, {{QAccessible::StaticText, "Page 1 of 4", {}}}},
    {"Genres", "OnboardingFlow", [](OnboardingHarness &qml) { toPage(qml, 2, "genrePickerPage"); }, "genrePickerPage",
     {{QAccessible::Heading, "What do you listen to?", {}},
      {QAccessible::StaticText, "Pick your favorite genres to tune your feed.", {}}},
     {}},
    {"Notifications", "OnboardingFlow", [](OnboardingHarness &qml) { toPage(qml, 3, "notificationsPage"); },
     "notificationsPage",
     {{QAccessible::Heading, "Don't miss a drop", {}},
      {QAccessible::StaticText, "New releases from artists you follow", {}},
      {QAccessible::StaticText, "Downloads ready for offline listening", {}}},
     {}},
    {"Landing", "AuthLandingView", nullptr, nullptr,
     {{QAccessible::Heading, "Sorvane", {}}, {QAccessible::StaticText, "Every play makes it more yours.", {}}}, {}},
    {"LogIn", "LoginView", nullptr, nullptr,
     {{QAccessible::Heading, "Log in", {}}, {QAccessible::StaticText, "Welcome back.", {}},
      {QAccessible::Button, "Show password", {}}},
     {{QAccessible::Button, "Show", {}}}},
    {"LogInPasswordShown", "LoginView",
     [](OnboardingHarness &qml) { qml.click(qml.find("passwordField")->findChild<QQuickItem *>("revealToggle")); },
     nullptr, {{QAccessible::Button, "Hide password", {}}}, {{QAccessible::Button, "Show password", {}}}},
    {"SignUp", "SignUpView", nullptr, nullptr,
     {{QAccessible::Heading, "Create account", {}},
      {QAccessible::StaticText, "A few details and you're in.", {}},
      {QAccessible::Button, "Show password", {}},
      {QAccessible::Button, "Show password confirmation", {}}},
     {{QAccessible::AlertMessage, kMismatch, {}}}},
    {"SignUpMismatch", "SignUpView", mismatched, nullptr,
     {{QAccessible::AlertMessage, kMismatch, {}}, {QAccessible::EditableText, "Confirm password", kMismatch}}, {}},
    {"ProfileSetUp", "ProfileSetupView", nullptr, nullptr,
     {{QAccessible::Heading, "Set up your profile", {}},
      {QAccessible::StaticText, "How you'll appear on Sorvane.", {}},
      {QAccessible::StaticText, "Tulip Green", {}},
      {QAccessible::StaticText, "tulip@example.com", {}},
      {QAccessible::EditableText, "Username", kUsernameRule},
      {QAccessible::EditableText, "Bio", {}}},
     {}},
    {"VerifyEmail", "VerifyEmailView", nullptr, nullptr,
     {{QAccessible::Heading, "Verify your email", {}},
      {QAccessible::StaticText, "We sent a confirmation link to tulip@example.com. Tap it, then come back to continue.", {}},
      {QAccessible::Button, "Resend email", {}}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(, ReaderSays, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.what); });

// Typed by keys, the mismatch shows while the keyboard stays in the field: an alert that never
// takes the keyboard from the field it describes, and gone with the description once they match.
TEST(Mismatch, FollowsTypingWithoutTakingTheKeyboard)
{
    freshSettings();
    FakeAccountState account;
    OnboardingHarness qml;
    ASSERT_TRUE(qml.show("SignUpView", &account));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    qml.enter("passwordField", "secret123");
    QQuickItem *confirm = qml.find("confirmField")->property("input").value<QQuickItem *>();
    confirm->forceActiveFocus(Qt::TabFocusReason);
    const auto described = [&] {
        return QAccessible::queryAccessibleInterface(confirm)->text(QAccessible::Description);
    };

    qml.type("secret");
    EXPECT_TRUE(waitUntil([&] {
        return readerNode(readerNodes(qml.window.get()), QAccessible::AlertMessage, kMismatch) != nullptr;
    }));
    EXPECT_EQ(described(), kMismatch);
    EXPECT_TRUE(confirm->hasActiveFocus()) << "typing goes on in the field";
    qml.type("123");
    EXPECT_EQ(confirm->property("text").toString(), "secret123");
    EXPECT_TRUE(waitUntil([&] { return described().isEmpty(); }));
    EXPECT_FALSE(readerNode(readerNodes(qml.window.get()), QAccessible::AlertMessage, kMismatch));
    EXPECT_TRUE(confirm->hasActiveFocus());
}

// Profile set-up's bio is the bio's box all over, as Edit profile's is: a click near its edges
// or low in it, below its text, puts the keyboard in the bio, and what is typed goes there,
// not into the username that had the keyboard. Reached by Tab, the box shows its ring.
TEST(ProfileSetUpBio, TakesAClickAnywhereInItsBoxAndShowsItsRing)
{
    freshSettings();
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    FakeAccountState account;
    account.setUser({{"name", "Listener"}, {"email", "listener@example.com"}});
    OnboardingHarness qml;
    ASSERT_TRUE(qml.show("ProfileSetupView", &account));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *username = qml.find("usernameField")->property("input").value<QQuickItem *>();
    ASSERT_TRUE(waitUntil([&] { return username->hasActiveFocus(); })) << "the form opens in the username";
    const QString suggested = username->property("text").toString();
    QQuickItem *box = qml.find("bioBox");
    QQuickItem *bio = qml.find("bioEditor");
    ASSERT_TRUE(box && bio);

    const QPointF near[] = {{4, 4}, {box->width() - 4, box->height() / 2}, {4, box->height() - 4},
                            {box->width() / 2, box->height() - 10}};
    QString typed;
    for (const QPointF at : near) {
        SCOPED_TRACE(QStringLiteral("a click at %1,%2").arg(at.x()).arg(at.y()).toStdString());
        username->forceActiveFocus(Qt::MouseFocusReason);
        qml.click(box, at);
        EXPECT_TRUE(bio->hasActiveFocus());
        qml.type(" tulip28");
        typed += QStringLiteral(" tulip28");
        EXPECT_EQ(bio->property("text").toString(), typed);
        EXPECT_EQ(username->property("text").toString(), suggested);
    }

    // From the keyboard: Tab from the username reaches the bio, ring shown.
    username->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8 && !bio->hasActiveFocus(); ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_TRUE(bio->hasActiveFocus());
    expectRingShowsInEveryTheme(focusRingOf(box), "profile-setup-bio-focus");
}

// How far inside a ring's stroke a point lies: the distance from the point to the inner edge
// of the ring's rounded outline (negative when the stroke runs over it or it lies outside).
qreal clearance(const QQuickItem *ring, QPointF scenePoint)
{
    const qreal stroke = ring->property("border").value<QObject *>()->property("width").toReal();
    const QRectF inner = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).adjusted(stroke, stroke, -stroke, -stroke);
    const qreal radius = std::max<qreal>(0, std::min(ring->property("radius").toReal(), ring->height() / 2) - stroke);
    const QPointF q(std::abs(scenePoint.x() - inner.center().x()) - (inner.width() / 2 - radius),
                    std::abs(scenePoint.y() - inner.center().y()) - (inner.height() / 2 - radius));
    const qreal outside = std::hypot(std::max<qreal>(q.x(), 0), std::max<qreal>(q.y(), 0));
    return -(outside + std::min<qreal>(std::max(q.x(), q.y()), 0) - radius);
}

// The box of the words a text draws, in the scene.
QRectF inkBox(QQuickItem *text)
{
    const qreal w = text->property("contentWidth").toReal();
    const qreal h = text->property("contentHeight").toReal();
    const int align = text->property("horizontalAlignment").toInt();
    const qreal x = align == Qt::AlignHCenter ? (text->width() - w) / 2 : align == Qt::AlignRight ? text->width() - w : 0;
    const int valign = text->property("verticalAlignment").toInt();
    const qreal y = valign == Qt::AlignVCenter ? (text->height() - h) / 2 : valign == Qt::AlignBottom ? text->height() - h : 0;
    return text->mapRectToScene(QRectF(x, y, w, h));
}

QQuickItem *firstText(QQuickItem *item)
{
    if (item->inherits("QQuickText"))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = firstText(child))
            return found;
    return nullptr;
}

struct RingCase {
    const char *what;
    const char *type;
    // Brings the control on show; the keyboard then comes to it by Tab (or is given to it).
    std::function<void(OnboardingHarness &, FakeAccountState &)> prepare;
    const char *control;   // what holds the keyboard
    bool reachedByTab;     // else the screen hands it over (a message that answers)
};

class RingRoom : public ::testing::TestWithParam<RingCase> {};

// Round the words of a focused text link or message, the ring is drawn whole, stands out, and
// keeps clear of every corner of the words' box: a capsule's round end drawn over the first or
// last letter reads as no ring at all.
TEST_P(RingRoom, TheRingKeepsClearOfTheWords)
{
    const RingCase &c = GetParam();
    freshSettings();
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    AppState state(uniquePath("accounts.sqlite"));
    FakeAccountState account;
    OnboardingHarness qml;
    ASSERT_TRUE(qml.show(c.type, QByteArray(c.type) == "OnboardingFlow" ? static_cast<QObject *>(&state) : &account));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    if (c.prepare)
        c.prepare(qml, account);
    QQuickItem *control = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (control = qml.find(c.control)) != nullptr; })) << c.control;
    if (c.reachedByTab) {
        for (int i = 0; i < 30 && !control->hasActiveFocus(); ++i)
            QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    }
    ASSERT_TRUE(waitUntil([&] { return control->hasActiveFocus(); })) << c.control << " holds the keyboard";
    QQuickItem *ring = focusRingOf(control);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(waitUntil([&] { return ring->isVisible(); }, 3000)) << "its ring shows";
    // A message is the text itself; a link's text is inside it.
    QQuickItem *text = firstText(control);
    ASSERT_TRUE(text);
    const QRectF ink = inkBox(text);
    for (const QPointF corner : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()})
        EXPECT_GE(clearance(ring, corner), 1.0) << "the ring runs over the words at " << corner.x() << "," << corner.y();
    expectRingShowsInEveryTheme(ring, QStringLiteral("ring-room-%1").arg(QLatin1String(c.what)));
}

const RingCase kRingCases[] = {
    {"skip", "OnboardingFlow", nullptr, "skipButton", true},
    {"google-cancel", "AuthLandingView",
     [](OnboardingHarness &qml, FakeAccountState &) { qml.click(qml.find("googleButton")); }, "googleCancel", true},
    {"forgot-password", "LoginView", nullptr, "forgotPassword", true},
    // "Forgot password?" with no address: the hint answers it and takes the keyboard.
    {"reset-hint", "LoginView",
     [](OnboardingHarness &qml, FakeAccountState &) {
         QQuickItem *forgot = qml.find("forgotPassword");
         forgot->forceActiveFocus(Qt::TabFocusReason);
         QTest::keyClick(qml.window.get(), Qt::Key_Return);
     },
     "errorMessage", false},
    // A refused sign-up address, read out.
    {"signup-error", "SignUpView",
     [](OnboardingHarness &qml, FakeAccountState &account) {
         qml.enter("nameField", "Tulip");
         qml.enter("emailField", "tulip@x.io");
         qml.enter("passwordField", "secret123");
         qml.enter("confirmField", "secret123");
         QQuickItem *terms = qml.find("termsRow");
         terms->forceActiveFocus(Qt::TabFocusReason);
         QTest::keyClick(qml.window.get(), Qt::Key_Space);
         QQuickItem *create = qml.find("createAccountButton");
         create->forceActiveFocus(Qt::TabFocusReason);
         QTest::keyClick(qml.window.get(), Qt::Key_Return);
         ASSERT_TRUE(account.lastTask);
         account.lastTask->fail(QStringLiteral("That doesn't look like a valid email address"));
     },
     "errorMessage", false},
};

INSTANTIATE_TEST_SUITE_P(, RingRoom, ::testing::ValuesIn(kRingCases),
                         [](const ::testing::TestParamInfo<RingCase> &info) {
                             return QString::fromLatin1(info.param.what).replace('-', '_').toStdString();
                         });

// The keyboard on a first-run screen as it opens: the first page, like every later one, puts
// it on its first control, so a reader says where it is and Tab goes on from there.
TEST(FirstRun, OpensWithTheKeyboardOnTheFirstPagesFirstControl)
{
    freshSettings();
    AppState state(uniquePath("accounts.sqlite"));
    OnboardingHarness qml;
    ASSERT_TRUE(qml.show("OnboardingFlow", &state));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    QQuickItem *first = qml.find("getStartedButton");
    ASSERT_TRUE(first);
    EXPECT_TRUE(waitUntil([&] { return qml.window->activeFocusItem() == first; }))
        << "the keyboard is on " << (qml.window->activeFocusItem() ? qml.window->activeFocusItem()->metaObject()->className() : "nothing");
}

// Back at the top of a pushed sign-in screen shows its whole ring inside the window, standing
// out in every theme.
class BackRing : public ::testing::TestWithParam<const char *> {};

TEST_P(BackRing, IsWholeInsideTheWindow)
{
    freshSettings();
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    FakeAccountState account;
    OnboardingHarness qml;
    ASSERT_TRUE(qml.show(GetParam(), &account));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    expectWholeRingByKeys(qml.find("backButton"), QStringLiteral("back-focus-%1").arg(QLatin1String(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(, BackRing, ::testing::Values("SignUpView", "LoginView"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// Every scroll bar a reader finds on a scrolling form is named, as the app's others are.
TEST(ScrollBars, AreNamed)
{
    freshSettings();
    FakeAccountState account;
    OnboardingHarness qml(390, 520);
    ASSERT_TRUE(qml.show("SignUpView", &account));
    const QList<QQuickItem *> bars = qml.items([](QQuickItem *item) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
        return item->inherits("QQuickScrollBar") || (node && node->role() == QAccessible::ScrollBar);
    });
    ASSERT_FALSE(bars.isEmpty());
    for (QQuickItem *bar : bars)
        EXPECT_EQ(accessibleName(bar), "Scroll bar");
}

} // namespace
