// The shared components in a real window: theme-bound colours, buttons that refuse taps,
// the secure field, artwork loading, the track row's menu, the equaliser and chrome padding.
#include "DesignQmlHarness.h"

#include "Palette.h"
#include "PhaseImage.h"
#include "ShareSheet.h"
#include "SmoothShapes.h"
#include "Symbols.h"
#include "Theme.h"
#include "TintPair.h"
#include "Typography.h"

#include "platform/artwork/ArtworkLoader.h"
#include "platform/endpoints/Endpoints.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <vector>

using namespace sorvane;
using sorvane::test::DesignQmlHarness;

namespace {
// Builds PNG bytes of one solid colour for the fake HTTP server to serve. The default is 60x60,
// and callers can pass the side the client asked for.
QByteArray pngOf(QColor color, QSize size = {60, 60})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    // The QBuffer writes straight into `bytes`, so the encoded PNG is what the function returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sends each character of a NUL-terminated string as a separate key click to whatever item has
// focus.
void typeText(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// ThemeManager::shared() is one process-wide object. Each test therefore starts on the Dark theme
// and TearDown puts Dark back, so a test that switches themes cannot leak into the next one.
struct Components : ::testing::Test {
    void SetUp() override
    {
        // Settings are reset before the theme is set, so every test starts from the same stored
        // state.
        test::freshSettings();
        ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
    }
    void TearDown() override { ThemeManager::shared().setCurrent(SorvaneTheme::Dark); }
    DesignQmlHarness qml;
};
} // namespace

TEST_F(Components, BoundColoursFollowTheTheme)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Rectangle {
    width: 100; height: 100
    color: SorvanePalette.background
    property color cardColor: SorvanePalette.card
    property color accentColor: SorvanePalette.accent
    property bool isOled: ThemeManager.current === SorvaneTheme.Oled
    property string themeName: ThemeManager.currentName
}
)");
    ASSERT_TRUE(root);
    // The Dark theme set in SetUp gives the background shown here.
    EXPECT_EQ(root->property("color").value<QColor>(), QColor(11, 11, 13));

    // The bindings re-evaluate on the spot when the manager changes, with no reload of the QML.
    ThemeManager::shared().setCurrent(SorvaneTheme::Light);
    EXPECT_EQ(root->property("color").value<QColor>(), QColor(245, 244, 242));
    EXPECT_EQ(root->property("cardColor").value<QColor>(), QColor(255, 255, 255));

    ThemeManager::shared().setCurrent(SorvaneTheme::Oled);
    EXPECT_EQ(root->property("color").value<QColor>(), QColor(0, 0, 0));
    EXPECT_EQ(root->property("cardColor").value<QColor>(), QColor(10, 10, 10));
    EXPECT_EQ(root->property("accentColor").value<QColor>(), QColor(255, 90, 54));
    EXPECT_TRUE(root->property("isOled").toBool());
    EXPECT_EQ(root->property("themeName").toString(), "OLED");

    // The theme reaches QML through the manager singleton too.
    QQmlComponent setter(&qml.engine);
    // The snippet writes the theme from QML at Component.onCompleted. The checks below show that
    // it lands in the same C++ singleton that drives the bindings.
    setter.setData("import QtQuick\nimport Sorvane.Design\nQtObject { Component.onCompleted: ThemeManager.current = SorvaneTheme.Light }",
                   QUrl("qrc:/test/Setter.qml"));
    // The unique_ptr owns the created object and deletes it at the end of the test.
    std::unique_ptr<QObject> done(setter.create());
    ASSERT_TRUE(done) << setter.errorString().toStdString();
    EXPECT_EQ(ThemeManager::shared().current(), SorvaneTheme::Light);
    EXPECT_EQ(root->property("color").value<QColor>(), QColor(245, 244, 242));
}

TEST_F(Components, PrimaryButtonIgnoresTapsWhileDisabledOrLoading)
{
    // Every mix of enabled and loading. A tap counts (taps 1) only when the button is enabled and
    // not loading. The fill colour depends only on `enabled`.
    struct Case { bool enabled; bool loading; int taps; QColor fill; };
    const Case cases[] = {
        {true, false, 1, QColor(255, 90, 54)},
        {false, false, 0, QColor(31, 31, 36)},
        {true, true, 0, QColor(255, 90, 54)},   // loading keeps the accent fill
        {false, true, 0, QColor(31, 31, 36)},
    };
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Item {
    width: 390; height: 200
    property int actions: 0
    property int clicks: 0
    PrimaryButton {
        objectName: "button"
        width: 300; y: 20
        title: "Continue"
        action: function() { parent.actions++ }
        onClicked: parent.clicks++
    }
}
)");
    ASSERT_TRUE(root);
    auto *button = qml.find<QQuickItem>("button");
    ASSERT_TRUE(button);
    // The button's height is fixed; only the width comes from the owner.
    EXPECT_EQ(button->height(), 52);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " loading " << c.loading);
        // Both counters are reset for each case, so `taps` is per case and not a running total.
        root->setProperty("actions", 0);
        root->setProperty("clicks", 0);
        button->setProperty("isEnabled", c.enabled);
        button->setProperty("isLoading", c.loading);
        auto *fill = qml.find<QQuickItem>("fill");
        ASSERT_TRUE(fill);
        // The fill fades to its new colour.
        EXPECT_TRUE(test::waitUntil([&] { return fill->property("color").value<QColor>() == c.fill; }))
            << fill->property("color").value<QColor>().name().toStdString();
        qml.click(button);
        // Both the `action` function and the `clicked` signal are checked, so both paths must be
        // held back while disabled or loading.
        EXPECT_EQ(root->property("actions").toInt(), c.taps);
        EXPECT_EQ(root->property("clicks").toInt(), c.taps);
        auto *spinner = qml.find<QQuickItem>("spinner");
        ASSERT_TRUE(spinner);
        // The spinner shows exactly when `isLoading` is set, whether or not the button is enabled.
        EXPECT_EQ(spinner->isVisible(), c.loading);
    }
}

