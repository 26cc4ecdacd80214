/*
 * Exercises the artwork loader against a local fake HTTP server whose /art/ route draws square
 * covers of the size named in the path. The fixture empties the loader's shared cache and restores
 * its default byte limit before and after each test, since that cache outlives any one test. The
 * tests run from address rewriting and side rounding through decoding, the byte-bounded cache and
 * its release of unshown covers, shared transfers, refused bodies and recovery after an outage;
 * loadNow turns each asynchronous load into a blocking call.
 */
#include "platform/artwork/ArtworkLoader.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QtEndian>

#include <memory>
#include <optional>

using namespace sorvane;
using sorvane::test::FakeHttpServer;
using sorvane::test::FakeResponse;
using sorvane::test::RecordedRequest;

namespace {

QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngOf(QSize size, QColor color = QColor(0x41295a))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encoded(image);
}

// Plain bitwise CRC-32 with the reflected polynomial PNG uses; 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is folded in only on a set bit.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims another size: what a decompression bomb looks like to a reader
// before it decodes.
QByteArray pngClaiming(QSize claimed)
{
    // Starts from a valid 8 × 8 PNG so every byte but the header's sizes and checksum stays as
    // encoded.
    QByteArray png = pngOf({8, 8});
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    qToBigEndian<quint32>(quint32(claimed.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(claimed.height()), png.data() + 20);
    // The IHDR CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and sits right
    // after them at 12 + 17 = 29, so the file is judged on its claimed size rather than on a bad
    // checksum.
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

// The stand-in catalogue's covers: "/art/<id>/<N>x<N>bb.png" drawn at N × N.
FakeResponse sizedCover(const RecordedRequest &request)
{
    // The backreference requires equal sides, so /art/5/64x64bb.png is drawn 64 × 64 in a hue
    // taken from 5, while /art/5/64x32bb.png gets a 404.
    static const QRegularExpression form(QStringLiteral("^/art/(\\d+)/(\\d+)x\\2bb\\.png$"));
    const auto m = form.match(request.path);
    if (!m.hasMatch())
        return FakeResponse{404, "no", {{"Content-Type", "text/plain"}}};
    const int n = m.captured(2).toInt();
    return FakeResponse{200, pngOf({n, n}, QColor::fromHsv(m.captured(1).toInt() % 360, 200, 200)), {{"Content-Type", "image/png"}}};
}

// Stands in for an item: shown or hidden, and saying so as an item does.
class ShownOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
public:
    // Starts shown; setVisible emits only on a real change, so hiding and showing again sends two
    // notifications.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible)
    {
        if (visible == m_visible)
            return;
        m_visible = visible;
        emit visibleChanged();
    }
signals:
    void visibleChanged();

private:
    bool m_visible = true;
};

class ArtworkLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        artwork::clearCache();
        artwork::setCacheLimit(artwork::kDefaultCacheBytes);
        // Every GET under /art/ is answered by sizedCover, so cover() addresses need no route of
        // their own.
        server.routePrefix("GET", "/art/", sizedCover);
    }
    void TearDown() override
    {
        artwork::clearCache();
        artwork::setCacheLimit(artwork::kDefaultCacheBytes);
    }

    // Loads and waits for the answer.
    QImage loadNow(const QUrl &url, int side)
    {
        // The owner lives only for this call, and a load that never answers returns a null image
        // after the wait fails.
        std::optional<QImage> result;
        QObject owner;
        artwork::load(url, side, &owner, [&](const QImage &image) { result = image; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); })) << url.toString().toStdString();
        return result.value_or(QImage());
    }
    // Always names the 600 size; the loader rewrites it to the side asked for.
    QUrl cover(qint64 id) const { return QUrl(server.baseUrl() + QStringLiteral("/art/%1/600x600bb.png").arg(id)); }

    FakeHttpServer server;
};

} // namespace

