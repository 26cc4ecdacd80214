// The floating chrome's material over sharp content, in each theme. With OpenGL in hardware
// the tab bar and mini player blur what lies behind them, so fine stripes behind turn into an
// even colour; offscreen (software renderer) and on a software rasterizer (Xvfb's llvmpipe)
// the tint alone is drawn, opaque, so the stripes never show through. Under Xvfb the tests run
// both ways, the hardware verdict taken in place of the driver's. Pictures go to the build's
// artifacts folder.
#include "FocusPicture.h"
#include "QmlHarness.h"
#include "ShellTestRig.h"

#include "Palette.h"
#include "RendererProbe.h"
#include "Theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QSGRendererInterface>
#include <QSignalSpy>

#include <algorithm>
#include <vector>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Mean brightness step between horizontally neighbouring pixels of `rect`: large for sharp
// detail, near 0 for a blurred or flat area.
double localContrast(const QImage &image, const QRect &rect)
{
    const QRect r = rect.intersected(image.rect().adjusted(0, 0, -1, 0));
    if (r.isEmpty())
        return -1;
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            sum += qAbs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y)));
            ++n;
        }
    return sum / n;
}

QRect sceneRect(QQuickItem *item, const QRectF &local, qreal dpr)
{
    const QRectF r = item->mapRectToScene(local);
    return QRect(QPoint(qRound(r.left() * dpr), qRound(r.top() * dpr)),
                 QPoint(qRound(r.right() * dpr) - 1, qRound(r.bottom() * dpr) - 1));
}

QColor over(const QColor &top, double alpha, const QColor &below)
{
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha), top.greenF() * alpha + below.greenF() * (1 - alpha),
                            top.blueF() * alpha + below.blueF() * (1 - alpha));
}

QQuickItem *labelOf(QQuickItem *tab)
{
    for (QQuickItem *child : tab->childItems())
        if (child->inherits("QQuickColumn"))
            return child;
    return nullptr;
}

// An item made from `qml`, laid over the tab screens (above whatever the tab draws), so the
// chrome floats over it.
std::unique_ptr<QQuickItem> overTheTabs(ShellTestRig &rig, QQuickItem *main, const char *qml)
{
    QQmlComponent component(rig.engine.get());
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    QQuickItem *tabRoot = main->property("tabRoot").value<QQuickItem *>();
    if (!item || !tabRoot) {
        ADD_FAILURE() << "cannot lay it over the tabs: " << component.errorString().toStdString();
        return nullptr;
    }
    item->setParentItem(tabRoot);
    item->setZ(1000);
    return item;
}

} // namespace

TEST(ChromeMaterial, RendererProbeTellsSoftwareRasterizers)
{
    const std::pair<const char *, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"", true},   // nothing read: no blur rather than a slow one
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
    };
    for (const auto &[renderer, software] : cases)
        EXPECT_EQ(isSoftwareRasterizer(renderer), software) << renderer;
}