TEST_F(Components, SecureFieldKeepsItsTextWhenRevealed)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Column {
    width: 390
    SorvaneField { objectName: "secure"; width: 390; placeholder: "Password"; isSecure: true }
    SorvaneField { objectName: "plain"; width: 390; placeholder: "Email"; text: "a@b.c" }
}
)");
    ASSERT_TRUE(root);
    auto *secure = qml.find<QQuickItem>("secure");
    auto *plain = qml.find<QQuickItem>("plain");
    ASSERT_TRUE(secure && plain);
    EXPECT_EQ(secure->height(), 54);
    // The inner text input is exposed as the `input` property, so the test can focus it and read
    // its displayText.
    auto *input = secure->property("input").value<QQuickItem *>();
    auto *toggle = qml.find<QQuickItem>("revealToggle");
    ASSERT_TRUE(input && toggle);
    // The plain field has a toggle too, but it is hidden because `isSecure` is not set.
    EXPECT_FALSE(plain->findChild<QQuickItem *>("revealToggle")->isVisible());   // no Show/Hide on a plain field

    // The input takes focus first so the typed keys reach it.
    input->forceActiveFocus();
    typeText(qml.window.get(), "hunter2");
    EXPECT_EQ(secure->property("text").toString(), "hunter2");
    EXPECT_FALSE(secure->property("revealed").toBool());
    // displayText differs from the text while masked; the test checks only that it is not the
    // plain text.
    EXPECT_NE(input->property("displayText").toString(), "hunter2");   // masked
    EXPECT_EQ(toggle->property("label").toString(), "Show");

    // Revealing switches only the display. The stored text and the label change together.
    qml.click(toggle);
    EXPECT_TRUE(secure->property("revealed").toBool());
    EXPECT_EQ(secure->property("text").toString(), "hunter2");
    EXPECT_EQ(input->property("displayText").toString(), "hunter2");
    EXPECT_EQ(toggle->property("label").toString(), "Hide");

    // Focus is set again before typing, so the "!" goes to the input and not to the toggle that
    // was just clicked.
    input->forceActiveFocus();
    typeText(qml.window.get(), "!");
    qml.click(toggle);
    EXPECT_FALSE(secure->property("revealed").toBool());
    // Hiding again keeps text typed while revealed, giving "hunter2!".
    EXPECT_EQ(secure->property("text").toString(), "hunter2!");
}

TEST_F(Components, FieldOutlineFollowsTheError)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
SorvaneField { width: 390; placeholder: "Email" }
)");
    ASSERT_TRUE(root);
    auto *outline = qml.find<QQuickItem>("outline");
    ASSERT_TRUE(outline);
    // The resting border colour, read before any error is set.
    EXPECT_EQ(outline->property("borderColor").value<QColor>(), QColor(42, 42, 48));
    // Polls because the border colour animates between states.
    const auto borderIs = [&](const QColor &colour) {
        return test::waitUntil([&] { return outline->property("borderColor").value<QColor>() == colour; });
    };
    root->setProperty("hasError", true);
    EXPECT_TRUE(borderIs(QColor(255, 90, 54)));
    // The error changes the colour; the border width stays 1.
    EXPECT_EQ(outline->property("borderWidth").toReal(), 1.0);
    // It fades back: the colour has not jumped when the error goes, and arrives later.
    root->setProperty("hasError", false);
    // Read right after clearing the error, so it shows the fade is still under way, then waits for
    // it to finish.
    EXPECT_NE(outline->property("borderColor").value<QColor>(), QColor(42, 42, 48));
    EXPECT_TRUE(borderIs(QColor(42, 42, 48)));
}

