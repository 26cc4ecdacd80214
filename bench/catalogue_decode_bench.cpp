#include "CatalogueFixtures.h"
#include "services/ITunesAPI.h"

#include <benchmark/benchmark.h>

using namespace sorvane;

// Body bytes of a 200-result song search to the list of songs a screen shows.
static void DecodeSongSearch200(benchmark::State &state)
{
    const QByteArray body = test::catalogueSongSearchAnswer(200);
    state.counters["bytes"] = body.size();
    for (auto _ : state) {
        const auto items = ITunesAPI::decodeSearchResponse(body);
        QList<Song> songs = ITunesAPI::songsFrom(*items);
        benchmark::DoNotOptimize(songs);
        if (songs.size() != 200)
            state.SkipWithError("wrong number of songs");
    }
}
BENCHMARK(DecodeSongSearch200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