TEST(ChromeMaterial, BlursWhatLiesBehindTheTabBarAndMiniPlayer)
{
    ShellTestRig rig;
    ASSERT_TRUE(rig.window());
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    Song song = testSong("m1", 240);
    song.title = "A";
    song.artist = "B";
    rig.playLoaded(song);
    ASSERT_TRUE(rig.miniPlayerAtRest());

    // Black and white stripes, two pixels each, over the whole tab screen.
    std::unique_ptr<QQuickItem> stripes = overTheTabs(rig, main,
        "import QtQuick\n"
        "Rectangle { color: 'black'\n"
        "  Row { Repeater { model: 200\n"
        "    Item { width: 4; height: 2000\n"
        "      Rectangle { width: 2; height: parent.height; color: 'white' } } } } }");
    ASSERT_TRUE(stripes);
    QQuickItem *tabRoot = stripes->parentItem();
    stripes->setSize(tabRoot->size());

    const bool gl = rig.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    QQuickItem *tabBarMaterial = ShellTestRig::findIn(main, "tabBarMaterial");
    QQuickItem *miniMaterial = ShellTestRig::findIn(main, "miniPlayerMaterial");
    ASSERT_TRUE(tabBarMaterial && miniMaterial);

    // Samples with no glyph of the chrome's own: between the "Library" and "Radio" labels,
    // and the empty middle of the mini player; and one of the bare stripes above the chrome.
    QQuickItem *radio = ShellTestRig::findIn(main, "tabRadio");
    QQuickItem *mini = main->property("miniPlayer").value<QQuickItem *>();
    ASSERT_TRUE(radio && mini);
    const qreal dpr = rig.window()->devicePixelRatio();
    const QRect underLabels = sceneRect(radio, QRectF(-6, 8, 12, radio->height() - 16), dpr);
    const QRect miniMiddle = sceneRect(mini, QRectF(mini->width() * 0.55, 10, 24, 44), dpr);
    const QRect bare = sceneRect(mini, QRectF(0, -80, mini->width(), 40), dpr);

    // The driver's verdict first (no test machine has OpenGL in hardware), then, with GL,
    // hardware taken as given so the blur itself is drawn and judged.
    std::vector<std::pair<bool, const char *>> passes = {{false, gl ? "llvmpipe" : "software"}};
    if (gl)
        passes.push_back({true, "gl"});
    const QString dir = artifactsDir();
    for (const auto &[hardware, passName] : passes) {
        SCOPED_TRACE(passName);
        if (hardware)
            RendererProbe::overrideHardwareOpenGL(true);
        // The driver is asked after the first frame: its verdict must be in.
        for (QQuickItem *material : {tabBarMaterial, miniMaterial}) {
            auto *probe = material->findChild<RendererProbe *>();
            ASSERT_TRUE(probe);
            ASSERT_TRUE(waitUntil([probe] { return probe->known(); }));
        }
        EXPECT_EQ(tabBarMaterial->property("blurred").toBool(), hardware);
        EXPECT_EQ(miniMaterial->property("blurred").toBool(), hardware);

        const std::pair<SorvaneTheme::Value, const char *> themes[] = {
            {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
        for (const auto &[theme, name] : themes) {
            SCOPED_TRACE(name);
            ThemeManager::shared().setCurrent(theme);
            QTest::qWait(350);
            const QImage image = rig.window()->grabWindow();
            ASSERT_FALSE(image.isNull());
            image.save(QStringLiteral("%1/material-%2-%3.png").arg(dir, name, passName));

            EXPECT_GT(localContrast(image, bare), 100) << "the stripes behind are sharp";
            // Blurred with hardware GL; the tint-only fallback is opaque, so the stripes never
            // show through either way.
            EXPECT_LT(localContrast(image, underLabels), 3);
            EXPECT_LT(localContrast(image, miniMiddle), 3);
        }
    }
    RendererProbe::overrideHardwareOpenGL(std::nullopt);
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// The tab labels over bright and dark artwork tiles scrolled beneath the bar, in each theme: the
// selected label reaches 3:1 against its bubble, the others never fall below the contrast the
// tertiary colour was chosen for on the plain chrome. Every label pixel is measured: where the
// label draws (a frame with and one without the labels), against what lies behind it there.
TEST(ChromeMaterial, TabLabelsStayLegibleOverContent)
{
    ShellTestRig rig;
    ASSERT_TRUE(rig.window());
    rig.signInFully();
    ASSERT_TRUE(rig.settle());
    QQuickItem *main = rig.mainTabView();
    ASSERT_TRUE(main);
    const bool gl = rig.window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    // With GL the blur is judged (hardware taken as given); offscreen, the opaque tint.
    if (gl)
        RendererProbe::overrideHardwareOpenGL(true);

    // The app's own artwork tiles (tinted placeholders) between white, black and bright colours.
    std::unique_ptr<QQuickItem> tiles = overTheTabs(rig, main,
        "import QtQuick\nimport Sorvane.Design\n"
        "Grid { columns: 8; spacing: 6\n"
        "  Repeater { model: 160\n"
        "    Item { width: 52; height: 52\n"
        "      Artwork { anchors.fill: parent; key: 'tile' + index; visible: index % 3 === 0 }\n"
        "      Rectangle { anchors.fill: parent; visible: index % 3 !== 0\n"
        "        color: ['white', '#101010', '#ffe14d', '#7fd3ff', '#ff9ad5'][index % 5] } } } }");
    ASSERT_TRUE(tiles);
    QQuickItem *tabRoot = tiles->parentItem();

    QList<QQuickItem *> tabs, labels;
    for (const char *name : {"tabHome", "tabSearch", "tabLibrary", "tabRadio", "tabProfile"}) {
        tabs << ShellTestRig::findIn(main, QString::fromLatin1(name));
        ASSERT_TRUE(tabs.last()) << name;
        labels << labelOf(tabs.last());
        ASSERT_TRUE(labels.last()) << name;
    }
    const qreal dpr = rig.window()->devicePixelRatio();

    const std::pair<SorvaneTheme::Value, const char *> themes[] = {
        {SorvaneTheme::Dark, "dark"}, {SorvaneTheme::Oled, "oled"}, {SorvaneTheme::Light, "light"}};
    for (const auto &[theme, name] : themes) {
        ThemeManager::shared().setCurrent(theme);
        const Palette::ThemeColors colors = Palette::colorsFor(theme);
        // The plain chrome the tertiary colour was chosen on: the surface in the dark themes,
        // the white veil over the page in the light one.
        const QColor plainChrome = theme == SorvaneTheme::Light ? over(Qt::white, 0.55, colors.background) : colors.surface;
        const double designed = contrast(colors.textTertiary, plainChrome);
        ASSERT_GE(designed, theme == SorvaneTheme::Light ? 2.5 : 3.1) << name;

        for (const int offset : {-400, -437, -471}) {
            SCOPED_TRACE(QStringLiteral("%1, tiles at %2").arg(QLatin1String(name)).arg(offset).toStdString());
            tiles->setY(tabRoot->height() + offset);
            QTest::qWait(gl ? 350 : 50);
            const QImage with = rig.window()->grabWindow();
            for (QQuickItem *label : labels)
                label->setOpacity(0);
            const QImage without = rig.window()->grabWindow();
            for (QQuickItem *label : labels)
                label->setOpacity(1);
            ASSERT_FALSE(with.isNull() || without.isNull());
            if (offset == -400)
                with.save(QStringLiteral("%1/tab-labels-%2-%3.png").arg(artifactsDir(), QLatin1String(name), gl ? "gl" : "software"));

            for (int i = 0; i < tabs.size(); ++i) {
                const bool selected = i == 0;   // Home
                const QColor ink = selected ? tabs[i]->property("ink").value<QColor>() : colors.textTertiary;
                const QRectF box = labels[i]->mapRectToScene(QRectF(0, 0, labels[i]->width(), labels[i]->height()));
                const QRect r = QRect(QPoint(qFloor(box.left() * dpr), qFloor(box.top() * dpr)),
                                      QPoint(qCeil(box.right() * dpr), qCeil(box.bottom() * dpr)))
                                    .intersected(with.rect());
                double worst = 100;
                int pixels = 0;
                std::vector<double> drawn;   // each label pixel as drawn against what is behind it
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
                        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30)
                            continue;
                        ++pixels;
                        worst = std::min(worst, contrast(ink, b));
                        drawn.push_back(contrast(a, b));
                    }
                ASSERT_GT(pixels, 20) << "label " << i << " draws";
                if (selected) {
                    EXPECT_GE(worst, 3.0) << "the selected label's colour against its bubble";
                    // On the pixels: at a 10-point size much of a stroke is its soft edge, so
                    // the colour alone is not enough; at least half of the pixels the label
                    // draws reach 3:1 against the bubble behind them.
                    std::sort(drawn.begin(), drawn.end(), std::greater<>());
                    EXPECT_GE(drawn[drawn.size() / 2], 3.0) << "the selected label as drawn against its bubble";
                } else
                    EXPECT_GE(worst, designed - 0.02) << "label " << i << " (designed " << designed << ")";
            }
        }
    }
    RendererProbe::overrideHardwareOpenGL(std::nullopt);
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// The verdict is taken once and said in the log, also when nothing could be read or the read
// never ran (the window dropped it): a probe never stays undecided.
TEST(ChromeMaterial, RendererProbeDecidesOnceAndSaysWhatItRead)
{
    const struct {
        const char *name;
        std::function<void()> read;
        const char *said;
    } cases[] = {
        {"dropped unrun", [] { delete RendererProbe::readRendererJob(); }, "dropped"},
        {"run with no context", [] { std::unique_ptr<QRunnable>(RendererProbe::readRendererJob())->run(); }, "No GL context"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RendererProbe::forgetVerdict();
        RendererProbe probe;
        ASSERT_FALSE(probe.known());
        QSignalSpy told(&probe, &RendererProbe::hardwareOpenGLChanged);
        LogRecorder logs;
        c.read();
        ASSERT_TRUE(told.wait(5000));
        EXPECT_TRUE(probe.known());
        EXPECT_FALSE(probe.hardwareOpenGL());
        ASSERT_EQ(logs.lines.size(), 1);
        EXPECT_TRUE(logs.lines.first().contains(c.said)) << logs.lines.first().toStdString();
        EXPECT_TRUE(logs.lines.first().contains("software")) << logs.lines.first().toStdString();

        // A later answer changes nothing.
        RendererProbe::decide(false, QStringLiteral("a late answer"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(probe.hardwareOpenGL());
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(logs.lines.size(), 1);
    }
    RendererProbe::forgetVerdict();
}