TEST_F(Components, ArtworkLoadsOverHttpOnly)
{
    test::FakeHttpServer server;
    // Three routes: a valid PNG, a 404, and a 200 whose body is not an image. The last two should
    // both end in Error.
    server.route("GET", "/art/a.png", test::FakeResponse{200, pngOf(Qt::red), {{"Content-Type", "image/png"}}});
    server.route("GET", "/art/missing.png", test::FakeResponse{404, "nope", {{"Content-Type", "text/plain"}}});
    server.route("GET", "/art/junk.png", test::FakeResponse{200, "not an image", {{"Content-Type", "image/png"}}});
    // The artwork cache is emptied so images from earlier tests cannot answer these requests.
    artwork::clearCache();

    // The server's base URL is spliced into the QML source by closing and reopening the raw
    // string.
    const QByteArray base = server.baseUrl().toUtf8();
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Row {
    Artwork { objectName: "web"; size: 52; key: "1"; url: ")" + base + R"(/art/a.png" }
    Artwork { objectName: "file"; size: 52; key: "1"; url: "file:///etc/hostname" }
    Artwork { objectName: "missing"; size: 52; key: "1"; url: ")" + base + R"(/art/missing.png" }
    Artwork { objectName: "junk"; size: 52; key: "1"; url: ")" + base + R"(/art/junk.png" }
    Artwork { objectName: "none"; size: 52; key: "abc"; isCircle: true }
}
)");
    ASSERT_TRUE(root);
    // Looks up the item by name and reads its load status as a PhaseImage enum value.
    auto status = [&](const char *name) { return qml.find<QQuickItem>(name)->property("imageStatus").toInt(); };
    EXPECT_TRUE(test::waitUntil([&] { return status("web") == PhaseImage::Ready; }));
    EXPECT_TRUE(test::waitUntil([&] { return status("missing") == PhaseImage::Error && status("junk") == PhaseImage::Error; }));
    // The file URL fails without a request, so no wait is needed.
    EXPECT_EQ(status("file"), PhaseImage::Error);
    // With no url there is nothing to load: status Null, and only the placeholder is drawn.
    EXPECT_EQ(status("none"), PhaseImage::Null);
    // Web, missing and junk each make one request, which gives three.
    EXPECT_EQ(server.requestCount(), 3);   // the file address was never opened

    auto *none = qml.find<QQuickItem>("none");
    EXPECT_EQ(none->width(), 52);
    // 26 is half of the 52 size, which rounds the circle variant fully.
    EXPECT_EQ(none->property("clipRadius").toReal(), 26);
    // The placeholder tint is picked from the key alone: "abc" here.
    EXPECT_EQ(none->property("tint").value<TintPair>(), TintPair::forKey("abc"));

    // The loaded cover is drawn over the placeholder; the failed one leaves the tint.
    const QImage frame = qml.window->grabWindow();
    // Items sit at x 0, 52, 104 and 156 in the Row. (26, 26) is the centre of the loaded red
    // cover.
    EXPECT_EQ(frame.pixelColor(26, 26), QColor(Qt::red));
    // x 108 is 52*2+4, four pixels into the third item, whose load failed. It shows the tint
    // background for key "1".
    EXPECT_EQ(frame.pixelColor(52 * 2 + 4, 4), TintPair::forKey("1").bg);
}

TEST_F(Components, ArtworkAsksForTheSizeItIsDrawnAt)
{
    test::FakeHttpServer server;
    // The handler takes the side from the last path segment. For example, "/art/1/104x104bb.png"
    // gives "104x104bb.png", then "104", then a 104x104 PNG. So the served image is exactly the
    // size that was asked for.
    server.routePrefix("GET", "/art/", [](const test::RecordedRequest &r) {
        const int n = r.path.section(u'/', -1).section(u'x', 0, 0).toInt();
        return test::FakeResponse{200, pngOf(QColor(0x41295a), {n, n}), {{"Content-Type", "image/png"}}};
    });
    artwork::clearCache();
    const QByteArray base = server.baseUrl().toUtf8();
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Row {
    Artwork { objectName: "row"; size: 52; key: "1"; url: ")" + base + R"(/art/1/600x600bb.png" }
    Item {
        objectName: "frame"; width: 100; height: 100
        Artwork { objectName: "free"; anchors.fill: parent; key: "1"; url: ")" + base + R"(/art/2/600x600bb.png" }
    }
}
)");
    ASSERT_TRUE(root);
    // The device pixel ratio is read back because the requested side is computed from the drawn
    // size in device pixels.
    const qreal dpr = qml.window->effectiveDevicePixelRatio();
    auto image = [&](const char *name) { return qml.find<QQuickItem>(name)->findChild<PhaseImage *>(); };
    ASSERT_TRUE(test::waitUntil([&] { return image("row")->status() == PhaseImage::Ready && image("free")->status() == PhaseImage::Ready; }));
    // The expected sides come from artwork::sideFor applied to the drawn size times the ratio: 52
    // for the fixed row cover, 100 for the frame-filled one.
    const int rowSide = artwork::sideFor(52 * dpr), freeSide = artwork::sideFor(100 * dpr);
    EXPECT_EQ(image("row")->image().size(), QSize(rowSide, rowSide));
    EXPECT_EQ(image("free")->image().size(), QSize(freeSide, freeSide));
    // The "600x600bb" in the given URL must have been rewritten to the computed side before the
    // request went out.
    EXPECT_FALSE(server.requestsTo(QStringLiteral("/art/1/%1x%1bb.png").arg(rowSide)).isEmpty());

    // A frame that grows gets a larger copy once it stops growing; the smaller one stays drawn meanwhile.
    qml.find<QQuickItem>("frame")->setSize({300, 300});
    // Just after the resize the existing image is still Ready, so nothing blanks while the larger
    // copy is fetched.
    EXPECT_EQ(image("free")->status(), PhaseImage::Ready);
    const int grownSide = artwork::sideFor(300 * dpr);
    EXPECT_TRUE(test::waitUntil([&] { return image("free")->image().size() == QSize(grownSide, grownSide); }));
    // Exactly one request at the grown side: the refetch happens once, for the final size.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/art/2/%1x%1bb.png").arg(grownSide)).size(), 1);
}

