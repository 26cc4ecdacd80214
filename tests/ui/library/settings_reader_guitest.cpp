// Settings, its version sheet and its password sheet as a keyboard and a screen reader meet
// them: every text in the reader's tree with its role, each sheet a dialog named by its title,
// a password mismatch said in words and announced, and focus rings with room to show whole.
#include "LibraryQmlHarness.h"
#include "LibraryFixture.h"

#include "AboutInfo.h"
#include "FocusPicture.h"
#include "PlayerTestPage.h"
#include "ReaderTree.h"
#include "Theme.h"

#include <QAccessible>
#include <QKeySequence>
#include <QQmlContext>

#include <functional>
#include <vector>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kMismatch = QStringLiteral("Passwords don't match");

// The name a reader hears for the item; none when it is not in the reader's tree.
QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
    return node ? node->text(QAccessible::Name) : QString();
}

class SettingsReaderTest : public LibraryFixture {
protected:
    void TearDown() override
    {
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        LibraryFixture::TearDown();
    }

    // The profile screen, at rest, in a window that takes keys: its gear.
    QQuickItem *openProfile(LibraryQmlHarness &qml)
    {
        startSignedIn();
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        if (!qml.load(kProfileTabQml) || !activateWindow(qml.window.get()))
            return nullptr;
        QQuickItem *gear = nullptr;
        waitUntil([&] { return (gear = qml.named("settingsButton")) && !inStackTransition(gear); });
        return gear;
    }

    // The settings screen, at rest, in a window that takes keys.
    QQuickItem *openSettings(LibraryQmlHarness &qml)
    {
        QQuickItem *gear = openProfile(qml);
        if (!gear)
            return nullptr;
        qml.click(gear);
        QQuickItem *settings = nullptr;
        waitUntil([&] { return (settings = qml.named("settingsView")) && !inStackTransition(settings); });
        return settings;
    }

    // Return on the settings row `row`; the sheet it opens once it is up, found from `onSheet`,
    // an item on it (a sheet is a popup, outside the screen's items).
    QObject *openSheet(LibraryQmlHarness &qml, const QString &row, const QString &onSheet)
    {
        QQuickItem *opener = qml.named(row);
        if (!opener)
            return nullptr;
        qml.reveal(opener);
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        QObject *sheet = nullptr;
        waitUntil([&] {
            for (QObject *o = qml.named(onSheet); o && !sheet; o = o->parent())
                if (o->objectName().endsWith(QLatin1String("Sheet")))
                    sheet = o;
            return sheet && sheet->property("opened").toBool();
        });
        return sheet;
    }

    static QQuickItem *panelOf(QObject *sheet)
    {
        auto *content = sheet ? sheet->property("contentItem").value<QQuickItem *>() : nullptr;
        return content ? content->parentItem() : nullptr;
    }

    // The dialog node round `item`: what the reader names the sheet or alert by.
    static QQuickItem *dialogOf(QQuickItem *item)
    {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(up); node && node->role() == QAccessible::Dialog)
                return up;
        return nullptr;
    }

    // The password sheet, open, with two different entries typed by keyboard: the first, then
    // Return to the second.
    QObject *typeMismatch(LibraryQmlHarness &qml)
    {
        QObject *sheet = openSheet(qml, "changePasswordRow", "passwordField");
        if (!sheet)
            return nullptr;
        auto *first = qml.named("passwordField")->property("input").value<QQuickItem *>();
        auto *second = qml.named("confirmField")->property("input").value<QQuickItem *>();
        if (!waitUntil([&] { return first->hasActiveFocus(); }))
            return nullptr;
        qml.type("12345678");
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        if (!second->hasActiveFocus())
            return nullptr;
        qml.type("1234567x");
        return sheet;
    }

    PlayerRig rig;
};

using Heard = HeardNode;

struct ReaderCase {
    const char *what;
    const char *opener;    // the settings row that opens the sheet or alert; none for the screen itself
    const char *onSheet;   // an item on it
    const char *title;     // its dialog's name
    bool mismatch;         // two different passwords typed first
    std::function<std::vector<Heard>()> heard;
};

