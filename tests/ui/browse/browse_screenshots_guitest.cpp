// Renders every browse screen with made-up data to PNG files (browse-*.png) under
// $SORVANE_ARTIFACTS, or build/artifacts next to the test binaries, for people to look at.
#include "BrowseQmlHarness.h"

#include "DetailRoute.h"
#include "Palette.h"
#include "Theme.h"
#include "model/Records.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Builds a made-up Song whose id is "r" followed by n, so n = 3 gives "r3". That same id is passed
// to the fixture's artUrl to make the artwork URL. Album and genre are the same for every song.
Song song(BrowseFixture &f, int n, const QString &title, const QString &artist, int seconds)
{
    Song s;
    s.id = "r" + QString::number(n);
    s.title = title;
    s.artist = artist;
    s.album = "Album";
    s.duration = seconds;
    s.genre = "Indie";
    s.artworkURL = QUrl(f.artUrl(s.id));
    return s;
}

// Fills the fixture's app state with a listener's history: three selected genres, a user profile,
// four plays, one playlist holding those four songs, one liked song and three recent searches.
// Setting servesArtwork first lets the artwork URLs built by song() be served.
void seed(BrowseFixture &f)
{
    f.servesArtwork = true;
    f.state->setSelectedGenres({"Indie", "Jazz", "Soul"});
    f.state->setUser(UserProfile{"Mara Quist", "mara@example.com", "mara", "", ""});
    const QList<Song> played = {song(f, 1, "Paper Lanterns", "Harbour Lights", 214),
                                song(f, 2, "Slow Tide", "The Quiet Hours", 188),
                                song(f, 3, "Neon Orchard", "Harbour Lights", 243),
                                song(f, 4, "Glasshouse", "Vela Moon", 201)};
    // Walks the list back to front, so "Glasshouse" is recorded first and "Paper Lanterns" is
    // recorded last.
    for (auto it = played.crbegin(); it != played.crend(); ++it)
        f.state->recordPlay(*it);
    f.state->createPlaylist("Late night drives");
    // Takes the id from the last entry of playlists(), so this relies on createPlaylist appending
    // the new playlist at the end.
    const QString id = f.state->playlists().last().idText();
    for (const Song &s : played)
        f.state->addSong(s, id);
    // Likes the second played song, "Slow Tide".
    f.state->toggleLike(played.at(1));
    // Three recent searches; the separator test further down expects exactly three visible
    // separators because of this.
    f.state->setRecentSearches({"harbour lights", "jazz", "vela moon"});
}

// QTest::qWait keeps processing events while it waits. The screens get a fixed time to load and
// animate rather than a condition to wait for; the default is 1500 ms.
void settle(int ms = 1500) { QTest::qWait(ms); }

} // namespace

// Each harness sits in its own block, so it is destroyed before the next screen is loaded from the
// same fixture and state.
TEST(BrowseScreenshots, TabRoots)
{
    BrowseFixture f;
    seed(f);

    {
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
        settle();
        EXPECT_TRUE(h.saveShot("browse-home"));
        // Reads the home view's flickable property and moves its contentY to 700 pixels to capture
        // the lower sections.
        auto *flick = h.find<QQuickItem>("homeView")->property("flickable").value<QQuickItem *>();
        flick->setProperty("contentY", 700);
        settle(400);
        EXPECT_TRUE(h.saveShot("browse-home-scrolled"));
    }
    {
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }"));
        settle(600);
        EXPECT_TRUE(h.saveShot("browse-search"));
        QObject *model = h.find<QQuickItem>("searchView")->property("model").value<QObject *>();
        // Focusing the field without a query is what shows the recent searches in the next shot.
        model->setProperty("isFieldFocused", true);
        settle(300);
        EXPECT_TRUE(h.saveShot("browse-search-recents"));
        model->setProperty("query", "Late");
        settle();
        EXPECT_TRUE(h.saveShot("browse-search-results"));
        // The fixture's result counts are set to zero before settle lets the event loop run, so
        // the search answered during the wait finds nothing. They are put back to 20, 6 and 6
        // afterwards.
        model->setProperty("query", "zzqx");
        f.songCount = 0;
        f.artistCount = 0;
        f.albumCount = 0;
        settle();
        EXPECT_TRUE(h.saveShot("browse-search-empty"));
        f.songCount = 20;
        f.artistCount = 6;
        f.albumCount = 6;
    }
    {
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nRadioTab { appState: testState; player: testPlayer }"));
        settle(600);
        // The delay for "Jazz" is inserted before playStation is called, so the station's request
        // is still held 300 ms later when the radio shot is taken.
        f.delayForTerm.insert("Jazz", 5000);
        QObject *model = h.find<QQuickItem>("radioView")->property("model").value<QObject *>();
        // playStation is called by name through the meta-object system; the QString argument must
        // match its declared signature.
        QMetaObject::invokeMethod(model, "playStation", Q_ARG(QString, "Jazz"));
        settle(300);
        EXPECT_TRUE(h.saveShot("browse-radio"));
    }
}

