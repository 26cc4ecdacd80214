// The profile and settings screens as the listener uses them: figures that follow the state,
// the editing sheet, the settings switches, theme swatches, password sheet and log-out, and the
// notice of a profile the backend could not give.
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "AccessibleTree.h"
#include "FakeFileChooserPortal.h"
#include "FocusPicture.h"
#include "PlayerTestPage.h"
#include "PrivateSessionBus.h"
#include "Theme.h"

#include "FakeBackend.h"

#include "services/BackendRows.h"
#include "services/FirebaseService.h"
#include "services/NotificationManager.h"

#include <QQmlContext>
#include <QSignalSpy>

#include <optional>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QByteArray kProfileTab = R"(
import QtQuick
import Sorvane.Library
ProfileTab { appState: theState; player: thePlayer }
)";

class ProfileScreenTest : public LibraryFixture {
protected:
    void TearDown() override
    {
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        LibraryFixture::TearDown();
    }

    QQuickItem *show(LibraryQmlHarness &qml)
    {
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        QQuickItem *root = qml.load(kProfileTab);
        qml.settle();
        return root;
    }

    QQuickItem *openSettings(LibraryQmlHarness &qml)
    {
        qml.click(qml.named("settingsButton"));
        qml.settle(600);
        return qml.named("settingsView");
    }

    // Taps the item once it is shown and no navigation stack round it moves (a moving stack
    // takes no taps).
    void tap(LibraryQmlHarness &qml, const QString &name)
    {
        QQuickItem *item = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (item = qml.named(name)) && !inStackTransition(item); })) << name.toStdString();
        qml.reveal(item);
        qml.settle(50);
        qml.click(item);
        qml.settle();
    }

    static QString counter(LibraryQmlHarness &qml, const QString &label)
    {
        QQuickItem *column = qml.named("counter-" + label);
        return column ? column->property("count").toString() : QString();
    }

    PlayerRig rig;
};

// The picker tests have a session bus of their own, made before anything connects to one.
struct WithPrivateBus {
    PrivateSessionBus bus;
};

class PhotoPickerTest : public WithPrivateBus, public ProfileScreenTest {
protected:
    void TearDown() override
    {
        FileChooserPortal::setServiceName({});
        ProfileScreenTest::TearDown();
    }

    // The editing sheet, open, with "Change photo" tapped.
    void openSheetAndPick(LibraryQmlHarness &qml)
    {
        ASSERT_TRUE(show(qml));
        tap(qml, "editProfileButton");
        qml.settle(300);
        tap(qml, "photoPicker");
    }

    // The sheet's own chooser (the sheet is a popup: found from an item on it).
    static QObject *fallbackDialog(LibraryQmlHarness &qml)
    {
        for (QObject *o = qml.named("nameField"); o; o = o->parent())
            if (o->objectName() == QLatin1String("editProfileSheet"))
                return o->findChild<QObject *>("fallbackPhotoPicker");
        return nullptr;
    }
};

} // namespace

