// Pictures of the main tab view, with and without a current song, in each theme; written to
// the build's artifacts folder for people to look at. Run under xvfb-run (QT_QPA_PLATFORM=xcb)
// to get the shadows too.
#include "QmlHarness.h"
#include "ShellTestRig.h"

#include "FakeHttpServer.h"
#include "ManualClock.h"
#include "platform/endpoints/Endpoints.h"

#include "ShareSheet.h"
#include "Theme.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QByteArray coverPng()
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 600, 600);
    g.setColorAt(0, QColor(0x41295a));
    g.setColorAt(1, QColor(0xff5a36));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Share of pixels that differ between two images of one size, in rows [top, bottom).
double differingShare(const QImage &a, const QImage &b, int top = 0, int bottom = -1)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    if (bottom < 0)
        bottom = a.height();
    qint64 differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) / (double(a.width()) * (bottom - top));
}

} // namespace

TEST(Screenshots, MainViewInEachTheme)
{
    FakeHttpServer server;
    server.route("GET", "/cover.png", FakeHttpServer::text(coverPng(), "image/png"));
    const QString dir = QStringLiteral(SORVANE_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));

    ShellTestRig rig;
    // A catalogue that answers, with nothing: the home screen's look does not hang on an outage.
    server.route("GET", "/search", FakeHttpServer::json(R"({"resultCount":0,"results":[]})"));
    server.routePrefix("GET", "/api/v2/", [](const RecordedRequest &) {
        return FakeHttpServer::json(R"({"feed":{"results":[]}})");
    });
    Endpoints catalogue = Endpoints::current();
    catalogue.itunes = catalogue.chart = server.baseUrl();
    Endpoints::setCurrent(catalogue);
    ASSERT_TRUE(rig.window());
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(rig.mainTabView());

    Song song = testSong("shot", 240);
    song.title = "Porchlight Static";
    song.artist = "The Kettle Moths";
    song.artworkURL = QUrl(server.baseUrl() + "/cover.png");

    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    QHash<QString, QImage> shots;
    for (bool withSong : {false, true}) {
        if (withSong) {
            rig.playLoaded(song);
            rig.page->time(84, 240);
            QTest::qWait(700);   // the slide-in and the cover download
        }
        for (const auto &[theme, name] : themes) {
            ThemeManager::shared().setCurrent(theme);
            QTest::qWait(350);
            const QImage image = rig.window()->grabWindow();
            ASSERT_FALSE(image.isNull());
            const QString file = QStringLiteral("%1/main-%2-%3.png").arg(dir, name, withSong ? "song" : "empty");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
            shots.insert(QStringLiteral("%1-%2").arg(name).arg(withSong), image);
        }
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);

    // The themes look different; a current song puts the mini player above the tab bar, which
    // stays where it was.
    EXPECT_GT(differingShare(shots["dark-0"], shots["light-0"]), 0.5);
    EXPECT_GT(differingShare(shots["dark-0"], shots["oled-0"]), 0.3);
    const int h = shots["dark-0"].height();
    const int tabBar = int(rig.mainTabView()->property("tabBar").value<QQuickItem *>()->height());
    EXPECT_GT(differingShare(shots["dark-0"], shots["dark-1"], h - tabBar - 74, h - tabBar - 10), 0.3);
    EXPECT_LT(differingShare(shots["dark-0"], shots["dark-1"], h - tabBar + 12, h - 20), 0.1);
}

// "Link copied" in the smallest window, over the main view and over now playing: it covers
// none of the controls on show, in any theme.
TEST(Screenshots, ShareNoticeCoversNoControlInTheSmallestWindow)
{
    // Home's greeting follows the hour, and a two-line one moves the scrolling content under the
    // notice: the clock stands still so the same screen is judged at every hour of the run.
    ManualClock clock;
    clock.setLocal("2024-06-12T01:30:00");
    ShellTestRig rig;
    ASSERT_TRUE(rig.window());
    rig.window()->resize(320, 560);
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    rig.playLoaded(testSong("s1", 200));
    ASSERT_TRUE(rig.miniPlayerAtRest());

    // The notice is made at the first share.
    QQuickItem *capsule = nullptr;
    const auto sceneBox = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // Controls on show under `from` whose box the notice overlaps.
    const auto covered = [&](QQuickItem *from) {
        QStringList out;
        const QRectF notice = sceneBox(capsule);
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible() || item->opacity() == 0)
                return;
            if (item->activeFocusOnTab() && item->width() > 0 && sceneBox(item).intersects(notice))
                out << item->objectName() + QStringLiteral(" ") + QString::fromLatin1(item->metaObject()->className());
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(from);
        return out;
    };

    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    for (const bool nowPlaying : {false, true}) {
        main->setProperty("showNowPlaying", nowPlaying);
        if (nowPlaying)
            ASSERT_TRUE(waitUntil([&] { return !main->property("chromeBackdrop").value<QQuickItem *>()->isVisible(); }));
        for (const auto &[theme, name] : themes) {
            SCOPED_TRACE(std::string(name) + (nowPlaying ? " now playing" : " main view"));
            ThemeManager::shared().setCurrent(theme);
            ShareSheet::shared().shareSong("s1", "Song", "Artist");
            capsule = ShellTestRig::findIn(rig.window()->contentItem(), QStringLiteral("shareConfirmationCapsule"));
            ASSERT_TRUE(capsule);
            ASSERT_TRUE(waitUntil([&] { return capsule->opacity() == 1 && !capsule->property("y").isNull(); }));
            QTest::qWait(300);   // the notice's short slide
            EXPECT_EQ(covered(main), QStringList());
            rig.window()->grabWindow().save(QStringLiteral("%1/share-notice-%2-%3.png")
                                                .arg(artifactsDir(), QLatin1String(name), nowPlaying ? "now-playing" : "main"));
        }
    }
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}