TEST_F(Components, TrackRowMenuCallsTheStateAndShares)
{
    // The share link is built from the current endpoints' server, so it is pointed at a test host
    // here and put back at the end of the test.
    Endpoints e = Endpoints::builtIn();
    e.server = "https://sorvane.test";
    Endpoints::setCurrent(e);
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Column {
    width: 390
    property var calls: []
    property int taps: 0
    QtObject {
        id: fakeState
        property var downloaded: []
        function isDownloaded(song) { return downloaded.indexOf(song.id) >= 0 }
        function addDownload(song) { downloaded = downloaded.concat([song.id]); calls = calls.concat(["add " + song.id]) }
        function removeDownload(song) { downloaded = []; calls = calls.concat(["remove " + song.id]) }
    }
    TrackRow {
        objectName: "bare"
        width: 390
        song: ({ id: "42", title: "A", artist: "B", duration: 61 })
        appState: fakeState
        action: function() { taps++ }
    }
    TrackRow {
        objectName: "full"
        width: 390
        song: ({ id: "7", title: "Song", artist: "drake ", duration: 200 })
        number: 3
        isLiked: true
        appState: fakeState
        toggleLikedAction: function() { calls = calls.concat(["like"]) }
        addToQueueAction: function() { calls = calls.concat(["queue"]) }
    }
    property var shareLabel: TrackRow.shareLabel
}
)");
    ASSERT_TRUE(root);
    auto *bare = qml.find<QQuickItem>("bare");
    auto *full = qml.find<QQuickItem>("full");
    ASSERT_TRUE(bare && full);

    // A click 5 px from the left edge, at half height, still runs the row's action.
    qml.click(bare, {5, bare->height() / 2});   // empty space at the row's edge still taps
    EXPECT_EQ(root->property("taps").toInt(), 1);
    // Only the full row's artist is reported as verified, not the bare row's.
    EXPECT_TRUE(full->property("artistVerified").toBool());
    EXPECT_FALSE(bare->property("artistVerified").toBool());
    EXPECT_EQ(full->property("numberText").toString(), "3");
    EXPECT_EQ(root->property("shareLabel").toMap().value("text"), "Share");

    // Reads the visible text of each entry in the row's menu, in order.
    auto texts = [](QQuickItem *row) {
        QStringList out;
        QObject *menu = row->property("menu").value<QObject *>();
        for (const QVariant &entry : menu->property("entries").toList())
            out.append(entry.toMap().value("text").toString());
        return out;
    };
    // The bare row has no like or queue actions, so its menu has only Download and Share.
    QMetaObject::invokeMethod(bare, "openMenu", Q_ARG(QVariant, 10), Q_ARG(QVariant, 10));
    EXPECT_EQ(texts(bare), (QStringList{"Download", "Share"}));
    EXPECT_EQ(bare->property("menu").value<QObject *>()->property("count").toInt(), 2);
    // The action calls fakeState.addDownload, which records id 42 as downloaded and logs "add 42".
    QMetaObject::invokeMethod(bare, "runMenuAction", Q_ARG(QVariant, "addDownload"));
    QMetaObject::invokeMethod(full, "openMenu", Q_ARG(QVariant, 10), Q_ARG(QVariant, 10));
    // isLiked shows "Remove from Liked". Song 7 is not downloaded, so "Download" is offered.
    EXPECT_EQ(texts(full), (QStringList{"Remove from Liked", "Add to queue", "Download", "Share"}));
    QMetaObject::invokeMethod(bare, "openMenu", Q_ARG(QVariant, 10), Q_ARG(QVariant, 10));
    // Reopening rebuilds the entries: isDownloaded now reports 42, so the row offers "Delete
    // Download".
    EXPECT_EQ(texts(bare), (QStringList{"Delete Download", "Share"}));
    QMetaObject::invokeMethod(bare, "runMenuAction", Q_ARG(QVariant, "removeDownload"));
    QMetaObject::invokeMethod(full, "runMenuAction", Q_ARG(QVariant, "toggleLiked"));
    QMetaObject::invokeMethod(full, "runMenuAction", Q_ARG(QVariant, "addToQueue"));
    // Every call reached fakeState or the row's own functions, in the order the actions ran.
    EXPECT_EQ(root->property("calls").toStringList(), (QStringList{"add 42", "remove 42", "like", "queue"}));

    // The spy listens on the ShareSheet singleton; the first two arguments of the signal are a URL
    // and a title.
    QSignalSpy shared(&ShareSheet::shared(), &ShareSheet::didShare);
    QMetaObject::invokeMethod(bare, "runMenuAction", Q_ARG(QVariant, "share"));
    ASSERT_EQ(shared.count(), 1);
    // The link is the server with "/#/song/" and the song id appended.
    EXPECT_EQ(shared[0][0].toUrl(), QUrl("https://sorvane.test/#/song/42"));
    EXPECT_EQ(shared[0][1].toString(), "A");
    // The clipboard gets the title, a dash, the artist and " on Sorvane", then the link on a new
    // line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("A — B on Sorvane\nhttps://sorvane.test/#/song/42"));
    Endpoints::setCurrent(Endpoints::builtIn());
}

TEST_F(Components, EqualizerRestsAtThirtyPercentUntilAnimating)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
EqualizerBars { }
)");
    ASSERT_TRUE(root);
    // The bars have a fixed 13x14 size when no size is given.
    EXPECT_EQ(root->width(), 13);
    EXPECT_EQ(root->height(), 14);
    EXPECT_TRUE(root->property("phase").toBool());
    // Waits 400 ms so anything started on load has time to settle before the resting levels are
    // checked.
    QTest::qWait(400);
    for (const QVariant &level : root->property("levels").toList())
        EXPECT_DOUBLE_EQ(level.toDouble(), 0.3);
    root->setProperty("isAnimating", true);
    // Once animating, the first bar passes 0.6 within the wait.
    EXPECT_TRUE(test::waitUntil([&] { return root->property("levels").toList().value(0).toDouble() > 0.6; }));
    root->setProperty("isAnimating", false);
    // After stopping, every bar returns to 0.3, to within 1e-6.
    EXPECT_TRUE(test::waitUntil([&] {
        for (const QVariant &level : root->property("levels").toList())
            if (std::abs(level.toDouble() - 0.3) > 1e-6)
                return false;
        return true;
    }));
}

