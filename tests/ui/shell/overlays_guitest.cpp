// What the app draws over its tabs and their floating chrome: the add-songs sheet opened from a
// playlist, the "Link copied" notice after a share, what a damaged settings file or account
// store is said with at start, and the notice of an account made on this device alone, which
// stays and so covers nothing. Pictures go to the artifacts folder.
#include "ShellTestRig.h"

#include "FakeHttpServer.h"
#include "QmlHarness.h"
#include "ShareSheet.h"
#include "Palette.h"
#include "Theme.h"

#include "platform/endpoints/Endpoints.h"

#include <QClipboard>
#include <QDir>
#include <QUuid>
#include <QRandomGenerator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// A catalogue whose song search answers `count` songs named after the term.
void serveSongs(FakeHttpServer &server, int count)
{
    server.route("GET", "/search", [count](const RecordedRequest &r) {
        QJsonArray results;
        for (int i = 1; i <= std::min(count, r.query("limit").toInt()); ++i)
            results.append(QJsonObject{{"wrapperType", "track"}, {"kind", "song"}, {"trackId", 7000 + i},
                                       {"trackName", r.query("term") + " " + QString::number(i)},
                                       {"artistName", "Band"}, {"trackTimeMillis", 200000}});
        return FakeHttpServer::json(
            QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson(QJsonDocument::Compact));
    });
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// Bytes that are no file format at all.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// The first item under `from` showing `text`.
QQuickItem *withText(QQuickItem *from, const QString &text)
{
    if (!from)
        return nullptr;
    if (from->isVisible() && from->property("text").toString() == text)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = withText(child, text))
            return found;
    return nullptr;
}

class Overlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window());
        serveSongs(server, 20);
        rig.signInFully();
        ASSERT_TRUE(rig.settle());
        pointEndpointsAt(server.baseUrl());
        main = rig.mainTabView();
        ASSERT_TRUE(main);
        // A current song, so the mini player floats over the tab bar.
        rig.playLoaded(testSong("s1", 200));
        ASSERT_TRUE(rig.miniPlayerAtRest());
    }

    void TearDown() override { ThemeManager::shared().setCurrent(SorvaneTheme::Dark); }

    // Chrome hidden or shown again, to tell what it draws from what lies under it.
    void showChrome(bool shown)
    {
        main->property("tabBar").value<QQuickItem *>()->setVisible(shown);
        main->property("miniPlayer").value<QQuickItem *>()->setOpacity(shown ? 1 : 0);
        QTest::qWait(100);
    }

    FakeHttpServer server;
    ShellTestRig rig;
    QQuickItem *main = nullptr;
};

} // namespace

TEST_F(Overlays, AddSongsSheetCoversTheChromeAndItsLastRowTakesTaps)
{
    const std::pair<SorvaneTheme::Value, const char *> themes[] = {{SorvaneTheme::Dark, "dark"},
                                                                   {SorvaneTheme::Light, "light"}};
    rig.tapCenter(rig.find("tabLibrary"));
    QQuickItem *library = main->property("tabRoot").value<QQuickItem *>();
    ASSERT_TRUE(library);
    const QVariant route = QVariantMap{{"kind", "playlist"}, {"playlistId", rig.state().playlists().first().idText()}};
    QMetaObject::invokeMethod(library, "openRoute", Q_ARG(QVariant, route));
    ASSERT_TRUE(waitUntil([&] { return library->property("depth").toInt() == 2 && !library->property("busy").toBool(); }));
    QQuickItem *page = library->property("currentItem").value<QQuickItem *>()->property("screen").value<QQuickItem *>();
    ASSERT_TRUE(page);
    page->setProperty("showAddSongs", true);

    QQuickItem *sheet = ShellTestRig::findIn(rig.window()->contentItem(), "addSongsSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->property("contentItem").value<QQuickItem *>() != nullptr; }));
    QQuickItem *content = sheet->property("contentItem").value<QQuickItem *>();
    QObject *songs = content->property("model").value<QObject *>();
    songs->setProperty("query", "night");
    ASSERT_TRUE(waitUntil([&] { return songs->property("count").toInt() == 20; }));
    ASSERT_TRUE(sheetAtRest(sheet));
    auto *list = content->property("list").value<QQuickItem *>();
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    // The list lays itself out at the end on its next frame.
    QQuickItem *last = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, 19));
        return last && list->property("atYEnd").toBool();
    }));
    const QRect row = sceneRect(last);
    const QRect window(QPoint(0, 0), rig.window()->size());
    ASSERT_TRUE(window.contains(row)) << "the last row is cut off";

    for (const auto &[theme, name] : themes) {
        ThemeManager::shared().setCurrent(theme);
        QTest::qWait(150);
        const QImage withChrome = rig.window()->grabWindow();
        EXPECT_TRUE(withChrome.save(QmlHarness::artifactPath(QStringLiteral("shell-addsongs-over-chrome-%1.png").arg(name))));
        showChrome(false);
        const QImage withoutChrome = rig.window()->grabWindow();
        showChrome(true);
        // Nothing of the mini player or the tab bar is drawn over the sheet's last row.
        EXPECT_EQ(withChrome.copy(row), withoutChrome.copy(row)) << name;
    }

    // Its pick button takes the tap (not the tab bar or the mini player beneath it).
    QQuickItem *pick = ShellTestRig::findIn(last, "pickButton");
    ASSERT_TRUE(pick);
    rig.tapCenter(pick);
    ASSERT_TRUE(waitUntil([&] { return rig.state().playlists().first().songs.size() == 1; }));
    EXPECT_EQ(rig.state().playlists().first().songs.first().title, "night 20");
    EXPECT_EQ(main->property("tab").toInt(), 2);   // still on the library
}