const ReaderCase kReaderCases[] = {
    {"Settings", nullptr, nullptr, nullptr, false, [] {
         return std::vector<Heard>{
             {QAccessible::Button, "Back", {}},
             {QAccessible::Heading, "Settings", {}},
             {QAccessible::Heading, "Account", {}},
             {QAccessible::StaticText, "Email, ann@example.com", {}},
             {QAccessible::StaticText, "Username, @ann", {}},
             {QAccessible::Button, "Change password", {}},
             {QAccessible::Heading, "About", {}},
             {QAccessible::Button, "Version, " + AboutInfo::versionString(), {}},
             {QAccessible::Button, "Log out", {}},
         };
     }},
    {"VersionSheet", "versionRow", "versionTitle", "About this version", false, [] {
         std::vector<Heard> out{
             {QAccessible::Heading, "About this version", {}},
             {QAccessible::Button, "Close", {}},
             {QAccessible::StaticText, "Sorvane " + AboutInfo::shortVersion(), {}},
             {QAccessible::StaticText, "Build " + AboutInfo::buildNumber(), {}},
             {QAccessible::Heading, "How version numbers work", {}},
             {QAccessible::StaticText,
              QStringLiteral("Versions read major.minor.patch — the major number changes for big redesigns, the minor "
                             "number for new features, and the patch number for fixes. The build number in brackets "
                             "increases with every internal build and identifies exactly what you're running."),
              {}},
             {QAccessible::Heading, "What's new", {}},
             {QAccessible::Link, "Terms of Service", {}},
             {QAccessible::Link, "Privacy Policy", {}},
         };
         for (const AboutInfo::Release &release : AboutInfo::releaseNotes()) {
             out.push_back({QAccessible::Heading, release.version, {}});
             for (const QString &note : release.items)
                 out.push_back({QAccessible::StaticText, note, {}});
         }
         return out;
     }},
    {"ChangePasswordSheet", "changePasswordRow", "passwordField", "Change password", true, [] {
         return std::vector<Heard>{
             {QAccessible::Heading, "Change password", {}},
             {QAccessible::Button, "Close", {}},
             {QAccessible::EditableText, "New password (8+ characters)", {}},
             {QAccessible::Button, "Show new password", {}},
             {QAccessible::EditableText, "Confirm new password", kMismatch},
             {QAccessible::Button, "Show new password confirmation", {}},
             {QAccessible::AlertMessage, kMismatch, {}},
             {QAccessible::Button, "Update password", {}},
         };
     }},
    {"LogOutAlert", "logOutRow", "alertButton-Cancel", "Log out of Sorvane?", false, [] {
         return std::vector<Heard>{
             {QAccessible::StaticText, "Your library stays on this device.", {}},
             {QAccessible::Button, "Cancel", {}},
             {QAccessible::Button, "Log out", {}},
         };
     }},
};

void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.what; }

class SettingsReader : public SettingsReaderTest, public ::testing::WithParamInterface<ReaderCase> {};

} // namespace

// What the reader says on each: every text shown, with its role (and a field's description);
// a sheet is a dialog named by its title, and no word on it goes unsaid.
TEST_P(SettingsReader, SaysEveryTextWithItsRole)
{
    const ReaderCase &c = GetParam();
    LibraryQmlHarness qml;
    QQuickItem *settings = openSettings(qml);
    ASSERT_TRUE(settings);
    QQuickItem *under = settings;
    if (c.mismatch) {
        ASSERT_TRUE(typeMismatch(qml));
    } else if (c.opener) {
        QQuickItem *opener = qml.named(c.opener);
        ASSERT_TRUE(opener);
        qml.reveal(opener);
        opener->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
    }
    if (c.opener) {
        // Up once the keyboard is on it.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *on = qml.named(c.onSheet);
            QQuickItem *now = qml.window->activeFocusItem();
            return on && (under = dialogOf(on)) && now && under->isAncestorOf(now);
        })) << "it did not open with the keyboard on it";
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(under);
        EXPECT_EQ(dialog->text(QAccessible::Name), c.title);
        EXPECT_FALSE(dialog->state().invisible);
    }
    const auto heard = [&](const Heard &h) {
        for (const ReaderNode &n : readerNodes(qml.window.get(), under))
            if (n.role == h.role && n.name == h.name && (h.description.isEmpty() || n.description == h.description))
                return true;
        return false;
    };
    for (const Heard &h : c.heard())
        EXPECT_TRUE(waitUntil([&] { return heard(h); }, 3000))
            << "not heard: " << int(h.role) << " '" << h.name.toStdString() << "' ("
            << h.description.toStdString() << ")\n"
            << readerDump(readerNodes(qml.window.get(), under)).toStdString();
    EXPECT_TRUE(unheardTexts(under).isEmpty()) << readerList(unheardTexts(under));
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsReader, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.what); });