TEST_F(Components, ChromePaddingFollowsThePlayer)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Item {
    property alias player: fakePlayer
    QtObject { id: fakePlayer; property real chromeHeight: 90 }
    SorvaneChromePaddingModifier { objectName: "withPlayer"; player: fakePlayer }
    SorvaneChromePaddingModifier { objectName: "given"; chromeHeight: 164 }
}
)");
    ASSERT_TRUE(root);
    auto *withPlayer = qml.find<QQuickItem>("withPlayer");
    // A player chrome height of 90 gives 102, so the padding adds 12.
    EXPECT_EQ(withPlayer->height(), 102);
    root->property("player").value<QObject *>()->setProperty("chromeHeight", 164);   // mini player appeared
    // The height follows the player's property live: 164 + 12 = 176.
    EXPECT_EQ(withPlayer->height(), 176);
    // A chromeHeight given directly gets the same 12 added as one read from a player.
    EXPECT_EQ(qml.find<QQuickItem>("given")->height(), 176);
}

TEST_F(Components, NavigationStackSlidesScreensAndTellsThemWhenTheyShow)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
NavigationStack {
    id: stack
    width: 300; height: 400
    property var log: []
    function note(what) { log = log.concat([what]) }
    initialItem: Item {
        objectName: "root"
        function appear() { stack.note("root+") }
        function disappear() { stack.note("root-") }
    }
    property Component page: Item {
        property string name
        objectName: name
        function appear() { stack.note(name + "+") }
        function disappear() { stack.note(name + "-") }
    }
}
)");
    ASSERT_TRUE(root);
    // Reads the appear/disappear log the screens write through `stack.note`.
    auto log = [&] { return root->property("log").toStringList(); };
    // Calls the stack's QML push with the `page` component and a `name` property, and returns the
    // created screen item.
    auto push = [&](const char *name) {
        QVariant screen;
        const QVariantMap properties{{QStringLiteral("name"), QString::fromLatin1(name)}};
        QMetaObject::invokeMethod(root, "push", Q_RETURN_ARG(QVariant, screen),
                                  Q_ARG(QVariant, root->property("page")), Q_ARG(QVariant, properties));
        return qvariant_cast<QQuickItem *>(screen);
    };
    // `immediate` true pops with no slide.
    auto pop = [&](bool immediate) { QMetaObject::invokeMethod(root, "pop", Q_ARG(QVariant, immediate)); };
    auto *bottom = qml.find<QQuickItem>("root");
    // The initial item gets appear() once on load.
    EXPECT_EQ(log(), QStringList({"root+"}));
    EXPECT_EQ(bottom->size(), QSizeF(300, 400));

    // A pushed screen fills the stack, slides in, and hides what it covers once in.
    QPointer<QQuickItem> a = push("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(root->property("depth").toInt(), 2);
    EXPECT_TRUE(root->property("busy").toBool());
    // The covered screen hears disappear() before the new one hears appear(), and both happen at
    // the push itself.
    EXPECT_EQ(log(), QStringList({"root+", "root-", "a+"}));
    // `busy` stays true for the length of the slide.
    ASSERT_TRUE(test::waitUntil([&] { return !root->property("busy").toBool(); }));
    EXPECT_EQ(a->position(), QPointF(0, 0));
    EXPECT_EQ(a->size(), QSizeF(300, 400));
    // The covered screen is hidden once the slide ends.
    EXPECT_FALSE(bottom->isVisible());

    // A push during a slide ends that slide first.
    QPointer<QQuickItem> b = push("b");
    QPointer<QQuickItem> c = push("c");
    // Pushing c while b is still sliding snaps b to x 0 first.
    EXPECT_EQ(b->x(), 0);
    // At most one of a and b stays visible after the snapped slide.
    EXPECT_FALSE(b->isVisible() && a->isVisible());
    EXPECT_EQ(root->property("currentItem").value<QQuickItem *>(), c.data());

    // Popping slides the screen out and then destroys it; the one below shows again at once.
    pop(false);
    EXPECT_TRUE(b->isVisible());
    // The depth drops from 4 to 3 at the pop itself, before the slide ends.
    EXPECT_EQ(root->property("depth").toInt(), 3);
    // c is destroyed only after its slide-out finishes.
    ASSERT_TRUE(test::waitUntil([&] { return c.isNull(); }));
    EXPECT_EQ(b->position(), QPointF(0, 0));
    // Without the slide it is over at once.
    pop(true);
    pop(true);
    // Immediate pops leave nothing running.
    EXPECT_FALSE(root->property("busy").toBool());
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(bottom->x(), 0);
    EXPECT_EQ(root->property("depth").toInt(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return a.isNull() && b.isNull(); }));
    // A pop at depth 1 is ignored; the initial item stays.
    pop(true);   // never below the root
    EXPECT_EQ(root->property("depth").toInt(), 1);
    // Each push and pop logs the covered or removed screen's "-" before the revealed screen's "+".
    EXPECT_EQ(log(), QStringList({"root+", "root-", "a+", "a-", "b+", "b-", "c+", "c-", "b+", "b-", "a+", "a-", "root+"}));
}