TEST(ArtworkAddress, AsksForTheSideInTheAddressesThatNameOne)
{
    const struct {
        const char *url;
        int side;
        const char *expected;
    } cases[] = {
        {"https://is1.example.com/image/thumb/Music/v4/ab/source/600x600bb.jpg", 128,
         "https://is1.example.com/image/thumb/Music/v4/ab/source/128x128bb.jpg"},
        {"http://127.0.0.1:4000/art/9200005/600x600bb.png", 64, "http://127.0.0.1:4000/art/9200005/64x64bb.png"},
        {"https://a.example/x/600x600bb.jpg?v=2#f", 320, "https://a.example/x/320x320bb.jpg?v=2#f"},
        {"https://a.example/x/100x100bb", 48, "https://a.example/x/48x48bb"},
        // Not a sized cover: unchanged.
        {"https://a.example/avatars/listener-1a2b3c4d.png", 64, "https://a.example/avatars/listener-1a2b3c4d.png"},
        {"https://a.example/x/600x500bb.jpg", 64, "https://a.example/x/600x500bb.jpg"},
        {"https://a.example/600x600bb/cover.jpg", 64, "https://a.example/600x600bb/cover.jpg"},
        {"https://a.example/x/my600x600bb.jpg", 64, "https://a.example/x/my600x600bb.jpg"},
        {"https://a.example/x/600x600bb.jpg", 0, "https://a.example/x/600x600bb.jpg"},
    };
    // Only a last path segment of the form NxNbb with equal sides, plus any extension, is
    // rewritten; query and fragment survive, and a side of 0 leaves the address unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(artwork::sizedAddress(QUrl(c.url), c.side), QUrl(c.expected)) << c.url << " @" << c.side;
}

TEST(ArtworkAddress, DrawnSidesRoundUpToSharedSteps)
{
    const struct {
        qreal pixels;
        int side;
    } cases[] = {{0, 0}, {-3, 0}, {1, 16}, {52, 64}, {64, 64}, {64.4, 80}, {104, 128},
                 {150, 160}, {300, 320}, {680, 768}, {1200, 1200}, {4000, 1200}};
    // Sides climb in steps, for example 52 → 64 and 64.4 → 80, stop at 1200, and anything not
    // positive gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(artwork::sideFor(c.pixels), c.side) << c.pixels;
}

TEST_F(ArtworkLoaderTest, DecodesAtTheDrawnSizeTimesTheScaleAndAsksTheCatalogueForIt)
{
    const struct {
        qreal drawn, scale;
        int side;
    } cases[] = {{52, 1, 64}, {52, 2, 128}, {160, 1, 160}, {300, 2, 640}, {340, 2, 768}};
    qint64 id = 1;
    for (const auto &c : cases) {
        server.clearRequests();
        const int side = artwork::sideFor(c.drawn * c.scale);
        ASSERT_EQ(side, c.side);
        const QImage image = loadNow(cover(id), side);
        EXPECT_EQ(image.size(), QSize(side, side)) << c.drawn << "x" << c.scale;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(server.requestCount(), 1);
        // The one request goes straight to the sized address, so the catalogue itself sends the
        // smaller picture.
        EXPECT_EQ(server.requests().first().path, QStringLiteral("/art/%1/%2x%2bb.png").arg(id).arg(side));
        ++id;
    }
}

TEST_F(ArtworkLoaderTest, ShrinksWhatTheServerSendsLargerNeverEnlarges)
{
    // None of these paths has the sized form, so each is fetched as given; 900 × 600 at side 64
    // comes out 96 × 64 with its shorter side at 64, and 40 × 40 is left as it is, already under
    // 128.
    server.route("GET", "/wide.png", FakeResponse{200, pngOf({900, 600}), {{"Content-Type", "image/png"}}});
    server.route("GET", "/small.png", FakeResponse{200, pngOf({40, 40}), {{"Content-Type", "image/png"}}});
    QImage jpeg(600, 600, QImage::Format_RGB32);
    jpeg.fill(Qt::darkCyan);
    server.route("GET", "/big.jpg", FakeResponse{200, encoded(jpeg, "JPEG"), {{"Content-Type", "image/jpeg"}}});

    // Covers the square of the side, aspect kept.
    EXPECT_EQ(loadNow(QUrl(server.baseUrl() + "/wide.png"), 64).size(), QSize(96, 64));
    EXPECT_EQ(loadNow(QUrl(server.baseUrl() + "/big.jpg"), 128).size(), QSize(128, 128));
    EXPECT_EQ(loadNow(QUrl(server.baseUrl() + "/small.png"), 128).size(), QSize(40, 40));
}

