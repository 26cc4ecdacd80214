// Covers drawn by items through an outage: an artwork whose cover failed while the server could
// not answer draws it once the server answers and the artwork is shown again (its tab or screen
// coming back), though the artwork itself is not made anew and never asks by itself.
#include "PhaseImage.h"
#include "platform/artwork/ArtworkLoader.h"

#include "FakeHttpServer.h"
#include "QmlHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace sorvane;
using namespace sorvane::test;

namespace {

QByteArray redPng()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(ArtworkThroughAnOutage, ACoverKeptBackIsDrawnWhenItsScreenIsShownAgain)
{
    FakeHttpServer server;
    bool down = true;
    server.routePrefix("GET", "/art/", [&](const RecordedRequest &) {
        return down ? FakeResponse{503, "busy", {{"Content-Type", "text/plain"}}}
                    : FakeResponse{200, redPng(), {{"Content-Type", "image/png"}}};
    });
    artwork::clearCache();
    QmlHarness qml(200, 200);
    ASSERT_TRUE(qml.load(R"(
import QtQuick
import Sorvane.Design
Item {
    width: 200
    height: 200
    Item {
        objectName: "screen"
        anchors.fill: parent
        Artwork { objectName: "cover"; size: 52; key: "1"; url: ")" + server.baseUrl().toUtf8() + R"(/art/1/600x600bb.png" }
    }
}
)", false));
    auto *screen = qml.find<QQuickItem>("screen");
    auto *image = qml.find<QQuickItem>("cover")->findChild<PhaseImage *>();
    ASSERT_TRUE(screen && image);
    ASSERT_TRUE(waitUntil([&] { return image->status() == PhaseImage::Error; }));
    EXPECT_EQ(server.requestCount(), 1);

    // The catalogue answers again; the screen is left and shown again.
    down = false;
    screen->setVisible(false);
    screen->setVisible(true);
    EXPECT_TRUE(waitUntil([&] { return image->status() == PhaseImage::Ready; })) << "the cover stayed a placeholder";
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(waitUntil([&] { return qml.window->grabWindow().pixelColor(26, 26) == QColor(Qt::red); }));
    artwork::clearCache();
}
