// Main-thread cost of the queue sheet's edits (move, delete, add) on a 10,000-song queue.
#include "platform/web/ScriptHost.h"
#include "playback/PlayerController.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>

using namespace sorvane;

namespace {

// This page runs nothing and posts nothing, so the player gets no messages from it during the
// edits.
class QuietPage final : public ScriptHost {
public:
    void runScript(const QString &) override {}
    void reload() override {}
    bool lastLoadFailed() const override { return false; }
};

QList<Song> library(int n)
{
    QList<Song> songs;
    songs.reserve(n);
    for (int i = 0; i < n; ++i) {
        Song s;
        // Ids start at 2,000,000, so song i has id 2000000 + i and every id differs.
        s.id = QString::number(2000000 + i);
        s.title = QStringLiteral("Song title %1").arg(i);
        s.artist = QStringLiteral("Artist %1").arg(i % 500);
        s.artworkURL = QUrl(QStringLiteral("https://example.invalid/art/%1.jpg").arg(i));
        s.duration = 200;
        songs.append(s);
    }
    return songs;
}

struct Rig {
    Rig()
    {
        PlayerOptions options;
        options.page = new QuietPage;
        options.mprisServiceName.clear();
        options.resolver = [](const Song &song, const QObject *, VideoResolver::Done done) { done({song.id}); };
        player = std::make_unique<PlayerController>(options);
        // The rig plays the last of 10,001 songs with the whole list as context, and each
        // benchmark edits the queue that play builds.
        songs = library(10001);
        player->play(songs.last(), songs);
        // The sheet's list listens to every change, as a view would.
        QObject::connect(player->queue(), &QAbstractItemModel::rowsMoved, [this] { ++changes; });
        QObject::connect(player->queue(), &QAbstractItemModel::rowsRemoved, [this] { ++changes; });
        QObject::connect(player->queue(), &QAbstractItemModel::rowsInserted, [this] { ++changes; });
    }
    std::unique_ptr<PlayerController> player;
    QList<Song> songs;
    int changes = 0;
};

void BM_MoveFirstRowToTheEnd(benchmark::State &state)
{
    Rig rig;
    // The count is read once. A move does not change it, so `n` stays the position past the last
    // row on every iteration.
    const int n = rig.player->queue()->count();
    for (auto _ : state)
        rig.player->moveQueue({0}, n);
    benchmark::DoNotOptimize(rig.changes);
}
BENCHMARK(BM_MoveFirstRowToTheEnd)->Unit(benchmark::kMicrosecond);

void BM_DeleteAMiddleRowAndAddItBack(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state) {
        // The song is copied out before its row is removed, so it can still be added back after
        // the removal.
        const Song song = rig.player->queue()->at(5000);
        rig.player->removeFromQueue({5000});
        rig.player->addToQueue(song);
    }
    benchmark::DoNotOptimize(rig.changes);
}
BENCHMARK(BM_DeleteAMiddleRowAndAddItBack)->Unit(benchmark::kMicrosecond);

void BM_AddASongAlreadyQueued(benchmark::State &state)
{
    Rig rig;
    // The same song is added on every iteration. `changes` records whether the queue announces
    // anything for it.
    const Song queued = rig.songs[9999];
    for (auto _ : state)
        rig.player->addToQueue(queued);
    benchmark::DoNotOptimize(rig.changes);
}
BENCHMARK(BM_AddASongAlreadyQueued)->Unit(benchmark::kMicrosecond);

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
