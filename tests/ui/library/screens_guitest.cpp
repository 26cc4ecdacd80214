// Renders the library, profile and settings screens and their sheets with a filled library
// to PNG files under $SORVANE_ARTIFACTS (or build/artifacts), for people to look at.
#include "LibraryQmlHarness.h"
#include "LibraryScreensData.h"

#include "PlayerTestPage.h"
#include "PhaseImage.h"
#include "SmoothShapes.h"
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
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
        LibraryFixture::TearDown();
    }

    QQuickItem *show(LibraryQmlHarness &qml, const QByteArray &document)
    {
        qml.engine.rootContext()->setContextProperty("theState", state.get());
        qml.engine.rootContext()->setContextProperty("thePlayer", rig.player.get());
        QQuickItem *root = qml.load(document);
        waitForImages(qml);
        return root;
    }

    void waitForImages(LibraryQmlHarness &qml)
    {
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
        const QString path = artifactsDir() + "/library-" + name + ".png";
        EXPECT_TRUE(frame.save(path)) << path.toStdString();
        std::cout << "screenshot: " << path.toStdString() << std::endl;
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

const QByteArray kProfile = R"(
import QtQuick
import Sorvane.Library
ProfileTab { appState: theState; player: thePlayer }
)";

} // namespace

TEST_F(ScreensTest, Library)
{
    rig.player->play(state->downloadedSongs().at(1), state->downloadedSongs(), true);
    LibraryQmlHarness qml;
    QQuickItem *root = show(qml, kLibrary);
    ASSERT_TRUE(root);
    save(qml, "playlists-grid");

    qml.click(qml.named("sortButton"));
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
    qml.click(qml.named("layoutToggle"));

    qml.click(qml.named("chip-Artists"));
    qml.settle();
    save(qml, "artists");

    qml.click(qml.named("chip-Downloaded"));
    waitForImages(qml);
    save(qml, "downloads");

    qml.click(qml.named("chip-Playlists"));
    ASSERT_TRUE(waitUntil([&] { return qml.named("newPlaylistTile"); }));
    qml.click(qml.named("newPlaylistTile"));
    qml.settle();
    save(qml, "new-playlist-alert");
}

TEST_F(ScreensTest, EmptyLibrary)
{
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
    ASSERT_TRUE(show(qml, kProfile));
    save(qml, "profile");

    qml.click(qml.named("editProfileButton"));
    qml.settle(600);
    save(qml, "edit-profile-sheet");
}

TEST_F(ScreensTest, SettingsAndItsSheets)
{
    for (SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Light}) {
        ThemeManager::shared().setCurrent(theme);
        const QString suffix = theme == SorvaneTheme::Light ? "-light" : "";
        LibraryQmlHarness qml;
        ASSERT_TRUE(show(qml, kProfile));
        qml.click(qml.named("settingsButton"));
        qml.settle(600);
        save(qml, "settings-top" + suffix);
        qml.reveal(qml.named("footerWebsite"));
        qml.settle();
        save(qml, "settings-bottom" + suffix);
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    LibraryQmlHarness qml;
    ASSERT_TRUE(show(qml, kProfile));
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