TEST_F(Overlays, SharingSaysLinkCopiedAboveTheChromeThenGoes)
{
    // Nothing of the notice is made before the first share.
    EXPECT_FALSE(ShellTestRig::findIn(rig.window()->contentItem(), "shareConfirmation"));

    ShareSheet::shared().shareSong("1440", "Paper Lanterns", "Harbour Lights");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Paper Lanterns — Harbour Lights on Sorvane\n"));
    QQuickItem *notice = ShellTestRig::findIn(rig.window()->contentItem(), "shareConfirmation");
    ASSERT_TRUE(notice);
    QQuickItem *capsule = ShellTestRig::findIn(notice, "shareConfirmationCapsule");
    ASSERT_TRUE(capsule);
    ASSERT_TRUE(waitUntil([&] { return capsule->isVisible() && capsule->opacity() > 0.99; }));
    QTest::qWait(200);

    // Where a sheet would rise: above the mini player and the tab bar, inside the window.
    const QRect shown = sceneRect(capsule);
    const qreal chromeTop = rig.window()->height() - main->property("chromeHeight").toReal();
    EXPECT_LE(shown.bottom(), chromeTop);
    EXPECT_GE(shown.top(), 0);
    const QImage picture = rig.window()->grabWindow();
    EXPECT_TRUE(picture.save(QmlHarness::artifactPath("shell-link-copied.png")));
    // The capsule is drawn on the card colour, over the page.
    const QColor middle = picture.pixelColor(shown.left() + 6, shown.center().y());
    EXPECT_EQ(middle.rgb(), QColor(Palette::colorsFor(SorvaneTheme::Dark).card).rgb());

    ASSERT_TRUE(waitUntil([&] { return !capsule->isVisible(); })) << "the notice stays";
}

// A settings file found damaged at start is said once, over whatever screen the app starts on,
// and goes by itself; a whole file says nothing.
TEST(SettingsNotice, ADamagedSettingsFileIsSaidOnceAtStart)
{
    {
        ShellTestRig whole;
        ASSERT_TRUE(whole.window());
        ASSERT_TRUE(whole.settle());
        EXPECT_FALSE(ShellTestRig::findIn(whole.window()->contentItem(), "settingsNotice"));
    }

    // A listener who had been onboarded and signed in; then the file became noise.
    const QString path = tempRoot() + "/damaged-" + QUuid::createUuid().toString(QUuid::Id128) + ".ini";
    {
        SettingsStore s(path);
        s.setBool("sorvane.onboarded", true);
        s.setString("sorvane.session", "ada@example.com");
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray noise(700, Qt::Uninitialized);
        QRandomGenerator random(5);
        for (char &b : noise)
            b = char(random.bounded(256));
        f.write(noise);
    }
    ShellTestRig rig(true, path);
    ASSERT_TRUE(rig.window());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.currentScreen()->objectName(), "onboardingFlow");
    QQuickItem *notice = ShellTestRig::findIn(rig.window()->contentItem(), "settingsNotice");
    ASSERT_TRUE(notice);
    QQuickItem *capsule = ShellTestRig::findIn(notice, "settingsNoticeCapsule");
    ASSERT_TRUE(capsule);
    EXPECT_EQ(notice->property("text").toString(), "Sorvane's settings were damaged and have been reset");
    ASSERT_TRUE(waitUntil([&] { return capsule->isVisible() && capsule->opacity() > 0.99; }));
    QTest::qWait(200); // the slide in ends

    // Wholly inside the window, in each theme drawn on the card colour.
    const QRect shown = sceneRect(capsule);
    EXPECT_TRUE(QRect(QPoint(0, 0), rig.window()->size()).contains(shown));
    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    for (const auto &[theme, name] : themes) {
        ThemeManager::shared().setCurrent(theme);
        QTest::qWait(150);
        const QImage picture = rig.window()->grabWindow();
        EXPECT_TRUE(picture.save(QmlHarness::artifactPath(QStringLiteral("shell-settings-damaged-%1.png").arg(name))));
        EXPECT_EQ(picture.pixelColor(shown.left() + 8, shown.center().y()).rgb(),
                  QColor(Palette::colorsFor(theme).card).rgb()) << name;
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    ASSERT_TRUE(waitUntil([&] { return !capsule->isVisible(); }, 10000)) << "the notice stays";
    // Moving on to another screen does not say it again.
    rig.tapCenter(rig.find("skipButton"));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.currentScreen()->objectName(), "authFlow");
    EXPECT_FALSE(notice->property("shown").toBool());
}

