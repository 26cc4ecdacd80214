// Renders every shared component in each theme to a PNG (gallery-<theme>.png) under
// $SORVANE_ARTIFACTS, or build/artifacts next to the test binaries, for people to look at.
// Offscreen it draws with the software renderer; under Xvfb (QT_QPA_PLATFORM=xcb) with GL.
#include "DesignQmlHarness.h"

#include "PhaseImage.h"
#include "SmoothShapes.h"
#include "Symbols.h"
#include "Theme.h"
#include "TintPair.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>

using namespace sorvane;

namespace {
// Builds a cover image in memory for the fake server to send back. It is a 300 by 300 square with
// a diagonal gradient running from `from` at the top-left corner to `to` at the bottom-right
// corner. A white ring, 6 pixels wide with a radius of 90, is drawn around the centre. The result
// is returned as PNG-encoded bytes, so each cover URL gets a distinct, recognisable picture
// without any files on disk.
QByteArray coverPng(QColor from, QColor to)
{
    QImage image(300, 300, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 6));
    p.drawEllipse(QPointF(150, 150), 90, 90);
    // The painter has to end before the image is encoded; otherwise the save could run while the
    // image is still being painted on.
    p.end();
    QByteArray bytes;
    // The QBuffer writes straight into `bytes`, so once `save` returns, the PNG data is already in
    // the array that gets returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A key whose tint is each pair of the table in turn, so the gallery shows all six.
QStringList keysForEveryTint()
{
    // Starts with six empty slots, one per tint pair. Candidate keys "tint-0", "tint-1" and so on
    // are tried in order, and the first key that lands on each index is kept. For instance, if
    // "tint-0" and "tint-1" both map to index 3, only "tint-0" fills that slot and the search
    // moves on. The loop stops only when no slot is empty, so it relies on `indexForKey` returning
    // an index from 0 to 5 and on every index being reachable.
    QStringList keys(6);
    for (int i = 0; keys.contains(QString()); ++i) {
        const QString key = "tint-" + QString::number(i);
        const int index = TintPair::indexForKey(key);
        if (keys[index].isEmpty())
            keys[index] = key;
    }
    // The returned list is ordered by pair index rather than by the order keys were found, so the
    // gallery's tint row shows the pairs in table order.
    return keys;
}

// The page reads three context properties that the test sets before loading: `base`, `tintKeys`
// and `symbolNames`. `cover(n)` builds a URL under the fake server's "/cover/" route. `song(n, …)`
// gives a song an empty artwork URL when `art` is false, so those rows and mosaic tiles fall back
// to drawn artwork. The root's `color` and the "menuRow" object name are both read back by the
// test.
const char *kGallery = R"(
import QtQuick
import QtQuick.Layouts
import Sorvane.Design

Rectangle {
    id: page
    width: 800
    height: 1500
    color: SorvanePalette.background

    function cover(n) { return base + "/cover/" + n + ".png" }
    function song(n, title, artist, seconds, art) {
        return { id: "song-" + n, title: title, artist: artist, duration: seconds,
                 artworkURL: art ? cover(n) : "" }
    }

    Row {
        x: 16; y: 16
        spacing: 24

        // Left column: type, colours, controls.
        ColumnLayout {
            width: 370
            spacing: 14

            MicroLabel { text: "Gallery · " + ThemeManager.currentName }
            SectionHeader { Layout.fillWidth: true; title: "Made for you"; seeAllAction: function() {} }
            SectionHeader { Layout.fillWidth: true; title: "No see-all" }

            Column {
                spacing: 4
                Text { text: "Title 22 medium"; font: Typography.title; color: SorvanePalette.textPrimary }
                Text { text: "Body 16 regular"; font: Typography.body; color: SorvanePalette.textPrimary }
                Text { text: "Body medium 16"; font: Typography.bodyMedium; color: SorvanePalette.textPrimary }
                Text { text: "Caption 13 regular"; font: Typography.caption; color: SorvanePalette.textSecondary }
                MicroLabel { text: "micro 11 medium, tracked" }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: [["background", SorvanePalette.background], ["surface", SorvanePalette.surface],
                            ["card", SorvanePalette.card], ["border", SorvanePalette.border],
                            ["textPrimary", SorvanePalette.textPrimary], ["textSecondary", SorvanePalette.textSecondary],
                            ["textTertiary", SorvanePalette.textTertiary], ["accent", SorvanePalette.accent],
                            ["accentDeep", SorvanePalette.accentDeep], ["violet", SorvanePalette.violet],
                            ["success", SorvanePalette.success]]
                    Column {
                        required property var modelData
                        spacing: 2
                        SmoothRect { width: 62; height: 28; radius: 8; color: modelData[1]; borderColor: SorvanePalette.border; borderWidth: 0.5 }
                        Text { text: modelData[0]; font.pixelSize: 9; font.family: Typography.family; color: SorvanePalette.textSecondary }
                    }
                }
            }

            Row {
                spacing: 8
                Repeater {
                    model: tintKeys
                    Artwork { required property string modelData; key: modelData; size: 52; cornerRadius: 12; glyphSize: 18 }
                }
            }

            PrimaryButton { Layout.fillWidth: true; title: "Continue" }
            PrimaryButton { Layout.fillWidth: true; title: "Continue"; isEnabled: false }
            PrimaryButton { Layout.fillWidth: true; title: "Signing in"; isLoading: true }
            SecondaryButton { Layout.fillWidth: true; title: "I already have an account" }

            Row {
                spacing: 12
                IconButton { systemName: "play.fill"; size: 56; iconSize: 22; tint: SorvanePalette.background; background: SorvanePalette.accent }
                IconButton { systemName: "shuffle"; size: 44; iconSize: 17; tint: SorvanePalette.accent; background: SorvanePalette.surface }
                IconButton { systemName: "xmark"; size: 44; iconSize: 14; tint: SorvanePalette.textSecondary; background: SorvanePalette.surface }
                IconButton { systemName: "chevron.left"; size: 44; iconSize: 18 }
                IconButton { systemName: "ellipsis"; size: 44; iconSize: 17; background: SorvanePalette.surface }
                Spinner { anchors.verticalCenter: parent.verticalCenter; color: SorvanePalette.accent }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Chip { label: "Indie"; isSelected: true }
                Chip { label: "Jazz" }
                Chip { label: "Hip-hop"; isSelected: true }
                Chip { label: "Classical" }
            }

            SorvaneField { Layout.fillWidth: true; placeholder: "Email" }
            SorvaneField { Layout.fillWidth: true; placeholder: "Password"; isSecure: true; text: "hunter22" }
            SorvaneField { Layout.fillWidth: true; placeholder: "Username"; text: "taken name"; hasError: true }

            SettingsCard {
                Layout.fillWidth: true
                Repeater {
                    model: ["Theme", "Notifications", "About"]
                    ColumnLayout {
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        SettingsDivider { visible: index > 0 }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 50
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            Text { text: modelData; font.family: Typography.family; font.pixelSize: 15; color: SorvanePalette.textPrimary }
                            Item { Layout.fillWidth: true }
                            Symbol { name: "chevron.right"; size: 13; color: SorvanePalette.textTertiary }
                        }
                    }
                }
            }
        }

