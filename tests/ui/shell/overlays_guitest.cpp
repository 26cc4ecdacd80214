// What the app draws over its tabs and their floating chrome: the add-songs sheet opened from a
// playlist, the "Link copied" notice after a share, and what a damaged settings file is said
// with at start. Pictures go to the artifacts folder.
#include "ShellTestRig.h"

#include "FakeHttpServer.h"
#include "QmlHarness.h"
#include "ShareSheet.h"
#include "Palette.h"
#include "Theme.h"

#include <QClipboard>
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