// An account store found damaged at start (noise, or a file cut in half) is moved aside and said
// once, as a damaged settings file is, in one notice with the settings when both were; the
// listener, signed in before, is signed out. A whole store says nothing.
TEST(SettingsNotice, ADamagedAccountStoreIsSaidOnceAtStart)
{
    enum class Harm { None, Noise, CutInHalf };
    struct Case {
        const char *name;
        Harm accounts;
        bool settingsNoise;
        const char *said; // empty: no notice
    };
    const Case cases[] = {
        {"whole", Harm::None, false, ""},
        {"noise", Harm::Noise, false, "Sorvane's accounts were damaged and have been reset. Sign in again."},
        {"cut-in-half", Harm::CutInHalf, false,
         "Sorvane's accounts were damaged and have been reset. Sign in again."},
        {"both", Harm::Noise, true,
         "Sorvane's settings were damaged and have been reset. "
         "Sorvane's accounts were damaged and have been reset. Sign in again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tempRoot() + "/stores-" + QUuid::createUuid().toString(QUuid::Id128);
        const QString settings = folder + "/sorvane.ini";
        const QString accounts = folder + "/accounts.sqlite";
        // A listener signed in with a local account, on a store of many pages.
        {
            SettingsStore s(settings);
            s.setBool("sorvane.onboarded", true);
            s.setString("sorvane.session", "ada@example.com");
            auto store = AccountStore::open(accounts);
            ASSERT_TRUE(store);
            for (int i = 0; i < 60; ++i) {
                const QString salt = Account::makeSalt();
                store->insert(std::make_shared<Account>(i == 0 ? QStringLiteral("ada@example.com")
                                                               : QStringLiteral("listener%1@example.com").arg(i),
                                                        "Ada", QStringLiteral("ada%1").arg(i), QString(),
                                                        Account::hashPassword("password1", salt), salt, std::nullopt,
                                                        "email", QDateTime::currentDateTimeUtc()));
            }
            ASSERT_FALSE(store->save());
        }
        if (c.settingsNoise) {
            QFile f(settings);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(noise(700, 5));
        }
        if (c.accounts != Harm::None) {
            QFile f(accounts);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            ASSERT_GT(size, 4 * 4096);
            if (c.accounts == Harm::Noise) {
                ASSERT_TRUE(f.resize(0));
                f.write(noise(int(size), 7));
            } else {
                ASSERT_TRUE(f.resize(size / 2));
            }
        }

        ShellTestRig rig(true, settings, accounts);
        ASSERT_TRUE(rig.window());
        ASSERT_TRUE(rig.settle());
        const bool damaged = c.accounts != Harm::None;
        EXPECT_EQ(rig.state().property("accountStoreWasDamaged").toBool(), damaged);
        EXPECT_EQ(rig.state().isLoggedIn(), !damaged);
        EXPECT_EQ(QDir(folder).entryList({"accounts.sqlite.damaged-*"}).size(), damaged ? 1 : 0);
        QQuickItem *notice = ShellTestRig::findIn(rig.window()->contentItem(), "settingsNotice");
        if (!damaged) {
            EXPECT_FALSE(notice);
            continue;
        }
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->property("text").toString(), QString::fromUtf8(c.said));
        QQuickItem *capsule = ShellTestRig::findIn(notice, "settingsNoticeCapsule");
        ASSERT_TRUE(capsule);
        ASSERT_TRUE(waitUntil([&] { return capsule->isVisible() && capsule->opacity() > 0.99; }));
        QTest::qWait(200); // the slide in ends
        EXPECT_TRUE(QRect(QPoint(0, 0), rig.window()->size()).contains(sceneRect(capsule)));
        EXPECT_TRUE(rig.window()->grabWindow().save(
            QmlHarness::artifactPath(QStringLiteral("shell-accounts-damaged-%1.png").arg(c.name))));
        if (c.accounts != Harm::Noise || c.settingsNoise)
            continue;
        // Once: gone by itself, and a sign-in that changes the screen does not bring it back.
        ASSERT_TRUE(waitUntil([&] { return !capsule->isVisible(); }, 10000)) << "the notice stays";
        rig.signInFully();
        ASSERT_TRUE(rig.settle());
        ASSERT_TRUE(rig.mainTabView());
        EXPECT_FALSE(notice->property("shown").toBool());
    }
}

