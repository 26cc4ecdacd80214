// Renders the library, profile and settings screens and their sheets with a filled library
// to PNG files under $SORVANE_ARTIFACTS (or build/artifacts), for people to look at.
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "PlayerTestPage.h"
#include "PhaseImage.h"
#include "SmoothShapes.h"
#include "Palette.h"
#include "Theme.h"

#include <QQmlContext>

#include <iostream>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class ScreensTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        serveCovers(server);
        pointEndpointsAt(server.baseUrl());
        AppState &s = startSignedIn("ann.lee@example.com", "Ann Lee", "annlee", "Late-night playlists, vinyl and long walks by the harbour.");
        fillLibrary(s, server.baseUrl());
    }

    void TearDown() override
    {
        // ThemeManager::shared() is one process-wide manager, so a theme set by a test (Light,
        // Oled) would otherwise carry into the next test; resetting here keeps every test starting
        // in Dark.
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        LibraryFixture::TearDown();
    }

    QQuickItem *show(LibraryQmlHarness &qml, const QByteArray &document)
    {
        // Both context properties are set before load so that the document's bindings to theState
        // and thePlayer resolve when its root is created.
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        QQuickItem *root = qml.load(document);
        // Waiting here means the first save of every test already has its covers drawn.
        waitForImages(qml);
        return root;
    }

    void waitForImages(LibraryQmlHarness &qml)
    {
        // Waits in three steps: 200 ms of settling, then until no PhaseImage reports Loading, then
        // 450 ms more before any grab. Only Loading holds the wait, so an image in any other
        // status ends it.
        qml.settle(200);
        EXPECT_TRUE(waitUntil([&] {
            for (QQuickItem *i : qml.items([](QQuickItem *i) { return qobject_cast<PhaseImage *>(i) != nullptr; }))
                if (static_cast<PhaseImage *>(i)->status() == PhaseImage::Loading)
                    return false;
            return true;
        }));
        qml.settle(450);
    }

    void save(LibraryQmlHarness &qml, const QString &name)
    {
        const QImage frame = qml.grab();
        ASSERT_FALSE(frame.isNull());
        // For example, the name "albums-grid" is saved as <artifactsDir>/library-albums-grid.png.
        const QString path = artifactsDir() + "/library-" + name + ".png";
        EXPECT_TRUE(frame.save(path)) << path.toStdString();
        std::cout << "screenshot: " << path.toStdString() << std::endl;
        // Warnings are checked and then cleared at every save, so a failure lists only the
        // warnings raised since the previous picture.
        EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
        qml.warnings.clear();
    }

    FakeHttpServer server;
    PlayerRig rig;
};

const QByteArray kLibrary = R"(
import QtQuick
import Sorvane.Library
LibraryTab { appState: theState; player: thePlayer }
)";

} // namespace

TEST_F(ScreensTest, Library)
{
    // The second downloaded song is played, with the downloaded list as its queue, before the tab
    // loads, so the player already has a current song in every picture.
    rig.player->play(state->downloadedSongs().at(1), state->downloadedSongs(), true);
    LibraryQmlHarness qml;
    QQuickItem *root = show(qml, kLibrary);
    ASSERT_TRUE(root);
    save(qml, "playlists-grid");

    qml.click(qml.named("sortButton"));
    // The menu entry is created only once the menu opens; the ASSERT stops the test rather than
    // saving a picture of a closed menu.
    ASSERT_TRUE(waitUntil([&] { return qml.named("sort-Alphabetical"); })) << "the sort menu did not open";
    qml.settle();
    save(qml, "sort-menu");
    qml.click(qml.named("sort-Alphabetical"));
    qml.settle();

    qml.click(qml.named("chip-Albums"));
    waitForImages(qml);
    save(qml, "albums-grid");

    qml.click(qml.named("layoutToggle"));
    waitForImages(qml);
    save(qml, "albums-list");
    // A second click on layoutToggle restores the first layout before the other chips are shown.
    qml.click(qml.named("layoutToggle"));

    qml.click(qml.named("chip-Artists"));
    qml.settle();
    save(qml, "artists");

    qml.click(qml.named("chip-Downloaded"));
    waitForImages(qml);
    save(qml, "downloads");

    qml.click(qml.named("chip-Playlists"));
    // newPlaylistTile exists only on the Playlists chip, so the test waits for it to appear before
    // clicking.
    ASSERT_TRUE(waitUntil([&] { return qml.named("newPlaylistTile"); }));
    qml.click(qml.named("newPlaylistTile"));
    qml.settle();
    save(qml, "new-playlist-alert");
}

TEST_F(ScreensTest, EmptyLibrary)
{
    // Every collection is emptied except a single playlist, "Liked songs", which has no songs.
    state->setPlaylists({libraryPlaylist("Liked songs", {}, true)});
    state->setSavedAlbums({});
    state->setFollowedArtists({});
    state->setDownloadedSongs({});
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml, kLibrary));
    save(qml, "empty-playlists");
    qml.click(qml.named("chip-Albums"));
    qml.settle();
    save(qml, "empty-albums");
}

TEST_F(ScreensTest, ProfileAndItsSheets)
{
    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml, kProfileTabQml));
    save(qml, "profile");

    qml.click(qml.named("editProfileButton"));
    qml.settle(600);
    save(qml, "edit-profile-sheet");
}