TEST(BrowseScreenshots, DetailScreens)
{
    BrowseFixture f;
    seed(f);
    f.rig.player->setChromeHeight(0);

    AlbumItem album;
    album.id = 4411;
    album.title = "Harbour Lights";
    album.artist = "The Quiet Hours";
    album.year = "2019";
    album.artworkURL = QUrl(f.artUrl("a4411"));

    ArtistItem artist;
    artist.id = 77;
    artist.name = "Vela Moon";
    artist.genre = "Dream Pop";

    Mix mix{"More like Harbour Lights", "Because you played them", "Harbour Lights", "02"};

    // The shot named browse-playlist uses the playlist seed created, the last one. The shot named
    // browse-liked uses playlists().first(), the entry ahead of it.
    const struct {
        const char *name;
        QVariant route;
    } screens[] = {
        {"browse-album", QVariant::fromValue(DetailRoute::forAlbum(album))},
        {"browse-artist", QVariant::fromValue(DetailRoute::forArtist(artist))},
        {"browse-mix", QVariant::fromValue(DetailRoute::forMix(mix))},
        {"browse-playlist", QVariant::fromValue(DetailRoute::forPlaylist(f.state->playlists().last().id))},
        {"browse-liked", QVariant::fromValue(DetailRoute::forPlaylist(f.state->playlists().first().id))},
    };
    for (const auto &screen : screens) {
        BrowseQmlHarness h(f);
        // The context property is set before load, so the QML's route: testRoute binding sees the
        // route when the DetailView is created.
        h.engine.rootContext()->setContextProperty("testRoute", screen.route);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\n"
                           "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }"));
        settle();
        // Streaming the name into the failure message shows which of the five screens failed to
        // save.
        EXPECT_TRUE(h.saveShot(screen.name)) << screen.name;
    }
}