// The mismatch is words, not only the outline: an alert that shows as it appears (a reader
// announces an alert when it shows; Qt 6.4 has no other way to announce on Linux) while the
// keyboard stays in the field being typed in, the field is described by it, and both go once
// the entries match.
TEST_F(SettingsReaderTest, APasswordMismatchIsAnnouncedAndDescribesItsField)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(openSettings(qml));
    ASSERT_TRUE(openSheet(qml, "changePasswordRow", "passwordField"));
    QQuickItem *panel = dialogOf(qml.named("passwordField"));
    ASSERT_TRUE(panel);
    auto *first = qml.named("passwordField")->property("input").value<QQuickItem *>();
    auto *confirm = qml.named("confirmField")->property("input").value<QQuickItem *>();
    QAccessibleInterface *confirmNode = QAccessible::queryAccessibleInterface(confirm);
    ASSERT_TRUE(confirmNode);
    const auto alerts = [&] { return readerNames(readerNodes(qml.window.get(), panel), QAccessible::AlertMessage); };

    // Nothing to announce while the entries agree, or while only the first is typed.
    ASSERT_TRUE(waitUntil([&] { return first->hasActiveFocus(); }));
    qml.type("12345678");
    EXPECT_TRUE(alerts().isEmpty()) << readerList(alerts());
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    ASSERT_TRUE(confirm->hasActiveFocus());
    qml.type("1234567");
    EXPECT_EQ(alerts(), QStringList{kMismatch}) << "a shorter entry is a mismatch too";
    qml.type("x");

    // The alert shows, said by its words, while the keyboard stays in the field being typed in.
    EXPECT_EQ(alerts(), QStringList{kMismatch});
    QQuickItem *message = qml.named("mismatchMessage");
    ASSERT_TRUE(message);
    QAccessibleInterface *messageNode = QAccessible::queryAccessibleInterface(message);
    ASSERT_TRUE(messageNode);
    EXPECT_FALSE(messageNode->state().invisible);
    EXPECT_EQ(confirmNode->text(QAccessible::Description), kMismatch);
    EXPECT_TRUE(confirm->hasActiveFocus()) << "the alert took the keyboard from the field being typed in";

    // Mended: the last character becomes the first field's; the alert and the description go.
    QTest::keyClick(qml.window.get(), Qt::Key_Backspace);
    qml.type("8");
    EXPECT_TRUE(waitUntil([&] { return alerts().isEmpty(); })) << readerList(alerts());
    EXPECT_TRUE(confirmNode->text(QAccessible::Description).isEmpty());
    EXPECT_FALSE(qml.named("confirmField")->property("hasError").toBool());
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

// Each Show says which password it shows, and says Hide once it has.
TEST_F(SettingsReaderTest, EachShowButtonIsNamedByItsField)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(openSettings(qml));
    ASSERT_TRUE(openSheet(qml, "changePasswordRow", "passwordField"));
    const struct {
        const char *field;
        const char *shown;
        const char *hidden;
    } cases[] = {
        {"passwordField", "Show new password", "Hide new password"},
        {"confirmField", "Show new password confirmation", "Hide new password confirmation"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        QQuickItem *field = qml.named(c.field);
        auto *toggle = field->findChild<QQuickItem *>("revealToggle");
        ASSERT_TRUE(toggle);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), c.shown);
        EXPECT_EQ(toggle->property("label").toString(), "Show") << "the visible text stays Show";
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(field->property("revealed").toBool());
        EXPECT_EQ(node->text(QAccessible::Name), c.hidden);
        EXPECT_EQ(toggle->property("label").toString(), "Hide");
    }
}

namespace {

// The pixels of `rect` (scene points) in `picture` within 40 of `colour` on each channel.
int pixelsNear(const QImage &picture, const QQuickWindow *window, const QRectF &rect, const QColor &colour)
{
    const qreal dpr = qreal(picture.width()) / window->width();
    const QRect px = QRectF(rect.topLeft() * dpr, rect.size() * dpr).toAlignedRect() & picture.rect();
    int out = 0;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) {
            const QColor p = picture.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) <= 40 && std::abs(p.green() - colour.green()) <= 40
                && std::abs(p.blue() - colour.blue()) <= 40)
                ++out;
        }
    return out;
}

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

} // namespace

// Settings' Back from the keyboard shows its whole ring, inside the window, in every theme.
TEST_F(SettingsReaderTest, BackShowsItsWholeRingInsideTheWindow)
{
    LibraryQmlHarness qml;
    QQuickItem *settings = openSettings(qml);
    ASSERT_TRUE(settings);
    QQuickItem *back = qml.named("backButton");
    ASSERT_TRUE(back && settings->isAncestorOf(back));
    expectWholeRingByKeys(back, "settings-back-focus");
}

