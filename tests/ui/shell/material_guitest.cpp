// The floating chrome's material over sharp content, in each theme. With OpenGL in hardware
// the tab bar and mini player blur what lies behind them, so fine stripes behind turn into an
// even colour; offscreen (software renderer) and on a software rasterizer (Xvfb's llvmpipe)
// the tint alone is drawn and the stripes show through. Under Xvfb the test runs both ways,
// the hardware verdict taken in place of the driver's. Pictures go to the build's artifacts
// folder.
#include "QmlHarness.h"
#include "ShellTestRig.h"

#include "RendererProbe.h"
#include "Theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QSGRendererInterface>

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
    QQmlComponent component(rig.engine.get());
    component.setData("import QtQuick\n"
                      "Rectangle { color: 'black'\n"
                      "  Row { Repeater { model: 200\n"
                      "    Item { width: 4; height: 2000\n"
                      "      Rectangle { width: 2; height: parent.height; color: 'white' } } } } }",
                      QUrl());
    std::unique_ptr<QQuickItem> stripes(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(stripes) << component.errorString().toStdString();
    QQuickItem *tabRoot = main->property("tabRoot").value<QQuickItem *>();
    ASSERT_TRUE(tabRoot);
    stripes->setParentItem(tabRoot);
    stripes->setZ(1000);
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
            if (hardware) {
                EXPECT_LT(localContrast(image, underLabels), 3);
                EXPECT_LT(localContrast(image, miniMiddle), 3);
            } else {
                // The tint-only fallback: dimmed, but the stripes cross the bar.
                EXPECT_GT(localContrast(image, underLabels), 20);
            }
        }
    }
    RendererProbe::overrideHardwareOpenGL(std::nullopt);
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}