TEST_F(Components, ScrollHandleFollowsTheViewAndDragsIt)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Item {
    width: 200; height: 300
    Flickable {
        objectName: "long"
        id: longView
        width: 100; height: 300
        contentHeight: 1200
        ScrollHandle { objectName: "handle"; flickable: longView }
    }
    Flickable {
        objectName: "short"
        id: shortView
        x: 100; width: 100; height: 300
        contentHeight: 200
        ScrollHandle { objectName: "shortHandle"; flickable: shortView }
    }
}
)");
    ASSERT_TRUE(root);
    auto *view = qml.find<QQuickItem>("long");
    auto *bar = qml.find<QQuickItem>("handle");
    // On the view's edge, not on its content, and only where there is something to scroll.
    EXPECT_EQ(bar->parentItem(), view);
    EXPECT_EQ(bar->x() + bar->width(), view->width());
    EXPECT_TRUE(bar->isVisible());
    // Content of 200 in a 300 view has nothing to scroll, so that handle is hidden.
    EXPECT_FALSE(qml.find<QQuickItem>("shortHandle")->isVisible());

    // 900 is 1200 - 300, the largest contentY.
    view->setProperty("contentY", 900);   // the end
    // The handle that moves is the bar's first child item; the bar itself is the track.
    auto *handle = bar->childItems().first();
    // At the end, the handle's bottom sits 2 px above the bar's bottom.
    EXPECT_NEAR(handle->y() + handle->height(), bar->height() - 2, 0.5);
    // (300 - 4) / 4 = 74: the track, inset 2 px at each end, times the visible fraction 300/1200.
    EXPECT_NEAR(handle->height(), (300 - 4) / 4.0, 0.5);

    // Dragging the handle from the end to the top scrolls the view to its start.
    QWindow *window = qml.window.get();
    const QPoint grab = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    // The pointer moves up in 20 px steps to y 0, well past the top, so the drag ends clamped at
    // the start.
    for (int y = grab.y(); y >= 0; y -= 20)
        QTest::mouseMove(window, QPoint(grab.x(), y));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(grab.x(), 0));
    EXPECT_EQ(view->property("contentY").toReal(), 0);
    // A press on the track below the handle brings the handle there.
    QTest::mouseClick(window, Qt::LeftButton, {}, bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 3)).toPoint());
    EXPECT_EQ(view->property("contentY").toReal(), 900);
}

TEST_F(Components, MosaicShowsAGridOnlyForFourCovers)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Row {
    PlaylistMosaic {
        objectName: "grid"; width: 100; playlistKey: "p"
        songs: [{id: "1", artworkURL: "https://a.test/1.jpg"}, {id: "2", artworkURL: "https://a.test/2.jpg"},
                {id: "3", artworkURL: "https://a.test/3.jpg"}, {id: "4", artworkURL: "https://a.test/4.jpg"}]
    }
    PlaylistMosaic {
        objectName: "gap"; width: 100; playlistKey: "p"
        songs: [{id: "1", artworkURL: "https://a.test/1.jpg"}, {id: "2"}, {id: "3", artworkURL: "https://a.test/3.jpg"},
                {id: "4", artworkURL: "https://a.test/4.jpg"}, {id: "5", artworkURL: "https://a.test/5.jpg"}]
    }
}
)");
    ASSERT_TRUE(root);
    // Four songs, every one with an artworkURL, give the grid.
    EXPECT_TRUE(qml.find<QQuickItem>("grid")->property("isGrid").toBool());
    // Five songs, one of them without artworkURL, give no grid.
    EXPECT_FALSE(qml.find<QQuickItem>("gap")->property("isGrid").toBool());
    // With only the width set, the mosaic takes an equal height.
    EXPECT_EQ(qml.find<QQuickItem>("grid")->height(), 100);   // kept square
}

TEST_F(Components, WindowPaletteFollowsTheTheme)
{
    // The scheme is given the theme manager and is expected to push each theme's colours into the
    // application palette while it lives.
    WindowColorScheme scheme(ThemeManager::shared());
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(11, 11, 13));
    ThemeManager::shared().setCurrent(SorvaneTheme::Light);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(245, 244, 242));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::WindowText), QColor(26, 26, 29));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), QColor(255, 90, 54));
}

TEST_F(Components, ScreensGetThePhaseImageFromArtwork)
{
    QQuickItem *root = qml.load(R"(
import QtQuick
import Sorvane.Design
Item {
    width: 60; height: 60
    Loader { objectName: "loader"; anchors.fill: parent; sourceComponent: Artwork.phaseImage }
}
)");
    ASSERT_TRUE(root);
    auto *loader = qml.find<QQuickItem>("loader");
    ASSERT_TRUE(loader);
    auto *image = qobject_cast<PhaseImage *>(loader->property("item").value<QObject *>());
    ASSERT_TRUE(image);
    // With no source the status is Null.
    EXPECT_EQ(image->status(), PhaseImage::Null);
    // An ftp URL goes straight to Error, with no wait.
    image->setSource(QUrl("ftp://example.test/a.png"));
    EXPECT_EQ(image->status(), PhaseImage::Error);
}