// The notice of an account made on this device alone stays until the listener acts on it, so it
// takes its own place above the screen, which moves down under it: on Library the title, its
// buttons, the chips and "New playlist" are all uncovered and take their taps, before and after
// the notice grows with an answer; its own "Try again" and close work, and the screen moves back.
TEST(AccountOnDeviceNotice, TakesItsOwnPlaceAboveTheScreenAndCoversNothing)
{
    ShellTestRig rig;
    ASSERT_TRUE(rig.window());
    // A backend that never answers: the sign-up stays on this device.
    Endpoints away = Endpoints::current();
    away.bundle.insert("SUPABASE_URL", deadBase());
    Endpoints::setCurrent(away);
    rig.state().setHasCompletedOnboarding(true);
    rig.state().signUp("Mira", "mira@example.com", "correct-horse-9", rig.app.get());
    ASSERT_TRUE(waitUntil([&] { return rig.state().isLoggedIn() && rig.state().isAccountOnDeviceOnly(); }));
    ASSERT_TRUE(rig.state().completeProfile("mira", QString()).ok());
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    rig.tapCenter(rig.find("tabLibrary"));
    QQuickItem *library = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (library = rig.find("libraryView")) && rig.find("newPlaylistTile"); }));
    QQuickItem *notice = ShellTestRig::findIn(rig.rootView(), "accountOnDeviceNotice");
    ASSERT_TRUE(notice);
    const QRect window(QPoint(0, 0), rig.window()->size());

    const auto expectUncovered = [&](const char *when) {
        SCOPED_TRACE(when);
        const QRect said = sceneRect(notice);
        ASSERT_TRUE(said.height() > 0);
        QList<std::pair<QString, QQuickItem *>> controls{{"title", withText(library, "Library")}};
        for (const char *name : {"layoutToggle", "sortButton", "chip-Playlists", "chip-Artists", "chip-Albums",
                                 "chip-Downloaded", "newPlaylistTile"})
            controls.append({name, rig.find(name)});
        for (const auto &[name, control] : controls) {
            ASSERT_TRUE(control) << name.toStdString();
            const QRect at = sceneRect(control);
            EXPECT_FALSE(at.intersects(said)) << name.toStdString() << " lies under the notice";
            EXPECT_TRUE(window.contains(at)) << name.toStdString() << " is off the window";
        }
    };
    expectUncovered("showing");

    // "New playlist" takes the tap: its alert opens.
    rig.tapCenter(rig.find("newPlaylistTile"));
    QQuickItem *cancel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (cancel = ShellTestRig::findIn(rig.window()->contentItem(), "alertButton-Cancel")) && cancel->isVisible();
    })) << "the tap did not reach New playlist";
    QTest::qWait(300); // the alert's way in ends
    rig.tapCenter(cancel);
    ASSERT_TRUE(waitUntil([&] { return !ShellTestRig::findIn(rig.window()->contentItem(), "alertButton-Cancel"); }));

    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    for (const auto &[theme, name] : themes) {
        ThemeManager::shared().setCurrent(theme);
        QTest::qWait(400); // the colours' fade ends
        EXPECT_TRUE(rig.window()->grabWindow().save(
            QmlHarness::artifactPath(QStringLiteral("shell-account-on-device-library-%1-x%2.png").arg(name, scale))));
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    // "Try again" while the backend is still away: the notice says why, grows, and still covers
    // nothing.
    QQuickItem *retry = ShellTestRig::findIn(notice, "accountOnDeviceRetry");
    ASSERT_TRUE(retry);
    rig.tapCenter(retry);
    QQuickItem *error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (error = ShellTestRig::findIn(notice, "accountOnDeviceError")) && error->isVisible() && retry->isVisible();
    }));
    EXPECT_EQ(error->property("text").toString(), "Couldn't reach the server. Check your connection and try again.");
    expectUncovered("grown with its answer");
    QTest::qWait(400);
    EXPECT_TRUE(rig.window()->grabWindow().save(
        QmlHarness::artifactPath(QStringLiteral("shell-account-on-device-library-retried-x%1.png").arg(scale))));

    // Closed: gone, and the screen takes the whole window again.
    rig.tapCenter(ShellTestRig::findIn(notice, "accountOnDeviceClose"));
    ASSERT_TRUE(waitUntil([&] { return !rig.state().isAccountOnDeviceOnly(); }));
    ASSERT_TRUE(waitUntil([&] { return !ShellTestRig::findIn(rig.rootView(), "accountOnDeviceNotice"); }));
    EXPECT_EQ(sceneRect(main), window);
    EXPECT_TRUE(rig.state().isLoggedIn());
}
