// Memory of covers: loads N distinct covers through the artwork loader, as a long list of rows
// and cards would, from a local server that makes each cover at the size asked for, and prints
// the cache's bytes and the process's resident memory growth.
// Usage: artwork_memory [covers=400] [scale=1] [--full]
//   --full loads every cover the way covers used to be loaded, for comparison: at 600 × 600
//   whatever the size drawn, in a 96 MiB cache, each drawn item with a copy scaled to its size.
#include "platform/artwork/ArtworkLoader.h"

#include "FakeHttpServer.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <malloc.h>

#include <cstdio>
#include <deque>

using namespace sorvane;

namespace {

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

QByteArray coverPng(int id, int n)
{
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(id * 37 % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool full = args.removeAll(QStringLiteral("--full")) > 0;
    const int covers = args.value(0, QStringLiteral("400")).toInt();
    const qreal scale = args.value(1, QStringLiteral("1")).toDouble();

    test::FakeHttpServer server;
    server.routePrefix("GET", "/art/", [](const test::RecordedRequest &r) {
        static const QRegularExpression form(QStringLiteral("^/art/(\\d+)/(\\d+)x\\2bb\\.png$"));
        const auto m = form.match(r.path);
        if (!m.hasMatch())
            return test::FakeResponse{404, "no", {{"Content-Type", "text/plain"}}};
        return test::FakeResponse{200, coverPng(m.captured(1).toInt(), m.captured(2).toInt()), {{"Content-Type", "image/png"}}};
    });

    // Every second cover is a 52-point row, the others 160-point cards; the last 24 are on screen.
    const auto drawnSide = [&](int id) { return (id % 2 ? 52 : 160) * scale; };
    constexpr int kOnScreen = 24;

    if (full)
        artwork::setCacheLimit(0);   // the old path had only its own cache
    malloc_trim(0);
    const qint64 before = residentKiB();
    QElapsedTimer clock;
    clock.start();

    QCache<QString, QImage> oldCache(96 * 1024);   // KiB, as it was
    std::deque<QImage> drawn;                       // what the items on screen hold
    int pending = 0;
    QObject owner;
    for (int id = 1; id <= covers; ++id) {
        const QUrl url(server.baseUrl() + QStringLiteral("/art/%1/600x600bb.png").arg(id));
        const int side = full ? 600 : artwork::sideFor(drawnSide(id));
        ++pending;
        artwork::load(url, side, &owner, [&, id, url, side](const QImage &image) {
            --pending;
            if (image.isNull())
                return;
            if (full) {
                oldCache.insert(url.toString(), new QImage(image), int(image.sizeInBytes() / 1024));
                const int px = qRound(drawnSide(id));
                drawn.push_back(image);
                drawn.push_back(image.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                if (drawn.size() > 2 * kOnScreen) {
                    drawn.pop_front();
                    drawn.pop_front();
                }
            } else {
                drawn.push_back(image);
                if (drawn.size() > kOnScreen)
                    drawn.pop_front();
            }
        });
        // A screen's worth at a time, as a list being scrolled.
        if (id % kOnScreen == 0 || id == covers)
            while (pending > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const qint64 cacheBytes = full ? oldCache.totalCost() * 1024 : artwork::cacheBytes();
    const qint64 itemBytes = [&] {
        qint64 sum = 0;
        for (const QImage &i : drawn)
            sum += i.sizeInBytes();
        return sum;
    }();
    std::printf("mode %-6s covers %d scale %.1f: cache %.1f MiB (%d images), held by on-screen items %.1f MiB, "
                "resident growth %.1f MiB, %lld ms\n",
                full ? "full" : "drawn", covers, scale, cacheBytes / 1048576.0,
                full ? int(oldCache.count()) : artwork::cacheCount(), itemBytes / 1048576.0,
                (residentKiB() - before) / 1024.0, qlonglong(clock.elapsed()));
    return 0;
}