// A shadow is drawn from a small blurred tile whose middle is stretched; it must match the
// shadow blurred at full size, short sides (not stretched) included, and leave a hollow
// shape's inside clear.
TEST(SoftShadow, StretchedTileMatchesAFullSizeBlur)
{
    // A large shape, a wide but short one (56 tall), and a small square. The short and small ones
    // test sides too short to stretch.
    const QSize shapes[] = {{420, 300}, {420, 56}, {30, 30}};
    for (const QSize shape : shapes) {
        for (const bool hollow : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 hollow %3").arg(shape.width()).arg(shape.height()).arg(hollow).toStdString());
            SoftShadow item;
            item.setRadius(24);
            item.setBlur(12);
            item.setOffsetY(6);
            item.setColor(QColor(0, 0, 0, 140));
            item.setHollow(hollow);
            // `reach` is how far the shadow spreads beyond the shape. The item is the shape plus
            // `reach` on every side.
            const int reach = item.reach();
            item.setSize(QSizeF(shape.width() + 2 * reach, shape.height() + 2 * reach));

            // A transparent premultiplied target, so only the shadow's own alpha is compared.
            QImage drawn(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            item.paint(&painter);
            painter.end();
            // The reference is the shadow rendered at full size with sigma 13/3.3333, about 3.9.
            // That is (blur + 1) / 3.3333 with blur 12, the same formula the mesh test uses.
            const QImage full = SoftShadow::render(shape, reach, 24, 13 / 3.3333, 6, QColor(0, 0, 0, 140), hollow);
            ASSERT_EQ(drawn.size(), full.size());

            // The largest per-pixel alpha difference must stay within 2 levels.
            int worst = 0;
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x)
                    worst = std::max(worst, std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(full.pixel(x, y))));
            EXPECT_LE(worst, 2);

            // A hollow shadow leaves the centre at alpha 0. A solid one is dark there: above 120
            // of the colour's 140.
            const QPoint centre(drawn.width() / 2, drawn.height() / 2);
            if (hollow)
                EXPECT_EQ(qAlpha(drawn.pixel(centre)), 0);
            else
                EXPECT_GT(qAlpha(drawn.pixel(centre)), 120);
            // Cast downwards: darker just below the shape than just above it.
            EXPECT_GT(qAlpha(drawn.pixel(centre.x(), reach + shape.height() + 2)), qAlpha(drawn.pixel(centre.x(), reach - 3)));
        }
    }
}

// On GL a hollow chrome shadow is drawn as shaded triangles: at every corner of them its
// darkness is what the blurred image has there, and nothing is drawn inside the shape.
TEST(SoftShadow, TheTrianglesShadeAsTheBlurredImage)
{
    struct Case { QSize shape; qreal radius, blur, offsetY; };
    const Case cases[] = {{{358, 62}, 28, 12, 6}, {{358, 64}, 24, 16, 12}, {{120, 120}, 30, 10, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 r%3 blur %4").arg(c.shape.width()).arg(c.shape.height()).arg(c.radius).arg(c.blur).toStdString());
        // The blur radius is turned into a Gaussian sigma. For example, blur 16 gives 17/3.3333,
        // about 5.1.
        const qreal sigma = (c.blur + 1) / 3.3333;
        // All three cases must take the mesh path, or the comparison below would check nothing
        // about it.
        ASSERT_TRUE(SoftShadow::drawnAsMesh(c.radius, sigma));
        // The pad covers 3 sigma plus the offset. For the first case, 3*3.9+6 = 17.7, which rounds
        // up to 18, plus 1 gives 19.
        const int pad = int(std::ceil(3 * sigma + c.offsetY)) + 1;
        const QColor colour(0, 0, 0, 140);
        const QImage blurred = SoftShadow::render(c.shape, pad, c.radius, sigma, c.offsetY, colour, true);
        const QRectF shape(pad, pad, c.shape.width(), c.shape.height());
        const SoftShadow::Mesh mesh = SoftShadow::hollowMesh(shape, c.radius, sigma, c.offsetY, 1);
        ASSERT_FALSE(mesh.index.isEmpty());
        // The image's alpha at a point, between pixel centres.
        const auto alphaAt = [&](QPointF p) {
            // Pixel centres sit at +0.5, so the point is shifted before bilinear interpolation.
            // The upper clamp of size - 1.001 keeps x0+1 and y0+1 inside the image.
            const qreal x = std::clamp(p.x() - 0.5, 0.0, blurred.width() - 1.001), y = std::clamp(p.y() - 0.5, 0.0, blurred.height() - 1.001);
            const int x0 = int(x), y0 = int(y);
            const qreal fx = x - x0, fy = y - y0;
            const auto a = [&](int px, int py) { return qreal(qAlpha(blurred.pixel(px, py))); };
            return (a(x0, y0) * (1 - fx) + a(x0 + 1, y0) * fx) * (1 - fy) + (a(x0, y0 + 1) * (1 - fx) + a(x0 + 1, y0 + 1) * fx) * fy;
        };
        // The shape shrunk by 1.5 px: no mesh vertex may lie in it, since nothing is drawn inside
        // a hollow shape.
        QPainterPath inside;
        inside.addPath(continuousRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), c.radius));
        // The shape grown by 1.5 px: vertices within it are left out of the alpha comparison,
        // because the image changes sharply at the edge.
        QPainterPath cut;
        cut.addPath(continuousRoundedRect(shape.adjusted(-1.5, -1.5, 1.5, 1.5), c.radius));
        qreal worst = 0;
        for (qsizetype i = 0; i < mesh.at.size(); ++i) {
            const QPointF p = mesh.at[i];
            ASSERT_FALSE(inside.contains(p)) << p.x() << "," << p.y();
            // Each vertex lies within the blurred image, allowing 1 px either way.
            EXPECT_TRUE(QRectF(QPointF(0, 0), blurred.size()).adjusted(-1, -1, 1, 1).contains(p)) << p.x() << "," << p.y();
            if (!cut.contains(p))
                worst = std::max(worst, std::abs(mesh.coverage[i] * colour.alpha() - alphaAt(p)));
        }
        // A few levels of 255; the most at the corners, where a blur thins out a little more.
        EXPECT_LE(worst, 10.0);
    }
}

