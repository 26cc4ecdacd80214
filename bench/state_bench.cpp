// Main-thread cost of the listener's library actions with a 10,000-song library.
// The CPU column is the main thread's own time; the writes that follow each action run on
// AppState's background writer and are timed separately (EncodePlaylists, SettingsWrite).
// A settings switch (SettingsToggle) is written on the same writer.
#include "platform/json/Json.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/settings/SettingsStore.h"
#include "state/AppState.h"

#include "ManualClock.h"

#include "BenchLibrary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

using namespace sorvane;

namespace {

using bench::kLibrary;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString scratchFile(const QString &stem)
{
    return scratch().path() + "/" + stem + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QList<Playlist> library()
{
    Playlist liked = bench::likedLibrary();
    Playlist mine;
    mine.name = "Road trip";
    mine.songs = liked.songs.mid(0, 50);
    return {liked, mine};
}

// A fresh settings file and account database holding the 10,000-song library.
std::unique_ptr<AppState> stateWithLibrary()
{
    SettingsStore::setShared(std::make_unique<SettingsStore>(scratchFile("settings") + ".ini"));
    NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(scratchFile("notifications") + ".json"));
    auto state = std::make_unique<AppState>(scratchFile("accounts") + ".sqlite");
    state->setPlaylists(library());
    state->flushPending();
    return state;
}

void BM_ToggleLike(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    const Song fresh = bench::librarySong(kLibrary + 1);
    for (auto _ : bench) {
        state->toggleLike(fresh);
        QCoreApplication::processEvents(); // the writer's completions come back here
    }
    state->flushPending(); // after the loop: not timed
}
BENCHMARK(BM_ToggleLike)->Unit(benchmark::kMillisecond);

void BM_UnlikeDeepSong(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    const Song deep = bench::librarySong(kLibrary - 1); // the last of 10,000: the longest search
    for (auto _ : bench) {
        state->toggleLike(deep); // off, then on again at the front
        QCoreApplication::processEvents();
    }
    state->flushPending(); // after the loop: not timed
}
BENCHMARK(BM_UnlikeDeepSong)->Unit(benchmark::kMillisecond);

void BM_RecordPlay(benchmark::State &bench)
{
    test::ManualClock clock;
    auto state = stateWithLibrary();
    int i = 0;
    for (auto _ : bench) {
        clock.advanceSecs(3600 * 7); // a new day every few plays: streak writes too
        state->recordPlay(bench::librarySong(i++ % 40));
        QCoreApplication::processEvents();
    }
    state->flushPending(); // after the loop: not timed
}
BENCHMARK(BM_RecordPlay)->Unit(benchmark::kMillisecond);

// A song start as the player reports it: the play recorded and, with notifications allowed, both
// reminders rescheduled (the reminder file is written on its own lane). Target: under 1 ms of
// main-thread (CPU column) time.
void BM_SongStart(benchmark::State &bench)
{
    test::ManualClock clock;
    auto state = stateWithLibrary();
    NotificationCenter::current().setAuthorizationStatus(AuthorizationStatus::Authorized);
    int i = 0;
    for (auto _ : bench) {
        clock.advanceSecs(3600 * 7);
        state->recordPlay(bench::librarySong(i++ % 40));
        QCoreApplication::processEvents(); // the authorisation answer, then the reschedule
        QCoreApplication::processEvents();
    }
    state->flushPending(); // after the loop: not timed
    NotificationCenter::current().flush();
}
BENCHMARK(BM_SongStart)->Unit(benchmark::kMillisecond);

void BM_IsLiked(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    const Song deep = bench::librarySong(kLibrary - 1);
    for (auto _ : bench)
        benchmark::DoNotOptimize(state->isLiked(deep));
}
BENCHMARK(BM_IsLiked);

// Background work behind every like: the whole list in its stored form.
void BM_EncodePlaylists(benchmark::State &bench)
{
    const QList<Playlist> playlists = library();
    for (auto _ : bench)
        benchmark::DoNotOptimize(json::compactWithEscapedSlashes(QJsonDocument(toJsonArray(playlists))));
}
BENCHMARK(BM_EncodePlaylists)->Unit(benchmark::kMillisecond);

// Any settings write once the library is in the settings file, written before the setter
// returns (no writer lane: the state is gone): why AppState writes from its background lane.
void BM_SettingsWriteWithLibraryStored(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    state.reset();
    qint64 n = 0;
    for (auto _ : bench)
        SettingsStore::shared().setInt("bench.counter", ++n);
}
BENCHMARK(BM_SettingsWriteWithLibraryStored)->Unit(benchmark::kMillisecond);

// A settings switch tapped while the state lives, as the settings screen stores it: the value is
// taken in memory and the file written on the state's writer lane. The wall-time column is what
// the tap costs the main thread; compare with SettingsWriteWithLibraryStored, the same write
// waiting for the disk.
void BM_SettingsToggle(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    bool on = false;
    for (auto _ : bench) {
        SettingsStore::shared().setBool("sorvane.gapless", on = !on);
        QCoreApplication::processEvents(); // the writer's completions come back here
    }
    state->flushPending(); // after the loop: not timed
}
BENCHMARK(BM_SettingsToggle)->Unit(benchmark::kMicrosecond);

// Start-up share: loading and decoding the stored library.
void BM_LoadLibraryAtStart(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    state.reset();
    const QString accounts = scratchFile("accounts") + ".sqlite";
    for (auto _ : bench)
        benchmark::DoNotOptimize(std::make_unique<AppState>(accounts));
}
BENCHMARK(BM_LoadLibraryAtStart)->Unit(benchmark::kMillisecond);

// The main thread's share when start-up preloaded the decode on a worker that has finished.
void BM_LoadLibraryAtStartPreloaded(benchmark::State &bench)
{
    auto state = stateWithLibrary();
    state.reset();
    const QString accounts = scratchFile("accounts") + ".sqlite";
    for (auto _ : bench) {
        bench.PauseTiming();
        AppState::preloadStoredValues();
        QThreadPool::globalInstance()->waitForDone();
        bench.ResumeTiming();
        benchmark::DoNotOptimize(std::make_unique<AppState>(accounts));
    }
}
BENCHMARK(BM_LoadLibraryAtStartPreloaded)->Unit(benchmark::kMillisecond);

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
