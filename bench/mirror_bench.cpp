// Main-thread cost of mirroring a 10,000-song library to the backend.
//
// MirrorPush is one whole push as the main thread sees it: the snapshot, handing it to the
// encoder, sending both upserts and taking their answers. Its time is the main thread's own
// CPU time (manual time); the encoding runs in the thread pool and the receiving server in a
// thread of its own, so neither is counted. EncodeRows is the pool's share, for comparison.
// MergeReadLibrary is the main thread's work when a read row arrives with changes owed.
// LikeOnDisk is what one like costs the disk once its push is accepted: the bytes of every
// file the settings store wrote for it (the counter disk_MB_per_like).
#include "platform/endpoints/Endpoints.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/settings/SettingsStore.h"
#include "platform/storage/AtomicFile.h"
#include "services/FirebaseService.h"
#include "state/AppState.h"
#include "state/CloudMerge.h"
#include "state/CloudMirror.h"

#include "BenchLibrary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <ctime>

using namespace sorvane;

namespace {

using bench::kLibrary;
const QString kEmail = QStringLiteral("bench@example.com");

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString scratchFile(const QString &stem)
{
    return scratch().path() + "/" + stem + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Answers every request with 201 once its whole body has arrived; runs in its own thread.
class SinkServer {
public:
    SinkServer()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~SinkServer()
    {
        QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void listen()
    {
        auto *server = new QTcpServer(m_context);
        server->listen(QHostAddress::LocalHost);
        m_port = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, m_context, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        });
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(headerEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            const qsizetype total = headerEnd + 4 + length;
            if (buffer.size() < total)
                return;
            buffer.remove(0, total);
            socket->write("HTTP/1.1 201 Created\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
        }
    }

    QThread m_thread;
    QObject *m_context = nullptr;
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

QList<Playlist> library() { return {bench::likedLibrary()}; }

// A signed-in listener with a 10,000-song library and a backend session at the sink.
struct Setup {
    SinkServer sink;
    FirebaseService service;
    std::unique_ptr<AppState> state;

    Setup()
    {
        Endpoints e = Endpoints::builtIn();
        e.bundle.insert("SUPABASE_URL", sink.baseUrl());
        e.bundle.insert("SUPABASE_ANON_KEY", "bench-key");
        Endpoints::setCurrent(e);
        SettingsStore::setShared(std::make_unique<SettingsStore>(scratchFile("settings") + ".ini"));
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(scratchFile("notifications") + ".json"));
        service.storeSession(QJsonObject{{"access_token", "bench-token"},
                                         {"refresh_token", "bench-refresh"},
                                         {"expires_in", 3600},
                                         {"user", QJsonObject{{"email", kEmail}}}});
        state = std::make_unique<AppState>(scratchFile("accounts") + ".sqlite");
        state->setBackend(&service);
        state->setPlaylists(library());
        UserProfile profile;
        profile.email = kEmail;
        profile.name = "Bench";
        state->setUser(profile);
        state->setLoggedIn(true);
        // As after a pull that read both rows: only rows read are written.
        state->cloudMirror()->setRowsRead(kEmail, RowsRead{true, true});
        state->flushPending();
    }

    // A like or an unlike that asks for no push.
    void change()
    {
        state->cloudMirror()->mute();
        state->toggleLike(song);
        state->cloudMirror()->unmute();
    }
    const Song song = bench::likedLibrary().songs.first();

    void waitIdle()
    {
        while (state->cloudMirror()->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// Each iteration first likes or unlikes a song, untimed, so that every push has a change to
// carry (a push of what the backend already holds sends nothing).
void BM_MirrorPush(benchmark::State &bench)
{
    Setup setup;
    for (auto _ : bench) {
        setup.change();
        const double start = threadCpuSeconds();
        setup.state->syncToCloud();
        setup.waitIdle();
        bench.SetIterationTime(threadCpuSeconds() - start);
    }
}
BENCHMARK(BM_MirrorPush)->UseManualTime()->Unit(benchmark::kMillisecond);

// The synchronous part alone: snapshot and hand-off to the encoder.
void BM_MirrorRequest(benchmark::State &bench)
{
    Setup setup;
    for (auto _ : bench) {
        setup.change();
        const double start = threadCpuSeconds();
        setup.state->syncToCloud();
        bench.SetIterationTime(threadCpuSeconds() - start);
        setup.waitIdle();
    }
}
BENCHMARK(BM_MirrorRequest)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// A like, its push accepted, and everything it changed committed to disk.
void BM_LikeOnDisk(benchmark::State &bench)
{
    Setup setup;
    quint64 bytes = 0;
    for (auto _ : bench) {
        const quint64 before = atomicfile::bytesWritten();
        setup.state->toggleLike(setup.song);
        setup.waitIdle();
        setup.state->flushPending();
        bytes += atomicfile::bytesWritten() - before;
    }
    bench.counters["disk_MB_per_like"] = double(bytes) / 1e6 / double(bench.iterations());
}
BENCHMARK(BM_LikeOnDisk)->Unit(benchmark::kMillisecond)->Iterations(20);

// For scale: the HTTP layer's own main-thread cost of sending the same two bodies, encoded
// beforehand (most of it is the network layer copying the 3 MB upload on its own thread).
void BM_PostSameBodies(benchmark::State &bench)
{
    Setup setup;
    CloudSnapshot snapshot;
    snapshot.profile = setup.state->user();
    snapshot.playlists = setup.state->playlists();
    const EncodedMirror rows = CloudMirror::encode(snapshot, RowsRead{true, true}, {});
    bench.counters["library_MB"] = double(rows.libraries.size()) / 1e6;
    const QString base = setup.sink.baseUrl() + "/rest/v1/";
    QObject owner;
    for (auto _ : bench) {
        const double start = threadCpuSeconds();
        bool done = false;
        setup.service.restRequest(QUrl(base + "users"), "POST", rows.users, true, &owner, [&](const auto &) {
            setup.service.restRequest(QUrl(base + "libraries"), "POST", rows.libraries, true, &owner,
                                      [&](const auto &) { done = true; });
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bench.SetIterationTime(threadCpuSeconds() - start);
    }
}
BENCHMARK(BM_PostSameBodies)->UseManualTime()->Unit(benchmark::kMillisecond);

// The thread pool's share of one push.
void BM_EncodeRows(benchmark::State &bench)
{
    CloudSnapshot snapshot;
    snapshot.profile.email = kEmail;
    snapshot.playlists = library();
    for (auto _ : bench)
        benchmark::DoNotOptimize(CloudMirror::encode(snapshot, RowsRead{true, true}, {}));
}
BENCHMARK(BM_EncodeRows)->Unit(benchmark::kMillisecond);

// Putting the device's changes on top of a read library row (on the main thread, once per
// read): the backend's 10,000 liked songs, and one like and one new playlist made here.
void BM_MergeReadLibrary(benchmark::State &bench)
{
    LibraryRow base;
    base.playlists = library();
    CloudSnapshot local;
    local.playlists = library();
    local.playlists[0].songs.prepend(bench::likedLibrary().songs.first());
    local.playlists[0].songs[0].id = QStringLiteral("liked-here");
    Playlist made;
    made.name = QStringLiteral("Made here");
    local.playlists.append(made);
    LibraryRow remote;
    remote.playlists = library();
    (*remote.playlists)[0].id = QUuid::createUuid();
    for (auto _ : bench)
        benchmark::DoNotOptimize(cloudmerge::mergeLibrary(base, local, remote));
}
BENCHMARK(BM_MergeReadLibrary)->Unit(benchmark::kMillisecond);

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