TEST(BrowseScreenshots, AddSongsSheetOverAPlaylist)
{
    BrowseFixture f;
    seed(f);
    BrowseQmlHarness h(f);
    h.engine.rootContext()->setContextProperty(
        "testRoute", QVariant::fromValue(DetailRoute::forPlaylist(f.state->playlists().last().id)));
    QQuickItem *view = h.loadInWindow("import QtQuick\nimport Sorvane.Browse\n"
                                       "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
    ASSERT_TRUE(view);
    // The add-songs sheet is opened through the page's screen item rather than by a click, and is
    // then given 600 ms to appear.
    view->property("screen").value<QQuickItem *>()->setProperty("showAddSongs", true);
    settle(600);
    // The sheet's contentItem carries the model whose query is set in the next lines.
    auto *sheet = h.find<QQuickItem>("addSongsSheet")->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(sheet);
    sheet->property("model").value<QObject *>()->setProperty("query", "night");
    settle();
    EXPECT_TRUE(h.saveShot("browse-playlist-addsongs"));
}

TEST(BrowseScreenshots, LoadingAndLightTheme)
{
    BrowseFixture f;
    seed(f);
    // Every GET /lookup on the fake server is answered with status 200 and an empty JSON object.
    // The album page is shot 800 ms after loading.
    f.server.route("GET", "/lookup", FakeResponse{200, "{}", {{"Content-Type", "application/json"}}, 5000});
    AlbumItem album;
    album.id = 12;
    // The title is long on purpose, so the loading shot shows how the hero lays out a title that
    // wraps.
    album.title = "A very long album title that wraps onto more than two lines of the hero";
    album.artist = "The Quiet Hours";
    {
        BrowseQmlHarness h(f);
        h.engine.rootContext()->setContextProperty("testRoute", QVariant::fromValue(DetailRoute::forAlbum(album)));
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\n"
                           "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }"));
        settle(800);
        EXPECT_TRUE(h.saveShot("browse-album-loading"));
    }
    // The light theme is set on the shared ThemeManager, so it affects every harness created
    // afterwards. It is set back to Dark by hand at the end of this test.
    ThemeManager::shared().setCurrent(SorvaneTheme::Light);
    {
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
        settle();
        EXPECT_TRUE(h.saveShot("browse-home-light"));
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

namespace {

// Each theme is paired with the name used in trace messages and in the saved file names.
const std::pair<SorvaneTheme::Value, const char *> kThemes[] = {
    {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};

// Resets the theme when a test ends, however it ends.
struct ThemeGuard {
    // Runs on any exit from the test, including the early return of a failing ASSERT, so the next
    // test starts in Dark.
    ~ThemeGuard() { ThemeManager::shared().setCurrent(SorvaneTheme::Dark); }
};

// Maps the item's own box into scene coordinates, so it can be compared with pixels from the
// grabbed window.
QRectF sceneRectOf(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The brightest pixel (HSL lightness) inside `rect`.
int brightest(const QImage &image, const QRectF &rect)
{
    int best = 0;
    // toAlignedRect rounds outward to whole pixels, and the intersection keeps pixelColor inside
    // the image. An item lying wholly outside gives an empty rect and a result of 0.
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, image.pixelColor(x, y).lightness());
    return best;
}

} // namespace

TEST(BrowseScreenshots, RecentSearchSeparatorsAreDrawnInEachTheme)
{
    ThemeGuard guard;
    BrowseFixture f;
    seed(f);
    for (const auto &[theme, name] : kThemes) {
        SCOPED_TRACE(name);
        ThemeManager::shared().setCurrent(theme);
        BrowseQmlHarness h(f);
        ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }"));
        // Focusing the empty field shows the recent searches; three are seeded, so three
        // separators are expected.
        h.find<QQuickItem>("searchView")->property("model").value<QObject *>()->setProperty("isFieldFocused", true);
        // The list makes its rows on the next frame.
        QList<QQuickItem *> lines;
        ASSERT_TRUE(waitUntil([&] {
            lines = h.items([](QQuickItem *i) { return i->objectName() == "recentSeparator" && i->isVisible(); });
            // lines is captured by reference, so after the wait it holds the last list found, and
            // its size is printed if the wait times out.
            return lines.size() == 3;
        })) << lines.size();
        const QImage picture = h.grab();
        picture.save(h.artifactPath(QStringLiteral("browse-search-recents-%1.png").arg(name)));
        // Each visible separator must show the current theme's border colour somewhere within its
        // scene rect in the grabbed picture.
        for (QQuickItem *line : lines)
            EXPECT_TRUE(QmlHarness::lineHolds(picture, sceneRectOf(line), Palette::colorsFor(theme).border))
                << "no separator at y " << sceneRectOf(line).top();
    }
}

TEST(BrowseScreenshots, NamesOnTheFixedDarkTilesAreLightInEachTheme)
{
    ThemeGuard guard;
    BrowseFixture f;
    seed(f);
    // count is the fewest tile names that must be visible with their bottom-right corner inside
    // the window before the picture is checked.
    const struct {
        const char *tab;
        const char *text;
        const char *picture;
        int count;
    } screens[] = {
        {"SearchTab", "genreName", "browse-search", 8},
        {"RadioTab", "stationName", "browse-radio", 6},
    };
    for (const auto &[theme, name] : kThemes) {
        ThemeManager::shared().setCurrent(theme);
        for (const auto &screen : screens) {
            SCOPED_TRACE(std::string(screen.text) + " " + name);
            BrowseQmlHarness h(f);
            ASSERT_TRUE(h.load(QByteArray("import QtQuick\nimport Sorvane.Browse\n") + screen.tab
                               + " { appState: testState; player: testPlayer }"));
            // The grid makes its tiles on the next frame.
            QList<QQuickItem *> texts;
            ASSERT_TRUE(waitUntil([&] {
                texts = h.items([&](QQuickItem *i) {
                    return i->objectName() == screen.text && i->isVisible()
                           && h.window->contentItem()->contains(sceneRectOf(i).bottomRight());
                });
                // At least count names are needed; more may be visible if the grid shows extra
                // tiles.
                return texts.size() >= screen.count;
            })) << texts.size();
            const QImage picture = h.grab();
            picture.save(h.artifactPath(QStringLiteral("%1-%2.png").arg(screen.picture, name)));
            for (QQuickItem *text : texts) {
                // Light glyphs: the tiles themselves are all far darker than this.
                EXPECT_GE(brightest(picture, sceneRectOf(text)), 200) << text->property("text").toString().toStdString();
            }
        }
    }
}

TEST(BrowseScreenshots, ChangedScreensInEachTheme)
{
    ThemeGuard guard;
    BrowseFixture f;
    seed(f);
    f.failingTerms = {"gone", "Indie"};   // "Indie" is the because-you-liked seed
    AlbumItem chartAlbum;
    chartAlbum.title = "Chart album without an id";
    chartAlbum.artist = "Chart artist";
    for (const auto &[theme, name] : kThemes) {
        SCOPED_TRACE(name);
        ThemeManager::shared().setCurrent(theme);
        {
            BrowseQmlHarness h(f);
            ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nSearchTab { appState: testState; player: testPlayer }"));
            // "gone" is one of the failing terms, so this query is expected to end in the
            // searchFailed state.
            h.find<QQuickItem>("searchView")->property("model").value<QObject *>()->setProperty("query", "gone");
            EXPECT_TRUE(waitUntil([&] { return h.named("searchFailed"); }));
            EXPECT_TRUE(h.saveShot(QStringLiteral("browse-search-failed-%1").arg(name)));
        }
        {
            BrowseQmlHarness h(f);
            ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
            settle();
            // Scrolls 700 pixels down so the end of the home page, including the section seeded
            // with "Indie", is in the shot.
            h.find<QQuickItem>("homeView")->property("flickable").value<QQuickItem *>()->setProperty("contentY", 700);
            // The seed's search fails: its section's spinner goes once the answer is in.
            EXPECT_TRUE(waitUntil([&] { return !h.named("becauseSpinner"); }));
            EXPECT_TRUE(h.saveShot(QStringLiteral("browse-home-end-%1").arg(name)));
        }
        // A fresh random uuid matches no playlist in the state. The chart album is given no id.
        const struct {
            const char *picture;
            QVariant route;
        } details[] = {
            {"browse-playlist-missing", QVariant::fromValue(DetailRoute::forPlaylist(QUuid::createUuid()))},
            {"browse-album-chart", QVariant::fromValue(DetailRoute::forAlbum(chartAlbum))},
        };
        for (const auto &detail : details) {
            BrowseQmlHarness h(f);
            h.engine.rootContext()->setContextProperty("testRoute", detail.route);
            QQuickItem *view = h.load("import QtQuick\nimport Sorvane.Browse\n"
                                      "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }");
            ASSERT_TRUE(view);
            settle(600);
            QQuickItem *actions = h.named("detailActions");
            // Opens the page's actions menu, so the shot includes the menu for a missing playlist
            // or an album without an id.
            h.click(actions->property("menuButton").value<QQuickItem *>());
            settle(300);
            EXPECT_TRUE(h.saveShot(QStringLiteral("%1-%2").arg(detail.picture, name)));
            // The menu is closed before the harness is destroyed at the end of the loop body.
            QMetaObject::invokeMethod(actions->property("menu").value<QObject *>(), "close");
        }

        // The catalogue down: home, an album and the radio say so.
        f.catalogueDown = true;
        {
            BrowseQmlHarness h(f);
            ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nHomeTab { appState: testState; player: testPlayer }"));
            EXPECT_TRUE(waitUntil([&] { return h.named("homeFailed"); }));
            settle(300);
            EXPECT_TRUE(h.saveShot(QStringLiteral("browse-home-down-%1").arg(name)));
        }
        {
            BrowseQmlHarness h(f);
            AlbumItem album;
            album.id = 4411;
            album.title = "Harbour Lights";
            album.artist = "Night Owls";
            album.year = "2019";
            h.engine.rootContext()->setContextProperty("testRoute", QVariant::fromValue(DetailRoute::forAlbum(album)));
            ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\n"
                               "DetailView { standalone: true; route: testRoute; appState: testState; player: testPlayer }"));
            EXPECT_TRUE(waitUntil([&] { return h.named("detailFailed"); }));
            settle(300);
            EXPECT_TRUE(h.saveShot(QStringLiteral("browse-album-down-%1").arg(name)));
        }
        {
            BrowseQmlHarness h(f);
            ASSERT_TRUE(h.load("import QtQuick\nimport Sorvane.Browse\nRadioTab { appState: testState; player: testPlayer }"));
            // Starts the Jazz station while the catalogue is down, so the radio's failure state is
            // reached.
            h.click(h.named("station-Jazz"));
            EXPECT_TRUE(waitUntil([&] { return h.named("stationFailed"); }));
            settle(300);
            EXPECT_TRUE(h.saveShot(QStringLiteral("browse-radio-down-%1").arg(name)));
        }
        // Turns the catalogue back on so the next theme's search, home and detail screens run
        // against a working catalogue.
        f.catalogueDown = false;
    }
}