        // Right column: music views and the symbol set.
        ColumnLayout {
            width: 370
            spacing: 14

            Row {
                spacing: 12
                ArtworkCard { size: 110; title: "Late Night Drive"; subtitle: "Mix · 25 songs"; key: "mix"; badge: "New" }
                ArtworkCard { size: 110; title: "A very long album title that truncates"; subtitle: "Artist"; key: "a1"; artworkURL: cover(1) }
                Column {
                    spacing: 8
                    Artwork { size: 52; key: "c"; isCircle: true; glyphSize: 18; url: cover(2) }
                    Artwork { size: 52; key: "d"; isCircle: true; glyphSize: 18 }
                    Artwork { width: 52; height: 52; key: "e"; isCircle: true; glyphSize: 18 }
                }
            }

            Row {
                spacing: 12
                PlaylistMosaic { width: 110; playlistKey: "grid"; songs: [song(1, "", "", 1, true), song(2, "", "", 1, true), song(3, "", "", 1, true), song(4, "", "", 1, true)] }
                PlaylistMosaic { width: 110; playlistKey: "gap"; songs: [song(5, "", "", 1, false), song(3, "", "", 1, true)] }
                PlaylistMosaic { width: 110; playlistKey: "empty"; songs: [] }
            }

            Column {
                Layout.fillWidth: true
                TrackRow { width: 370; number: 1; song: page.song(11, "Numbered with duration", "Somebody", 215, false) }
                TrackRow { width: 370; number: 2; isActive: true; isPlaying: true; song: page.song(12, "Active and playing", "Drake", 61, false) }
                TrackRow { width: 370; showsArtwork: true; isActive: true; song: page.song(1, "Active, paused, with artwork", "Taylor Swift", 3600, true) }
                TrackRow { width: 370; showsArtwork: true; trailing: TrackRow.None; song: page.song(14, "Trailing none", "Björk and friends", 100, false) }
                TrackRow { width: 370; showsArtwork: true; song: page.song(15, "Zero-length song with a title long enough to truncate", "A very long artist name that also truncates", 0, false) }
            }

            Row {
                spacing: 16
                Row { spacing: 4; Text { text: "Verified"; font: Typography.caption; color: SorvanePalette.textSecondary } VerifiedBadge { size: 9; anchors.verticalCenter: parent.verticalCenter } }
                Row { spacing: 6; Text { text: "Artist"; font: Typography.title; color: SorvanePalette.textPrimary } VerifiedBadge { size: 20; anchors.verticalCenter: parent.verticalCenter } }
                EqualizerBars { anchors.verticalCenter: parent.verticalCenter }
                EqualizerBars { anchors.verticalCenter: parent.verticalCenter; isAnimating: true }
            }

            TrackRow {
                id: menuRow
                objectName: "menuRow"
                width: 370
                isLiked: true
                song: page.song(16, "Row with its menu open", "Queen", 354, false)
                toggleLikedAction: function() {}
                addToQueueAction: function() {}
            }

            Flow {
                Layout.fillWidth: true
                spacing: 2
                Repeater {
                    model: symbolNames
                    Column {
                        required property string modelData
                        width: 73
                        Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: modelData; size: 20 }
                        Text {
                            width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideMiddle
                            text: modelData; font.pixelSize: 8; font.family: Typography.family; color: SorvanePalette.textTertiary
                        }
                    }
                }
            }
        }
    }
}
)";
} // namespace