TEST_F(ScreensTest, SettingsAndItsSheets)
{
    // Each theme gets a fresh harness. The suffix is empty for Dark and "-light" for Light, for
    // example settings-top.png and settings-top-light.png.
    for (SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Light}) {
        ThemeManager::shared().setCurrent(theme);
        const QString suffix = theme == SorvaneTheme::Light ? "-light" : "";
        LibraryQmlHarness qml;
        ASSERT_TRUE(show(qml, kProfileTabQml));
        qml.click(qml.named("settingsButton"));
        qml.settle(600);
        save(qml, "settings-top" + suffix);
        qml.reveal(qml.named("footerWebsite"));
        qml.settle();
        save(qml, "settings-bottom" + suffix);
    }
    // The sheet pictures below are taken in Dark, whichever theme the loop ended on.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml, kProfileTabQml));
    // A pushed screen takes taps once its stack has stopped moving; a sheet is there once its
    // close button is, and gone once that is.
    const auto ready = [&](const char *name) {
        return waitUntil([&] { return qml.named(name) && !inStackTransition(qml.named(name)); });
    };
    const auto gone = [&](const char *name) { return waitUntil([&] { return !qml.named(name); }); };
    qml.click(qml.named("settingsButton"));
    ASSERT_TRUE(ready("changePasswordRow"));
    qml.click(qml.named("changePasswordRow"));
    ASSERT_TRUE(ready("closeButton"));
    qml.settle(600);
    save(qml, "change-password-sheet");
    qml.click(qml.named("closeButton"));
    // Without this wait, ready("closeButton") for the version sheet could pass at once on the old
    // sheet's button, which is still there while it closes.
    ASSERT_TRUE(gone("closeButton"));

    qml.reveal(qml.named("versionRow"));
    qml.settle();
    qml.click(qml.named("versionRow"));
    ASSERT_TRUE(ready("closeButton"));
    qml.settle(600);
    save(qml, "version-sheet");
    qml.click(qml.named("closeButton"));
    ASSERT_TRUE(gone("closeButton"));

    qml.reveal(qml.named("logOutRow"));
    qml.settle();
    qml.click(qml.named("logOutRow"));
    qml.settle();
    save(qml, "log-out-alert");
}

// The notices of a library and a profile the backend could not give, in every theme, at the
// scale the run has (QT_SCALE_FACTOR): the sentence is drawn on its card, legibly.
TEST_F(ScreensTest, UnreadNotices)
{
    // Both flags are set, so each screen below has an inlineNoticeText and a <screen>UnreadNotice
    // to find.
    state->setCloudUnread(true, true);
    // The scale is used only in the file name, for example library-unread-profile-oled-x1.png when
    // QT_SCALE_FACTOR is unset.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    const std::pair<const QByteArray &, const char *> screens[] = {{kLibrary, "library"}, {kProfileTabQml, "profile"}};
    // Each screen is built once per harness, and the three themes are then switched on it live,
    // each given 400 ms to settle before the grab.
    for (const auto &[document, screen] : screens) {
        LibraryQmlHarness qml;
        ASSERT_TRUE(show(qml, document));
        QQuickItem *text = qml.named("inlineNoticeText");
        ASSERT_TRUE(text) << screen;
        // Built with the notice: the screen still opens at its top, its title whole.
        for (QQuickItem *title : qml.texts("Library"))
            EXPECT_GE(title->mapToScene({0, 0}).y(), 0) << "the title is cut off";
        for (const auto &[theme, name] : themes) {
            SCOPED_TRACE(std::string(screen) + " " + name);
            ThemeManager::shared().setCurrent(theme);
            qml.settle(400);
            const QImage picture = qml.grab();
            // Maps scene points to grabbed pixels. A 780-pixel-wide grab of a 390-point window
            // gives 2, so a text at scene (20, 100) sized 150×20 becomes the pixel box at (40,
            // 200) sized 300×40.
            const qreal dpr = qreal(picture.width()) / qml.window->width();
            const Palette::ThemeColors colours = Palette::colorsFor(theme);
            // Ink in the sentence's box: pixels far from the card, near the text colour.
            const QRect box = QRectF(QPointF(text->mapToScene({0, 0})) * dpr, text->size() * dpr).toRect();
            int ink = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // A pixel counts as ink when its lightness is within 40 of the theme's
                    // textPrimary, whatever its hue.
                    ink += qAbs(c.lightness() - colours.textPrimary.lightness()) < 40;
                }
            // More than one pixel in fifty must be ink. For the 300×40 box above, that is 12000 /
            // 50 = 240, so at least 241 pixels.
            EXPECT_GT(ink, box.width() * box.height() / 50) << "the sentence is not drawn";
            // Left of the symbol, half-way down, the card shows, not the page.
            QQuickItem *notice = qml.named(QString(screen) + "UnreadNotice");
            // The sample is taken 6 points in from the notice's left edge, at half its height,
            // scaled by dpr. It must be within 2 lightness of the theme's card colour.
            const QColor margin = picture.pixelColor((notice->mapToScene({6, notice->height() / 2}) * dpr).toPoint());
            EXPECT_LE(qAbs(margin.lightness() - colours.card.lightness()), 2) << "no card round it";
            const QString path = artifactsDir() + "/library-unread-" + screen + "-" + name + "-x" + scale + ".png";
            EXPECT_TRUE(picture.save(path)) << path.toStdString();
            std::cout << "screenshot: " << path.toStdString() << std::endl;
        }
        // Checked once per screen, after all three themes. The warnings are not cleared, because
        // each screen gets its own harness.
        EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join("\n").toStdString();
    }
}