// The mismatch's words are drawn, in the accent, on the sheet and inside the window, in every
// theme. Each picture is kept as <artifacts>/change-password-mismatch-<theme>-x<scale>.png.
TEST_F(SettingsReaderTest, ThePasswordMismatchIsDrawnInWordsInEveryTheme)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(openSettings(qml));
    QObject *sheet = typeMismatch(qml);
    ASSERT_TRUE(sheet);
    QQuickItem *message = qml.named("mismatchMessage");
    ASSERT_TRUE(message);
    ASSERT_TRUE(waitUntil([&] { return message->opacity() == 1 && message->width() > 0; }));
    const QRectF words = sceneRect(message).intersected(
        QRectF(message->mapToScene(QPointF(0, 0)), QSizeF(message->property("contentWidth").toReal(),
                                                           message->property("contentHeight").toReal())));
    const QRectF window(0, 0, qml.window->width(), qml.window->height());
    EXPECT_TRUE(window.contains(words));
    EXPECT_TRUE(sceneRect(panelOf(sheet)).contains(words)) << "the words fall off the sheet";
    const QColor accent = message->property("color").value<QColor>();
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        const QString name = SorvaneTheme::rawValue(theme);
        SCOPED_TRACE(name.toStdString());
        ThemeManager::shared().setCurrent(theme);
        QImage picture;
        // Letters in the accent, a good part of the words' box, once the theme has settled
        // round them (the ground differs from theme to theme, the words' colour does not).
        const auto drawn = [&] {
            picture = qml.grab();
            const qreal scale = qreal(picture.width()) / qml.window->width();
            return pixelsNear(picture, qml.window.get(), words, accent) >= 60 * scale * scale;
        };
        EXPECT_TRUE(waitUntil(drawn, 3000)) << "the mismatch's words are not drawn";
        picture.save(QmlHarness::artifactPath(QStringLiteral("change-password-mismatch-%1-x%2.png")
                                                  .arg(name, qEnvironmentVariable("QT_SCALE_FACTOR", "1"))));
        EXPECT_EQ(message->property("text").toString(), kMismatch);
    }
}

// The gear at the top of the profile screen shows its whole ring inside the window, in every
// theme.
TEST_F(SettingsReaderTest, ProfileGearShowsItsWholeRingInsideTheWindow)
{
    LibraryQmlHarness qml;
    QQuickItem *gear = openProfile(qml);
    ASSERT_TRUE(gear);
    expectWholeRingByKeys(gear, "profile-gear-focus");
}

namespace {

// Up and Down on the settings screen walk its rows in order: the quality chips, each switch,
// then the About rows.
struct SettingsArrow {
    const char *name;
    const char *start;
    Qt::Key key;
    const char *lands;
};

void PrintTo(const SettingsArrow &c, std::ostream *os) { *os << c.name; }

const SettingsArrow kSettingsArrows[] = {
    {"LowDown", "quality-Low", Qt::Key_Down, "switch-Download over Wi-Fi only"},
    {"HighDown", "quality-High", Qt::Key_Down, "switch-Download over Wi-Fi only"},
    {"WifiDown", "switch-Download over Wi-Fi only", Qt::Key_Down, "switch-Gapless playback"},
    {"GaplessDown", "switch-Gapless playback", Qt::Key_Down, "switch-New releases"},
    {"ReleasesDown", "switch-New releases", Qt::Key_Down, "switch-Playlist updates"},
    {"PlaylistsDown", "switch-Playlist updates", Qt::Key_Down, "switch-Friend activity"},
    {"FriendsDown", "switch-Friend activity", Qt::Key_Down, "versionRow"},
    {"VersionUp", "versionRow", Qt::Key_Up, "switch-Friend activity"},
    {"ReleasesUp", "switch-New releases", Qt::Key_Up, "switch-Gapless playback"},
    {"WifiUp", "switch-Download over Wi-Fi only", Qt::Key_Up, "quality-High"},
};

class SettingsArrows : public SettingsReaderTest, public ::testing::WithParamInterface<SettingsArrow> {};

} // namespace