// The fast blur under shadows and glows stays within a few levels of a true Gaussian (odd and
// even box sizes, small and large sigmas) and keeps premultiplied pixels valid.
TEST(SoftShadow, BlurFollowsAGaussian)
{
    // The reference blur uses a separable kernel of radius ceil(4 sigma), normalised to sum 1, run
    // on the raw channels as stored. Samples outside the image are skipped, which counts them as
    // zero.
    const auto gaussian = [](const QImage &source, qreal sigma) {
        const int half = int(std::ceil(sigma * 4));
        std::vector<double> kernel(2 * half + 1);
        double sum = 0;
        for (int i = -half; i <= half; ++i)
            sum += kernel[i + half] = std::exp(-(i * i) / (2 * sigma * sigma));
        for (double &k : kernel)
            k /= sum;
        const int w = source.width(), h = source.height();
        // `a` holds the input of each pass and `b` its output. The swap makes `a` the result after
        // both passes.
        std::vector<std::array<double, 4>> a(w * h), b(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = source.pixel(x, y);
                a[y * w + x] = {double(qAlpha(p)), double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
            }
        for (const bool horizontal : {true, false}) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::array<double, 4> v{};
                    for (int k = -half; k <= half; ++k) {
                        const int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                            continue;
                        for (int c = 0; c < 4; ++c)
                            v[c] += a[sy * w + sx][c] * kernel[k + half];
                    }
                    b[y * w + x] = v;
                }
            std::swap(a, b);
        }
        return a;
    };
    // The sigmas span small to large values, which drives the fast blur through different box
    // sizes, odd and even.
    for (const qreal sigma : {1.2, 2.0, 3.9, 7.5, 12.0}) {
        SCOPED_TRACE(sigma);
        QImage image(140, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // An opaque rectangle with a small translucent square drawn over part of it, so blurring
        // mixes opaque and translucent premultiplied pixels.
        painter.fillRect(QRect(50, 35, 40, 30), QColor(255, 90, 54));
        painter.fillRect(QRect(60, 45, 4, 4), QColor(0, 0, 0, 140));
        painter.end();
        const auto expected = gaussian(image, sigma);
        // The image is blurred in place.
        GradientGlyph::blur(image, sigma);
        double worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int got[4] = {qAlpha(p), qRed(p), qGreen(p), qBlue(p)};
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(got[c] - expected[y * image.width() + x][c]));
                // In a premultiplied pixel no colour channel may exceed alpha.
                ASSERT_LE(std::max({got[1], got[2], got[3]}), got[0]);
            }
        EXPECT_LE(worst, 6.0);
    }
}

TEST(Fonts, InterHasRealMediumAndTheIconFontHasEverySymbol)
{
    // QFontInfo reports the font actually matched, not the one requested.
    const QFontInfo medium(Typography::bodyMedium());
    EXPECT_EQ(medium.family(), "Inter");
    EXPECT_EQ(medium.weight(), QFont::Medium);
    EXPECT_EQ(medium.pixelSize(), 16);
    EXPECT_EQ(QFontInfo(Typography::caption()).weight(), QFont::Normal);

    QFont icons(Symbols::family());
    EXPECT_EQ(QFontInfo(icons).family(), Symbols::family());
    const QFontMetricsF metrics(icons);
    // Every named symbol's codepoint must be present in the icon font itself.
    for (const QString &name : Symbols::names())
        EXPECT_TRUE(metrics.inFontUcs4(Symbols::codepoint(name))) << name.toStdString();
}

// Emoji in a title are drawn from the colour emoji face in every text style, not as boxes from
// the text face (its empty glyph) or a monochrome symbol face.
TEST(Fonts, EmojiInTitlesComeFromTheColourFace)
{
    // The title holds two emoji, written as UTF-8 escapes, so the expected emoji glyph count is 2.
    const QString text = QString::fromUtf8("Fire \xF0\x9F\x94\xA5 Song \xF0\x9F\x8E\xB5");
    const struct { const char *name; QFont font; } styles[] = {
        {"body", Typography::body()}, {"title", Typography::title()}, {"serif", Typography::serif(30)},
        {"rounded", Typography::rounded(20, QFont::Medium)},
    };
    for (const auto &style : styles) {
        SCOPED_TRACE(style.name);
        // A single line with no width limit lays out the whole text, so glyphRuns() covers every
        // character.
        QTextLayout layout(text, style.font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype emojiGlyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            // Runs from any face other than the colour emoji face must not use glyph 0, the face's
            // empty glyph.
            if (run.rawFont().familyName() == QLatin1String("Noto Color Emoji"))
                emojiGlyphs += run.glyphIndexes().size();
            else
                for (const quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << "a character drawn as the empty glyph of " << run.rawFont().familyName().toStdString();
        }
        EXPECT_EQ(emojiGlyphs, 2);
    }
}

// The serif headings and the rounded lyrics face resolve to installed faces of the asked
// weight, not to a regular face standing in for a medium one.
TEST(Fonts, SerifAndRoundedFacesHaveTheirWeights)
{
    struct Case { QFont font; const char *family; const char *style; };
    const Case cases[] = {
        {Typography::serif(30), "Noto Serif", "Medium"},
        {Typography::serif(18, QFont::Normal), "Noto Serif", "Regular"},
        {Typography::rounded(20, QFont::Medium), "Quicksand Medium", "Regular"},
        {Typography::rounded(16), "Quicksand", "Regular"},
        {Typography::rounded(24, QFont::DemiBold), "Quicksand", "Bold"},
    };
    for (const Case &c : cases) {
        // The face actually drawn with, not the weight asked for.
        const QRawFont face = QRawFont::fromFont(c.font);
        EXPECT_EQ(face.familyName(), c.family) << c.family << " " << c.style;
        EXPECT_EQ(face.styleName(), c.style) << c.family;
    }
}