TEST_F(ProfileScreenTest, FiguresFollowTheStateAndTheGearOpensSettings)
{
    AppState &s = startSignedIn("ann@example.com", "ann lee", "ann", "");
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    EXPECT_FALSE(qml.named("streakCard"));
    EXPECT_FALSE(qml.named("profileBio"));
    EXPECT_FALSE(qml.named("publicPlaylists"));
    EXPECT_EQ(qml.named("listenedTime")->property("text").toString(), "0 min");
    EXPECT_EQ(counter(qml, "Playlists"), "1");
    EXPECT_EQ(counter(qml, "Tracks"), "0");
    EXPECT_EQ(qml.named("profileHandle")->property("text").toString(), "@ann");
    EXPECT_EQ(qml.named("avatarInitial")->property("text").toString(), "A");

    s.recordPlay(librarySong("a", 3000));
    s.recordPlay(librarySong("b", 600));
    s.createPlaylist("One");
    s.createPlaylist("Two");
    qml.settle(50);
    ASSERT_TRUE(qml.named("streakCard"));
    EXPECT_EQ(qml.named("streakTitle")->property("text").toString(), "1-day listening streak");
    EXPECT_EQ(qml.named("listenedTime")->property("text").toString(), "1 hours");
    EXPECT_EQ(counter(qml, "Tracks"), "2");
    EXPECT_EQ(counter(qml, "Playlists"), "3");
    EXPECT_TRUE(qml.named("publicPlaylists"));
    EXPECT_EQ(qml.texts("01").size(), 1);
    EXPECT_EQ(qml.texts("02").size(), 1);

    QQuickItem *tab = qml.named("profileTab");
    ASSERT_TRUE(openSettings(qml));
    EXPECT_EQ(tab->property("depth").toInt(), 2);
    EXPECT_EQ(qml.named("emailRow")->property("value").toString(), "ann@example.com");
    tap(qml, "backButton");
    qml.settle(300);
    EXPECT_EQ(tab->property("depth").toInt(), 1);
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

TEST_F(ProfileScreenTest, EditingSheetShowsRefusalsAndSavesOnlyThroughSave)
{
    addAccount("bo@example.com", "Bo", "bo.taken");
    AppState &s = startSignedIn("ann@example.com", "Ann Lee", "ann", "Old bio");
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));

    tap(qml, "editProfileButton");
    QQuickItem *name = qml.named("nameField");
    QQuickItem *username = qml.named("usernameField");
    ASSERT_TRUE(name && username);
    EXPECT_EQ(name->property("text").toString(), "Ann Lee");
    EXPECT_EQ(qml.named("bioEditor")->property("text").toString(), "Old bio");
    EXPECT_EQ(qml.named("editAvatar")->findChild<QQuickItem *>("avatarInitial")->property("text").toString(), "A");

    name->setProperty("text", "");
    qml.settle(50);
    EXPECT_EQ(qml.named("editAvatar")->findChild<QQuickItem *>("avatarInitial")->property("text").toString(), "\u2022");
    name->setProperty("text", "Ann B");
    username->setProperty("text", "Bo.Taken");
    tap(qml, "saveButton");
    ASSERT_TRUE(qml.named("editError"));
    EXPECT_EQ(qml.named("editError")->property("text").toString(), "That username is taken");
    EXPECT_TRUE(username->property("hasError").toBool());
    EXPECT_EQ(s.user().name, "Ann Lee");

    // A closing sheet is shown until its exit transition ends.
    const auto sheetGone = [&] { return waitUntil([&] { return !qml.named("nameField"); }); };
    tap(qml, "cancelButton");
    EXPECT_TRUE(sheetGone());
    EXPECT_EQ(s.user().name, "Ann Lee");

    tap(qml, "editProfileButton");
    qml.named("nameField")->setProperty("text", "Ann B");
    tap(qml, "saveButton");
    EXPECT_TRUE(sheetGone());
    EXPECT_EQ(s.user().name, "Ann B");
    EXPECT_EQ(qml.named("profileName")->property("text").toString(), "Ann B");
}