TEST_P(SettingsArrows, WalkTheRowsInOrder)
{
    const SettingsArrow &c = GetParam();
    LibraryQmlHarness qml;
    ASSERT_TRUE(openSettings(qml));
    QQuickItem *start = qml.named(c.start);
    ASSERT_TRUE(start);
    qml.reveal(start);
    start->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), c.key);
    QQuickItem *lands = qml.named(c.lands);
    ASSERT_TRUE(lands);
    const auto focused = [&] { return qml.window->activeFocusItem(); };
    EXPECT_TRUE(waitUntil([&] { return focused() == lands && showsInWindow(lands); }))
        << "the keyboard is on " << (focused() ? focused()->objectName().toStdString() : "nothing");
    QQuickItem *ring = focusRingOf(lands);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsArrows, ::testing::ValuesIn(kSettingsArrows),
                         [](const ::testing::TestParamInfo<SettingsArrow> &info) { return std::string(info.param.name); });

// While the version sheet has the keyboard (on Close, as it opens), the arrows and Page Up and
// Down scroll it, and the keyboard stays where it is.
TEST_F(SettingsReaderTest, TheVersionSheetScrollsByKeys)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(openSettings(qml));
    QObject *sheet = openSheet(qml, "versionRow", "versionTitle");
    ASSERT_TRUE(sheet);
    QQuickItem *page = qml.named("versionTitle");
    while (page && !page->inherits("QQuickFlickable"))
        page = page->parentItem();
    ASSERT_TRUE(page);
    QQuickItem *holder = qml.window->activeFocusItem();
    ASSERT_TRUE(holder && dialogOf(holder) == dialogOf(page)) << "the sheet opened with the keyboard on it";
    const auto y = [&] { return page->property("contentY").toReal(); };
    ASSERT_GT(page->property("contentHeight").toReal(), page->height() * 1.5) << "nothing to scroll";

    const struct {
        Qt::Key key;
        int way;          // +1 down the page, -1 up
        qreal atLeast;    // how far, in parts of the sheet's height
    } steps[] = {
        {Qt::Key_Down, +1, 0.05},
        {Qt::Key_PageDown, +1, 0.5},
        {Qt::Key_Up, -1, 0.05},
        {Qt::Key_PageUp, -1, 0.5},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        const qreal before = y();
        QTest::keyClick(qml.window.get(), step.key);
        EXPECT_TRUE(waitUntil([&] { return (y() - before) * step.way >= step.atLeast * page->height(); }, 3000))
            << "from " << before << " to " << y();
        EXPECT_EQ(qml.window->activeFocusItem(), holder) << "the keyboard moved";
    }
}

// Every scroll bar on the profile screen and its sheets is named, as the app's others are.
TEST_F(SettingsReaderTest, ScrollBarsAreNamed)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(openProfile(qml));
    const auto barsUnder = [&](QQuickItem *under) {
        return qml.items([&](QQuickItem *item) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
            return under->isAncestorOf(item)
                   && (item->inherits("QQuickScrollBar") || (node && node->role() == QAccessible::ScrollBar));
        });
    };
    const auto expectNamed = [&](QQuickItem *under, const char *what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(under);
        const QList<QQuickItem *> bars = barsUnder(under);
        EXPECT_FALSE(bars.isEmpty()) << "no scroll bar";
        for (QQuickItem *bar : bars)
            EXPECT_EQ(accessibleName(bar), "Scroll bar");
    };
    expectNamed(qml.named("profileView"), "Profile");
    QObject *edit = openSheet(qml, "editProfileButton", "nameField");
    ASSERT_TRUE(edit);
    expectNamed(panelOf(edit), "Edit profile");
    QTest::keyClick(qml.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !qml.named("nameField"); }));
    qml.click(qml.named("settingsButton"));
    ASSERT_TRUE(waitUntil([&] { QQuickItem *s = qml.named("settingsView"); return s && !inStackTransition(s); }));
    QObject *version = openSheet(qml, "versionRow", "versionTitle");
    ASSERT_TRUE(version);
    expectNamed(panelOf(version), "Version");
}

// Edit profile's username field is described by what is said under it, so a reader hears why
// it was refused.
TEST_F(SettingsReaderTest, TheUsernameIsDescribedByWhatIsSaidUnderIt)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(openProfile(qml));
    ASSERT_TRUE(openSheet(qml, "editProfileButton", "nameField"));
    QQuickItem *field = qml.named("usernameField");
    ASSERT_TRUE(field);
    auto *input = field->property("input").value<QQuickItem *>();
    field->setProperty("text", "No Spaces Allowed");
    QQuickItem *save = qml.named("saveButton");
    save->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(qml.window.get(), Qt::Key_Return);
    QQuickItem *error = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (error = qml.named("editError")) && !error->property("text").toString().isEmpty(); }));
    EXPECT_TRUE(field->property("hasError").toBool());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(input)->text(QAccessible::Description), error->property("text").toString());
}