TEST_F(ArtworkLoaderTest, CacheStaysWithinItsByteBoundUnderManyDistinctCovers)
{
    const int side = 128;
    // Four bytes a pixel: 128 × 128 × 4 = 65536 bytes a cover, so the limit holds exactly ten.
    const qint64 one = qint64(side) * side * 4;
    artwork::setCacheLimit(10 * one);
    for (qint64 id = 1; id <= 60; ++id) {
        ASSERT_FALSE(loadNow(cover(id), side).isNull()) << id;
        EXPECT_LE(artwork::cacheBytes(), artwork::cacheLimit()) << id;
    }
    EXPECT_EQ(artwork::cacheBytes(), 10 * one);
    // The newest are kept, the oldest went.
    EXPECT_FALSE(artwork::cached(cover(60), side).isNull());
    EXPECT_TRUE(artwork::cached(cover(1), side).isNull());

    // A cached cover is served without a transfer; another size of it is a copy of its own.
    server.clearRequests();
    EXPECT_FALSE(loadNow(cover(60), side).isNull());
    EXPECT_EQ(server.requestCount(), 0);
    // Side 64 is a separate entry, so it costs one transfer even though side 128 of the same cover
    // is cached.
    EXPECT_EQ(loadNow(cover(60), 64).size(), QSize(64, 64));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ArtworkLoaderTest, ReleasingUnshownCoversKeepsThoseStillShown)
{
    // Only cover 1's image is kept by the test; the images of covers 2 to 4 are dropped as loadNow
    // returns, which is what leaves them unshown here.
    const QImage shown = loadNow(cover(1), 64);
    ASSERT_FALSE(shown.isNull());
    for (qint64 id = 2; id <= 4; ++id)
        ASSERT_FALSE(loadNow(cover(id), 64).isNull());
    const qint64 one = 64 * 64 * 4;
    EXPECT_EQ(artwork::cacheBytes(), 4 * one);

    // The freed byte count comes back: three covers of 64 × 64 × 4 = 16384 bytes.
    EXPECT_EQ(artwork::releaseUnshown(), 3 * one);
    EXPECT_EQ(artwork::cacheCount(), 1);
    server.clearRequests();
    // Same pixel buffer, not a fresh decode.
    EXPECT_EQ(loadNow(cover(1), 64).constBits(), shown.constBits());
    EXPECT_EQ(server.requestCount(), 0);
    // A dropped cover comes back by a new transfer.
    EXPECT_FALSE(loadNow(cover(2), 64).isNull());
    EXPECT_EQ(server.requestCount(), 1);
}

// A release is not a use: the covers still shown keep their order, so the next covers loaded
// push out the one shown longest ago first.
TEST_F(ArtworkLoaderTest, ReleasingUnshownCoversKeepsTheOrderOfThoseStillShown)
{
    const int side = 64;
    const qint64 one = qint64(side) * side * 4;
    const int shownCount = 8;
    artwork::setCacheLimit(2 * shownCount * one);
    QList<QImage> shown;
    for (qint64 id = 1; id <= shownCount; ++id) {
        shown.append(loadNow(cover(id), side));
        // Shown and unshown covers alternate, 16 in all, filling the limit of 2 × 8 covers
        // exactly.
        ASSERT_FALSE(loadNow(cover(100 + id), side).isNull()); // seen once, no longer shown
    }
    EXPECT_EQ(artwork::cacheCount(), 2 * shownCount);
    artwork::releaseUnshown();
    ASSERT_EQ(artwork::cacheCount(), shownCount);

    // Room for the shown covers alone: each newcomer pushes one out.
    artwork::setCacheLimit(shownCount * one);
    // Seven newcomers into room for eight push out seven: covers 1 to 7, loaded before 8 and not
    // moved by the release, go first.
    for (qint64 id = 1; id < shownCount; ++id)
        ASSERT_FALSE(loadNow(cover(200 + id), side).isNull());
    for (qint64 id = 1; id < shownCount; ++id)
        EXPECT_TRUE(artwork::cached(cover(id), side).isNull()) << "cover " << id << " outlived the last shown";
    EXPECT_FALSE(artwork::cached(cover(shownCount), side).isNull()) << "the last cover shown went first";
}

