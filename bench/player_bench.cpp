// Main-thread cost of the player's busiest paths with a 10,000-song queue.
#include "platform/web/ScriptHost.h"
#include "playback/PlayerController.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QVariantMap>

using namespace sorvane;

namespace {

// Stands in for the player's page: it runs no script and never reloads, and `post` emits
// `messagePosted` so each benchmark can hand the player a message as if it came from the page.
class BenchPage final : public ScriptHost {
public:
    void runScript(const QString &) override {}
    void reload() override {}
    bool lastLoadFailed() const override { return false; }
    void post(const QVariantMap &m) { emit messagePosted(m); }
};

// Builds n distinct songs. Artists repeat every 500 and albums every 1,000, so song 1,234 is by
// "Artist 234" on "Album 234".
QList<Song> library(int n)
{
    QList<Song> songs;
    songs.reserve(n);
    for (int i = 0; i < n; ++i) {
        Song s;
        s.id = QString::number(1000000 + i);
        s.title = QStringLiteral("Song title %1").arg(i);
        s.artist = QStringLiteral("Artist %1").arg(i % 500);
        s.album = QStringLiteral("Album %1").arg(i % 1000);
        s.artworkURL = QUrl(QStringLiteral("https://example.invalid/art/%1.jpg").arg(i));
        s.duration = 180 + i % 120;
        songs.append(s);
    }
    return songs;
}

struct Bench {
    Bench()
    {
        page = new BenchPage;
        PlayerOptions options;
        options.page = page;
        options.mprisServiceName.clear();
        // Candidates come back at once, as from the resolver's cache.
        options.resolver = [](const Song &song, const QObject *, VideoResolver::Done done) { done({song.id}); };
        player = std::make_unique<PlayerController>(options);
        // The ready message is posted before any play, so later plays happen with the page already
        // reported ready.
        page->post({{"t", "ready"}});
        // Something listening, as the screens are.
        QObject::connect(player.get(), &PlayerController::currentTimeChanged, [this] { sink += player->currentTime(); });
        QObject::connect(player.get(), &PlayerController::remainingLabelChanged, [this] { sink += player->remainingLabel().size(); });
        QObject::connect(player.get(), &PlayerController::progressChanged, [this] { sink += player->progress(); });
    }
    BenchPage *page;
    std::unique_ptr<PlayerController> player;
    double sink = 0;
};

// Times one time report from the page while a 10,000-song queue plays. The play and the state
// message are sent once, outside the loop. Each iteration moves the clock on by half a second
// against a 210-second duration.
void BM_TimeReport(benchmark::State &state)
{
    Bench b;
    const QList<Song> songs = library(10000);
    b.player->play(songs[0], songs);
    b.page->post({{"t", "state"}, {"v", 1}});
    double t = 0;
    for (auto _ : state) {
        t += 0.5;
        b.page->post({{"t", "time"}, {"c", t}, {"d", 210.0}});
    }
    benchmark::DoNotOptimize(b.sink);
}
BENCHMARK(BM_TimeReport);

// Each iteration plays the next song of the same list and wraps with the modulo, so iteration
// 10,000 plays songs[0] again.
void BM_PlayFromTenThousandSongList(benchmark::State &state)
{
    Bench b;
    const QList<Song> songs = library(10000);
    int i = 0;
    for (auto _ : state) {
        b.player->play(songs[i++ % songs.size()], songs);
    }
    benchmark::DoNotOptimize(b.sink);
}
BENCHMARK(BM_PlayFromTenThousandSongList)->Unit(benchmark::kMillisecond);

void BM_ShuffledPlayFromTenThousandSongList(benchmark::State &state)
{
    Bench b;
    // Shuffle is turned on before any play, so every timed play goes through the shuffled path.
    b.player->toggleShuffle();
    const QList<Song> songs = library(10000);
    int i = 0;
    for (auto _ : state)
        b.player->play(songs[i++ % songs.size()], songs);
}
BENCHMARK(BM_ShuffledPlayFromTenThousandSongList)->Unit(benchmark::kMillisecond);

void BM_NextWithTenThousandQueued(benchmark::State &state)
{
    Bench b;
    const QList<Song> songs = library(10000);
    for (auto _ : state) {
        // Refilling the queue is left out of the timing. It happens whenever fewer than two songs
        // remain, so every timed `next` has a song to move to.
        state.PauseTiming();
        if (b.player->queue()->count() < 2)
            b.player->play(songs[0], songs);
        state.ResumeTiming();
        b.player->next(false);
    }
}
BENCHMARK(BM_NextWithTenThousandQueued)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
