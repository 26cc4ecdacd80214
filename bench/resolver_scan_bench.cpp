// Scanning a results page for video ids: budget 2 ms for a 1 MB page.
#include "playback/VideoResolver.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringDecoder>

using namespace sorvane;

namespace {

constexpr qsizetype kPageBytes = 1024 * 1024;

QByteArray randomId(QRandomGenerator &rng)
{
    static const char set[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    QByteArray id(11, '\0');
    for (char &c : id)
        c = set[rng.bounded(64)];
    return id;
}

// One result entry of the page's embedded data, without or with a video id.
QByteArray fillerEntry(QRandomGenerator &rng)
{
    return "{\"richItemRenderer\":{\"content\":{\"thumbnail\":{\"thumbnails\":[{\"url\":\"https://i.ytimg.com/vi/"
           + randomId(rng) + "/hqdefault.jpg?sqp=-oaymwEjCOADEI4CSFryq4qpAxUIARUAAAAAGAElAADIQj0AgKJDeAE=\",\"width\":480,"
             "\"height\":270}]},\"title\":{\"runs\":[{\"text\":\"Caf\xc3\xa9 del Mar \xe2\x80\x94 Live\"}],"
             "\"accessibility\":{\"accessibilityData\":{\"label\":\"videoId by someone 3 minutes\"}}},"
             "\"navigationEndpoint\":{\"clickTrackingParams\":\"CJ0BENwwGAAiEwj\",\"commandMetadata\":"
             "{\"webCommandMetadata\":{\"url\":\"/watch?v=x\",\"webPageType\":\"WEB_PAGE_TYPE_WATCH\"}}}}}},\n";
}

QByteArray videoEntry(const QByteArray &id)
{
    // Real pages name each id several times; near misses (wrong length) appear too.
    return "{\"videoRenderer\":{\"videoId\":\"" + id + "\",\"thumbnail\":{},\"videoId\":\"" + id
           + "\",\"playlistVideoId\":\"short\",\"videoId\":\"" + id + "x\"}},\n";
}

// A 1 MB page: "<html>" head, a large embedded JSON blob, and ids placed as asked.
QByteArray makePage(bool idsEarly)
{
    QRandomGenerator rng(42);
    QByteArray page = "<!DOCTYPE html><html><head><style>body{margin:0}</style></head><body><script>"
                      "var ytInitialData = {\"contents\":[";
    page.reserve(kPageBytes + 4096);
    const qsizetype lateStart = kPageBytes - 64 * 1024;
    int entries = 0;
    while (page.size() < kPageBytes) {
        const bool wantId = idsEarly ? (entries % 12 == 11) : (page.size() > lateStart && entries % 4 == 3);
        page += wantId ? videoEntry(randomId(rng)) : fillerEntry(rng);
        ++entries;
    }
    return page + "]};</script></body></html>";
}

void scanText(benchmark::State &state, bool idsEarly)
{
    const QByteArray body = makePage(idsEarly);
    const QString page = QString::fromUtf8(body);
    if (VideoResolver::scanVideoIds(page).size() != 6)
        state.SkipWithError("page does not hold six ids");
    for (auto _ : state)
        benchmark::DoNotOptimize(VideoResolver::scanVideoIds(page));
    state.SetBytesProcessed(state.iterations() * body.size());
}

// What the resolver does with an answer: check and decode the UTF-8 body, then scan.
void decodeAndScan(benchmark::State &state, bool idsEarly)
{
    const QByteArray body = makePage(idsEarly);
    for (auto _ : state) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(body);
        benchmark::DoNotOptimize(decoder.hasError());
        benchmark::DoNotOptimize(VideoResolver::scanVideoIds(text));
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

} // namespace

BENCHMARK_CAPTURE(scanText, ids_scattered, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scanText, ids_only_late, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeAndScan, ids_scattered, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeAndScan, ids_only_late, false)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