TEST_F(ArtworkLoaderTest, OneTransferPerCoverAndNoneForWhomNobodyWaits)
{
    // This answer is held back until releaseHeld, so all three loads wait on one transfer.
    server.route("GET", "/art/7/64x64bb.png", FakeResponse{200, pngOf({64, 64}), {{"Content-Type", "image/png"}}, 0, true});
    int delivered = 0;
    QObject first, second;
    {
        auto gone = std::make_unique<QObject>();
        for (QObject *owner : {&first, &second, gone.get()})
            artwork::load(cover(7), 64, owner, [&](const QImage &image) { delivered += !image.isNull(); });
        EXPECT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    }   // one owner is destroyed while its image is on the way: only the others hear of it
    server.releaseHeld();
    // Two of the three owners are alive when the answer arrives, so two non-null images are
    // delivered.
    EXPECT_TRUE(test::waitUntil([&] { return delivered == 2; }));
    EXPECT_EQ(server.requestCount(), 1);

    // Every waiter gone: the transfer is dropped, nothing is cached, and a new load starts afresh.
    server.clearRequests();
    bool called = false;
    {
        QObject owner;
        artwork::load(cover(8), 64, &owner, [&](const QImage &) { called = true; });
        EXPECT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    }
    // A second request shows the abandoned transfer left nothing cached, and its callback stays
    // silent after its owner went.
    EXPECT_FALSE(loadNow(cover(8), 64).isNull());
    EXPECT_FALSE(called);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(ArtworkLoaderTest, RefusesWhatIsNotAPictureToDrawWithoutDecodingIt)
{
    QByteArray truncated = pngOf({64, 64});
    truncated.truncate(truncated.size() / 2);
    const QByteArray tooLarge(artwork::kMaxBodyBytes + 1024, 'x');
    const struct {
        const char *name;
        FakeResponse response;
    } served[] = {
        {"missing", FakeResponse{404, "not found", {{"Content-Type", "text/plain"}}}},
        {"error", FakeResponse{500, pngOf({64, 64}), {{"Content-Type", "image/png"}}}},
        {"text", FakeResponse{200, "<html>not an image</html>", {{"Content-Type", "image/png"}}}},
        {"empty", FakeResponse{200, "", {{"Content-Type", "image/png"}}}},
        {"truncated", FakeResponse{200, truncated, {{"Content-Type", "image/png"}}}},
        {"wide", FakeResponse{200, pngOf({artwork::kMaxDimension + 1, 2}), {{"Content-Type", "image/png"}}}},
        {"bomb", FakeResponse{200, pngClaiming({60000, 60000}), {{"Content-Type", "image/png"}}}},
        {"many-pixels", FakeResponse{200, pngClaiming({5000, 4000}), {{"Content-Type", "image/png"}}}},
        {"huge-body", FakeResponse{200, tooLarge, {{"Content-Type", "image/png"}}}},
        {"cut", FakeResponse{200, pngOf({64, 64}), {{"Content-Type", "image/png"}}, 0, false, false, true}},
        {"reset", FakeResponse{200, "", {}, 0, false, true}},
    };
    // The bomb claims 60000 × 60000 and many-pixels 5000 × 4000 in the header of an 8 × 8 file;
    // both must be refused from that claim.
    for (const auto &s : served) {
        server.route("GET", QStringLiteral("/bad/%1.png").arg(s.name), s.response);
        EXPECT_TRUE(loadNow(QUrl(server.baseUrl() + QStringLiteral("/bad/%1.png").arg(s.name)), 64).isNull()) << s.name;
        // Whole bodies served with status 200 are also fed to decode directly; the cut one is
        // skipped since its bytes, taken whole, are a valid PNG.
        if (s.response.status == 200 && !s.response.truncate)
            EXPECT_TRUE(artwork::decode(s.response.body, 64).isNull()) << s.name;
    }
    // No refused body leaves anything in the cache.
    EXPECT_EQ(artwork::cacheCount(), 0);

    // Addresses that are not http(s) are never opened.
    server.clearRequests();
    // None of these reaches the fake server: other schemes, a scheme with no host, and an empty
    // address each end in a null image.
    for (const char *url : {"file:///etc/hostname", "qrc:/art.png", "data:image/png;base64,AAAA", "ftp://127.0.0.1/a.png",
                            "https://", ""})
        EXPECT_TRUE(loadNow(QUrl(url), 64).isNull()) << url;
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ArtworkLoaderTest, FallsBackToTheAddressAsGivenWhenNoSizedCopyIsServed)
{
    server.route("GET", "/plain/600x600bb.png", FakeResponse{200, pngOf({600, 600}), {{"Content-Type", "image/png"}}});
    const QImage image = loadNow(QUrl(server.baseUrl() + "/plain/600x600bb.png"), 64);
    EXPECT_EQ(image.size(), QSize(64, 64));
    // The fixture's /art/ route does not cover /plain/, so the sized request fails and the loader
    // then asks for the address as given, scaling its 600 × 600 down to 64.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(0).path, "/plain/64x64bb.png");
    EXPECT_EQ(server.requests().at(1).path, "/plain/600x600bb.png");
}

// A cover that failed while the server could not answer (503, no answer) is not left blank for
// good: its waiter gets it once it is fetched again, after another cover from the server has
// loaded, when it is asked for again, or when its item is shown again. A dead server is asked
// once per cover and per showing; a missing cover stays missing.
TEST_F(ArtworkLoaderTest, ACoverAnOutageKeptBackComesOnceTheServerAnswers)
{
    bool down = true;
    server.routePrefix("GET", "/out/", [&](const RecordedRequest &request) {
        const QString kind = request.path.section(u'/', 2, 2);
        if (!down)
            return FakeResponse{200, pngOf({64, 64}), {{"Content-Type", "image/png"}}};
        if (kind.startsWith(u"missing"))
            return FakeResponse{404, "no", {{"Content-Type", "text/plain"}}};
        if (kind.startsWith(u"unanswered"))
            return FakeResponse{200, "", {}, 0, false, true};
        return FakeResponse{503, "busy", {{"Content-Type", "text/plain"}}};
    });
    enum class Then { AnotherCoverLoads, AskedAgain, ShownAgain };
    const struct {
        const char *name;
        Then then;
        bool comes;
    } cases[] = {
        {"unavailable-1", Then::AnotherCoverLoads, true},
        {"unanswered-1", Then::AnotherCoverLoads, true},
        {"missing-1", Then::AnotherCoverLoads, false},
        {"unavailable-2", Then::AskedAgain, true},
        {"unanswered-2", Then::ShownAgain, true},
        {"unavailable-3", Then::ShownAgain, true},
    };
    qint64 other = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        down = true;
        const QUrl url(server.baseUrl() + QStringLiteral("/out/%1/600x600bb.png").arg(c.name));
        // Counts only requests to the sized address; a fallback to the address as given is not
        // counted.
        const auto asked = [&] { return server.requestsTo(QStringLiteral("/out/%1/64x64bb.png").arg(c.name)).size(); };
        ShownOwner owner;
        int failures = 0;
        QImage image;
        // One callback serves every delivery: null images count as failures and a real one is
        // stored.
        artwork::load(url, 64, &owner, [&](const QImage &got) { got.isNull() ? void(++failures) : void(image = got); });
        ASSERT_TRUE(test::waitUntil([&] { return failures == 1; }));
        // The requests of one try: Qt's network layer itself sends once more over a connection
        // closed unanswered; a 503 is not asked again at the address as given.
        const qsizetype perTry = asked();
        // perTry is 1 for a 503 and may be more after a reset, so later counts are bounded by it.
        if (QString::fromLatin1(c.name).startsWith(u"unavailable"))
            EXPECT_EQ(perTry, 1) << "a server that cannot answer is asked once";

        if (c.then == Then::ShownAgain) {
            // Still down: hidden asks nothing, each showing asks once.
            owner.setVisible(false);
            owner.setVisible(true);
            ASSERT_TRUE(test::waitUntil([&] { return failures == 2; }));
            // Between one and two tries more: the hidden state asked nothing, the showing asked
            // once.
            EXPECT_GT(asked(), perTry);
            EXPECT_LE(asked(), 2 * perTry);
        }
        // Requests made before the server comes back, so the recovery is counted alone.
        const qsizetype before = asked();
        down = false;
        QImage again;
        switch (c.then) {
        case Then::AnotherCoverLoads:
            ASSERT_FALSE(loadNow(cover(++other), 64).isNull());
            break;
        case Then::AskedAgain:
            artwork::load(url, 64, &owner, [&](const QImage &got) { again = got; });
            ASSERT_TRUE(test::waitUntil([&] { return !again.isNull(); }));
            break;
        case Then::ShownAgain:
            owner.setVisible(false);
            owner.setVisible(true);
            break;
        }
        if (c.comes) {
            EXPECT_TRUE(test::waitUntil([&] { return !image.isNull(); })) << "the first waiter never got the cover";
            EXPECT_EQ(image.size(), QSize(64, 64));
            // Recovery costs exactly one request to the sized address, even when a second load
            // waits on it too.
            EXPECT_EQ(asked(), before + 1);
        } else {
            // Another cover loading is the trigger that refetches an outage, yet a 404 stays
            // missing.
            ASSERT_FALSE(loadNow(cover(++other), 64).isNull());
            EXPECT_TRUE(image.isNull());
            EXPECT_EQ(asked(), before) << "a missing cover is not asked for again by itself";
        }
    }
}

#include "artwork_test.moc"