// While the backend's profile has not loaded, the sheet's fields hold the device's
// placeholders: Save says the profile has not loaded, blames no field, and saves nothing.
TEST_F(ProfileScreenTest, EditingAnUnreadProfileSaysItHasNotLoaded)
{
    AppState &s = startSignedIn("ann@example.com", "Listener", "", "");
    s.setCloudUnread(true, false);
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    tap(qml, "editProfileButton");
    QQuickItem *username = qml.named("usernameField");
    ASSERT_TRUE(username);
    username->setProperty("text", "typedtogetpast");
    tap(qml, "saveButton");
    ASSERT_TRUE(qml.named("editError"));
    EXPECT_EQ(qml.named("editError")->property("text").toString(),
              "Your profile hasn't loaded from the server yet. Try again once it has.");
    EXPECT_FALSE(username->property("hasError").toBool());
    EXPECT_TRUE(qml.named("nameField")) << "the sheet stays open";
    EXPECT_TRUE(s.user().username.isEmpty());
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

// The bio's box is the bio's all over: a click below its one line of text puts the cursor at the
// end of it, and what is typed goes there, not into the name that had the keyboard. Reached by
// Tab, the box shows its ring, whole and clear of its surroundings, and the text its cursor.
TEST_F(ProfileScreenTest, TheBioBoxTakesAClickAnywhereAndShowsItsKeyboardFocus)
{
    AppState &s = startSignedIn("ann@example.com", "Ann Lee", "ann", "Old bio");
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    tap(qml, "editProfileButton");
    QQuickItem *name = nullptr;
    // Open once the keyboard is in the name, as the sheet puts it there when it is up.
    ASSERT_TRUE(waitUntil([&] {
        return (name = qml.named("nameField")) && name->property("input").value<QQuickItem *>()->hasActiveFocus();
    }));
    QQuickItem *box = qml.named("bioBox");
    QQuickItem *bio = qml.named("bioEditor");
    ASSERT_TRUE(box && bio);
    EXPECT_EQ(box->height(), 110);

    for (const QPointF at : {QPointF(box->width() / 2, box->height() - 12), QPointF(4, box->height() / 2)}) {
        qml.click(box, at);
        EXPECT_TRUE(bio->hasActiveFocus()) << "a click at " << at.x() << "," << at.y();
        EXPECT_EQ(bio->property("cursorPosition").toInt(), bio->property("length").toInt());
    }
    qml.type(" tulip");
    EXPECT_EQ(bio->property("text").toString(), "Old bio tulip");
    EXPECT_EQ(name->property("text").toString(), "Ann Lee");
    EXPECT_EQ(box->height(), 110);

    // From the keyboard: back to the name, then Tab to the bio.
    name->property("input").value<QQuickItem *>()->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8 && !bio->hasActiveFocus(); ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    ASSERT_TRUE(bio->hasActiveFocus());
    EXPECT_TRUE(bio->property("cursorVisible").toBool());
    expectRingShowsInEveryTheme(focusRingOf(box), "edit-profile-bio-focus");
    EXPECT_EQ(s.user().bio, "Old bio") << "nothing saved without Save";
}

// Storage down while a picked photo goes up: the sheet says so under the fields and offers
// "Try again", which sends the same pick once storage is back.
TEST_F(ProfileScreenTest, EditingSheetTellsAFailedUploadAndTriesTheSamePhotoAgain)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.installSignedIn("ann@example.com", "secret12"));
    AppState &s = startSignedIn();
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = tempRoot() + "/photo.png";
    ASSERT_TRUE(picture.save(path));

    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    tap(qml, "editProfileButton");
    QObject *editor = nullptr;
    for (QObject *o = qml.named("nameField"); o && !editor; o = o->parent())
        if (o->objectName() == QLatin1String("editProfileSheet"))
            editor = o->property("editor").value<QObject *>();
    ASSERT_TRUE(editor);

    backend.http().routePrefix("POST", "/storage/v1/", [](const RecordedRequest &) {
        return FakeHttpServer::json(R"({"message":"name resolution failed"})", 503);
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(editor, "pickPhoto", Q_ARG(QUrl, QUrl::fromLocalFile(path))));
    ASSERT_TRUE(waitUntil([&] { return qml.named("retryPhotoLink") != nullptr; }));
    EXPECT_EQ(qml.named("editError")->property("text").toString(), "Couldn't upload that photo");
    EXPECT_TRUE(s.user().avatarURL.isEmpty());
    if (const char *shots = std::getenv("SORVANE_EVIDENCE_DIR")) {
        const std::pair<SorvaneTheme::Value, const char *> themes[] = {
            {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
        for (const auto &[theme, name] : themes) {
            ThemeManager::shared().setCurrent(theme);
            qml.settle(400);
            qml.grab().save(QStringLiteral("%1/upload-failed-%2-x%3.png")
                                .arg(shots, name, qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
        }
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    }

    backend.clearOverrides();
    tap(qml, "retryPhotoLink");
    ASSERT_TRUE(waitUntil([&] { return !s.user().avatarURL.isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return !qml.named("editError") && !qml.named("retryPhotoLink"); }));
    EXPECT_TRUE(backend.object("avatars", backend::avatarObjectName("ann@example.com")));
    FirebaseService::shared().signOut();
}

TEST_F(ProfileScreenTest, SettingsSwitchesSwatchesPasswordSheetAndLogOut)
{
    AppState &s = startSignedIn();
    NotificationCenter::current().setAuthorizationStatus(AuthorizationStatus::Authorized);
    NotificationManager::shared().scheduleReleasesReminder();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(openSettings(qml));

    EXPECT_TRUE(qml.named("quality-Normal")->property("isSelected").toBool());
    tap(qml, "quality-High");
    EXPECT_EQ(SettingsStore::shared().stringValue("sorvane.audioQuality"), std::optional<QString>("High"));
    EXPECT_TRUE(qml.named("quality-High")->property("isSelected").toBool());

    tap(qml, "switch-New releases");
    EXPECT_FALSE(qml.named("switch-New releases")->property("checked").toBool());
    EXPECT_TRUE(NotificationCenter::current().pendingRequests().isEmpty());
    EXPECT_EQ(SettingsStore::shared().boolValue("sorvane.notifyReleases"), std::optional<bool>(false));

    tap(qml, "swatch-Light");
    ASSERT_TRUE(waitUntil([] { return ThemeManager::shared().current() == SorvaneTheme::Light; }));
    EXPECT_TRUE(qml.named("swatch-Light")->property("isCurrent").toBool());
    EXPECT_FALSE(qml.named("swatch-Dark")->property("isCurrent").toBool());
    // The old look faded out; its full-window picture is not kept.
    QQuickItem *fade = qml.named("themeFadeImage", false);
    ASSERT_TRUE(fade);
    EXPECT_TRUE(waitUntil([&] { return fade->property("opacity").toDouble() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return fade->property("source").toUrl().isEmpty(); }));
    EXPECT_EQ(fade->property("status").toInt(), 0);   // Image.Null

    // The password sheet: the button waits for two equal entries of 8 characters.
    tap(qml, "changePasswordRow");
    QQuickItem *button = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (button = qml.named("updateButton")) != nullptr; }));
    qml.named("passwordField")->setProperty("text", "1234567");
    qml.named("confirmField")->setProperty("text", "1234567");
    EXPECT_FALSE(button->property("isEnabled").toBool());
    qml.named("passwordField")->setProperty("text", "12345678");
    EXPECT_TRUE(qml.named("confirmField")->property("hasError").toBool());
    qml.named("confirmField")->setProperty("text", "12345678");
    EXPECT_TRUE(button->property("isEnabled").toBool());
    EXPECT_FALSE(qml.named("confirmField")->property("hasError").toBool());
    const int titleSignal = button->metaObject()->indexOfSignal("titleChanged()");
    ASSERT_GE(titleSignal, 0);
    QSignalSpy titleChanges(button, button->metaObject()->method(titleSignal));
    qml.click(button);
    ASSERT_TRUE(waitUntil([&] { return qml.named("passwordError") != nullptr; }));
    EXPECT_EQ(qml.named("passwordError")->property("text").toString(), "Not signed in");
    EXPECT_EQ(button->property("title").toString(), "Update password");
    EXPECT_EQ(titleChanges.count(), 2);   // "Updating" while the request ran, then back
    tap(qml, "closeButton");
    // The sheet takes the taps meant for the screen until it has closed.
    ASSERT_TRUE(waitUntil([&] { return !qml.named("updateButton"); }));

    tap(qml, "logOutRow");
    ASSERT_TRUE(qml.named("alertButton-Cancel"));
    tap(qml, "alertButton-Cancel");
    EXPECT_TRUE(s.isLoggedIn());
    tap(qml, "logOutRow");
    tap(qml, "alertButton-Log out");
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_EQ(s.playlists().size(), 1);
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

struct SheetFormCase {
    const char *what;
    bool withBackend;
    bool fromSettings;
    const char *typed[2];   // into each field in turn, replacing what is there
    const char *message;
    const char *text;
};

const SheetFormCase kSheetForms[] = {
    {"UsernameTaken", false, false, {"Ann B", "Bo.Taken"}, "editError", "That username is taken"},
    {"PasswordRefused", false, true, {"12345678", "12345678"}, "passwordError", "Not signed in"},
    {"PasswordChanged", true, true, {"brand-new-pw", "brand-new-pw"}, "passwordDone", "Password updated."},
};

void PrintTo(const SheetFormCase &c, std::ostream *os) { *os << c.what; }

class ProfileSheetForm : public ProfileScreenTest, public ::testing::WithParamInterface<SheetFormCase> {
protected:
    void TearDown() override
    {
        FirebaseService::shared().signOut();
        ProfileScreenTest::TearDown();
    }
};

// The profile sheets by keyboard alone: opened from the keyboard they put it in their first
// field, Tab and Shift+Tab stay on the sheet and Escape closes it back to where it was opened;
// Return in a field moves on and in the last one submits, and the answer is an alert that takes
// the keyboard, so a screen reader says it.
TEST_P(ProfileSheetForm, SubmitsFromTheLastFieldAndReadsItsAnswerOut)
{
    const SheetFormCase &c = GetParam();
    std::optional<FakeBackend> backend;
    if (c.withBackend) {
        backend.emplace();
        ASSERT_TRUE(backend->installSignedIn("ann@example.com", "secret12"));
    }
    addAccount("bo@example.com", "Bo", "bo.taken");
    AppState &s = startSignedIn();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    ASSERT_TRUE(activateWindow(qml.window.get()));
    if (c.fromSettings)
        ASSERT_TRUE(openSettings(qml));

    const auto focusIn = [&](QQuickItem *item) {
        QQuickItem *now = qml.window->activeFocusItem();
        return item && now && (now == item || item->isAncestorOf(now));
    };
    const QString fields[2] = {c.fromSettings ? "passwordField" : "nameField", c.fromSettings ? "confirmField" : "usernameField"};
    QQuickItem *opener = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (opener = qml.named(c.fromSettings ? "changePasswordRow" : "editProfileButton")) && !inStackTransition(opener);
    }));
    qml.reveal(opener);
    opener->forceActiveFocus(Qt::TabFocusReason);
    // Return on the focused opener; the sheet, once it is up.
    const auto openByKeyboard = [&] {
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
        QObject *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QObject *o = qml.named(fields[0]); o && !sheet; o = o->parent())
                if (o->objectName().endsWith(QLatin1String("Sheet")))
                    sheet = o;
            return sheet && sheet->property("opened").toBool();
        })) << "the sheet did not open";
        return sheet;
    };
    QObject *sheet = openByKeyboard();
    ASSERT_TRUE(sheet);
    QQuickItem *panel = sheet->property("contentItem").value<QQuickItem *>()->parentItem();
    QQuickItem *first = qml.named(fields[0]);
    QQuickItem *input = first->property("input").value<QQuickItem *>();
    ASSERT_TRUE(input);
    // Each sheet opens in its first field.
    ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }))
        << "the sheet opened with the keyboard on " << qml.window->activeFocusItem()->objectName().toStdString();
    // Tab goes on to the next field (past a password's Show) and Shift+Tab back, on the sheet;
    // Shift+Tab from the first field stays on it too.
    int steps = 0;
    for (; steps < 4 && !focusIn(qml.named(fields[1])); ++steps) {
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
        EXPECT_TRUE(focusIn(panel)) << "the keyboard left the sheet";
    }
    ASSERT_TRUE(focusIn(qml.named(fields[1])));
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(input->hasActiveFocus());
    QTest::keyClick(qml.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(focusIn(first));
    EXPECT_TRUE(focusIn(panel)) << "the keyboard left the sheet";
    // Escape closes it, the keyboard back on its opener, which opens it again.
    QTest::keyClick(qml.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !qml.named(fields[0]) && focusIn(opener); })) << "Escape left it open";
    ASSERT_TRUE(openByKeyboard());
    first = qml.named(fields[0]);
    for (int i = 0; i < 8 && !focusIn(first); ++i)
        QTest::keyClick(qml.window.get(), Qt::Key_Tab);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(focusIn(qml.named(fields[i]))) << "the keyboard in " << fields[i].toStdString();
        QTest::keyClick(qml.window.get(), Qt::Key_A, Qt::ControlModifier);
        qml.type(QString::fromUtf8(c.typed[i]));
        QTest::keyClick(qml.window.get(), Qt::Key_Return);
    }

    ASSERT_TRUE(waitUntil([&] { return focusIn(qml.named(c.message)); })) << "the answer takes the keyboard";
    // The answer may still be fading in: its node is there once it shows.
    std::optional<AccessibleNode> said;
    const bool found = waitUntil([&] {
        said = nodeNow(qml.window.get(), QAccessible::AlertMessage, c.text);
        return said && said->state.focused;
    });
    ASSERT_TRUE(said) << "no alert node says " << c.text;
    EXPECT_TRUE(found) << "the reader is told the keyboard is on the answer";
    if (const char *shots = std::getenv("SORVANE_EVIDENCE_DIR")) {
        qml.settle(400);
        qml.grab().save(QStringLiteral("%1/sheet-answer-%2.png").arg(shots, c.what));
    }
    if (c.withBackend)
        EXPECT_TRUE(backend->passwordIs("ann@example.com", "brand-new-pw"));
    else if (!c.fromSettings)
        EXPECT_EQ(s.user().name, "Ann Lee") << "nothing saved on a refusal";
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sheets, ProfileSheetForm, ::testing::ValuesIn(kSheetForms),
                         [](const ::testing::TestParamInfo<SheetFormCase> &info) { return std::string(info.param.what); });