// Loads the whole gallery page once per theme. It waits for every remote image to finish loading
// and opens one row's menu. It then grabs the window and saves it as gallery-<theme>.png, after
// checking that the frame shows that theme's page background.
TEST(Gallery, RendersEveryComponentInEachTheme)
{
    test::freshSettings();
    // A single fake server serves covers for every theme, so `base` stays the same URL across the
    // loop.
    test::FakeHttpServer server;
    // Five gradient pairs; cover n uses pair n % 5, so covers 1 to 4 get distinct pairs and cover
    // 5 wraps around to the first one.
    const QList<QPair<QColor, QColor>> colours = {
        {QColor("#2b5876"), QColor("#4e4376")}, {QColor("#ff512f"), QColor("#dd2476")},
        {QColor("#11998e"), QColor("#38ef7d")}, {QColor("#f7971e"), QColor("#ffd200")},
        {QColor("#8e2de2"), QColor("#4a00e0")},
    };
    server.routePrefix("GET", "/cover/", [&](const test::RecordedRequest &request) {
        // Takes the number from the last path segment. For "/cover/3.png", `section('/', -1)`
        // gives "3.png", `section('.', 0, 0)` gives "3", and 3 % 5 picks the fourth pair. A
        // segment without leading digits parses as 0 and gets the first pair.
        const int n = request.path.section('/', -1).section('.', 0, 0).toInt();
        const auto pair = colours.value(n % colours.size());
        return test::FakeResponse{200, coverPng(pair.first, pair.second), {{"Content-Type", "image/png"}}};
    });

    const QString dir = test::artifactsDir();
    // The theme is set before the harness and page are created inside the loop, so each theme gets
    // a freshly loaded page rather than a restyled one.
    for (SorvaneTheme::Value theme : SorvaneTheme::allCases()) {
        const QString name = SorvaneTheme::rawValue(theme).toLower();
        SCOPED_TRACE(name.toStdString());
        ThemeManager::shared().setCurrent(theme);

        // The 800 by 1500 window matches the page's own size, so the grab holds the whole gallery.
        test::DesignQmlHarness qml(800, 1500);
        // These must be set before `load`, because the QML bindings and Repeater models read them
        // as soon as the page is created.
        qml.engine.rootContext()->setContextProperty("base", server.baseUrl());
        qml.engine.rootContext()->setContextProperty("tintKeys", keysForEveryTint());
        qml.engine.rootContext()->setContextProperty("symbolNames", Symbols::names());
        QQuickItem *root = qml.load(kGallery);
        ASSERT_TRUE(root);

        // Only `PhaseImage` items found under the root at this point are tracked. The wait passes
        // once none of them is still `Loading`, whether it ended up loaded or failed. It is an
        // EXPECT rather than an ASSERT, so a timeout is reported but the frame is still saved.
        const auto images = root->findChildren<PhaseImage *>();
        EXPECT_TRUE(test::waitUntil([&] {
            for (PhaseImage *image : images)
                if (image->status() == PhaseImage::Loading)
                    return false;
            return true;
        }));
        auto *menuRow = root->findChild<QQuickItem *>("menuRow");
        ASSERT_TRUE(menuRow);
        // Calls the row's QML `openMenu` with two QVariant numbers, so the saved frame includes an
        // open track menu.
        QMetaObject::invokeMethod(menuRow, "openMenu", Q_ARG(QVariant, 120), Q_ARG(QVariant, 500));
        // A fixed wait rather than a condition: nothing here signals when the animations have
        // finished, so the grab simply happens after they have had time to settle.
        QTest::qWait(400);   // colour transitions, the menu and the spinner settle

        const QImage frame = qml.window->grabWindow();
        ASSERT_FALSE(frame.isNull());
        // Pixel (2, 2) lies outside the content row, which starts at x 16 and y 16, so it can only
        // show the page background. Matching it against the root's `color` checks that the frame
        // was really drawn in the current theme.
        EXPECT_EQ(frame.pixelColor(2, 2), root->property("color").value<QColor>());
        const QString path = dir + "/gallery-" + name + ".png";
        EXPECT_TRUE(frame.save(path)) << path.toStdString();
        // Prints where the image went so a person running the test can find it.
        std::cout << "gallery: " << path.toStdString() << std::endl;
    }
    // The current theme is shared state that outlives this test, so it is put back to Dark for
    // whatever runs next in the same process.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}