TEST_F(PhotoPickerTest, DesktopChooserAsksForImagesAndItsAnswerIsUsed)
{
    FakeFileChooserPortal portal;
    ASSERT_TRUE(portal.registered());
    startSignedIn();
    LibraryQmlHarness qml;
    openSheetAndPick(qml);
    ASSERT_TRUE(waitUntil([&] { return portal.requests.size() == 1; }));
    const auto &asked = portal.requests.first();
    EXPECT_EQ(asked.title, "Choose a photo");
    EXPECT_FALSE(asked.options.value("multiple").toBool());
    ASSERT_EQ(asked.filters.size(), 1);
    ASSERT_EQ(asked.filters.first().rules.size(), 1);
    EXPECT_EQ(asked.filters.first().rules.first().kind, 1u);
    EXPECT_EQ(asked.filters.first().rules.first().pattern, "image/*");

    // Cancelled: nothing happens, and the built-in chooser does not open instead.
    portal.respond(1);
    qml.settle(200);
    EXPECT_FALSE(qml.named("editError"));
    EXPECT_FALSE(qml.named("uploadSpinner"));
    EXPECT_FALSE(fallbackDialog(qml)) << "the built-in chooser is made only where the desktop has none";

    // Chosen: the file goes to the upload (this one is not a picture).
    QFile junk(tempRoot() + "/not-a-photo.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    tap(qml, "photoPicker");
    ASSERT_TRUE(waitUntil([&] { return portal.requests.size() == 2; }));
    portal.respond(0, {{"uris", QStringList{QUrl::fromLocalFile(junk.fileName()).toString()}}});
    ASSERT_TRUE(waitUntil([&] { return qml.named("editError") != nullptr; }));
    EXPECT_EQ(qml.named("editError")->property("text").toString(), "Couldn't load that image");
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

// The chooser itself is tried in photo_chooser_guitest.cpp.
TEST_F(PhotoPickerTest, WithoutADesktopChooserTheBuiltInChooserOpensAndCancels)
{
    FileChooserPortal::setServiceName("org.sorvane.test.NoPortalHere");
    startSignedIn();
    LibraryQmlHarness qml;
    openSheetAndPick(qml);
    ASSERT_TRUE(fallbackDialog(qml));
    ASSERT_TRUE(waitUntil([&] { return fallbackDialog(qml)->property("opened").toBool(); }));
    // No Pictures folder in this test's home: it starts at home.
    EXPECT_EQ(fallbackDialog(qml)->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));

    tap(qml, "pickerCancelButton");
    ASSERT_TRUE(waitUntil([&] { return !fallbackDialog(qml)->property("visible").toBool(); }));
    qml.settle(200);
    EXPECT_TRUE(fallbackDialog(qml)->property("selectedFile").toUrl().isEmpty());
    EXPECT_FALSE(qml.named("editError"));
    EXPECT_FALSE(qml.named("uploadSpinner"));
    EXPECT_TRUE(qml.named("nameField")) << "the sheet stays open";
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}

// The listener here has no backend session (as after a restart): only a sign-in can read, and
// the notice says so and offers it.
TEST_F(ProfileScreenTest, AnUnreadProfileIsSaidAndReadWithItsTryAgain)
{
    const QString sentence = "Couldn't load your profile from the server. It will load when you sign in again.";
    AppState &s = startSignedIn();
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml));
    EXPECT_FALSE(qml.named("profileUnreadNotice"));
    // Only the library unread: the profile has nothing to say.
    s.setCloudUnread(false, true);
    qml.settle(50);
    EXPECT_FALSE(qml.named("profileUnreadNotice"));

    s.setCloudUnread(true, false);
    ASSERT_TRUE(waitUntil([&] { return qml.named("profileUnreadNotice"); }));
    qml.settle(50);
    EXPECT_EQ(qml.texts(sentence).size(), 1);
    // Above the listener's header, clear of it.
    const QRectF notice(qml.named("profileUnreadNotice")->mapToScene({0, 0}), qml.named("profileUnreadNotice")->size());
    EXPECT_LT(notice.bottom(), qml.named("profileAvatar")->mapToScene({0, 0}).y());
    // A reader hears the sentence, then a button it can reach and press.
    const std::vector<AccessibleNode> tree = accessibleTree(qml.window.get());
    const AccessibleNode *said = findNode(tree, QAccessible::AlertMessage, sentence);
    const AccessibleNode *button = findNode(tree, QAccessible::Button, "Sign in");
    ASSERT_TRUE(said);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->state.focusable);
    EXPECT_LT(said, button) << "the sentence comes after its button in reading order";
    QSignalSpy pressed(qml.named("profileUnreadRetry"), SIGNAL(clicked()));
    qml.click(qml.named("profileUnreadRetry"));
    EXPECT_EQ(pressed.count(), 1);

    s.setCloudUnread(false, false);
    EXPECT_TRUE(waitUntil([&] { return !qml.named("profileUnreadNotice"); }));
    EXPECT_TRUE(qml.texts(sentence).isEmpty());
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
}
