// Switching tabs on the main view, as the tests' rig builds it (offscreen, signed in, services
// pointing nowhere): the time from choosing a tab until the frame that shows it has been drawn.
// Every tab has been shown once before the timing starts, as after a minute of use.
//   BM_TabSwitch: round the five tabs, one switch per iteration.
//   BM_TabSwitchLeavingAPage: from the library with a playlist open on its stack to home (the
//   page is opened again, untimed, before each switch).
// Usage: QT_QPA_PLATFORM=offscreen tab_switch [--benchmark_...]
#include "ShellTestRig.h"
#include "Typography.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

using namespace sorvane;
using namespace sorvane::test;

namespace {

ShellTestRig *g_rig = nullptr;

QQuickItem *mainView() { return g_rig->mainTabView(); }
QQuickItem *tabRoot() { return mainView()->property("tabRoot").value<QQuickItem *>(); }

// Chooses the tab as a tap on the bar does and returns once the next frame has been drawn.
void switchTo(int tab)
{
    QEventLoop loop;
    const auto drawn = QObject::connect(g_rig->window(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                                        Qt::QueuedConnection);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QMetaObject::invokeMethod(mainView(), "selectTab", Q_ARG(QVariant, tab));
    loop.exec();
    QObject::disconnect(drawn);
}

// What runs after the frame (deferred deletions, queued calls) is done before the next switch.
void drain()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_TabSwitch(benchmark::State &state)
{
    for (int tab = 0; tab < 5; ++tab)
        switchTo(tab);
    switchTo(0);
    drain();
    int tab = 0;
    for (auto _ : state) {
        tab = (tab + 1) % 5;
        switchTo(tab);
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    switchTo(0);
}
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TabSwitchLeavingAPage(benchmark::State &state)
{
    const QVariant route = QVariantMap{{"kind", "playlist"}, {"playlistId", g_rig->state().playlists().first().idText()}};
    for (auto _ : state) {
        state.PauseTiming();
        switchTo(2);
        QQuickItem *library = tabRoot();
        while (library->property("depth").toInt() > 1)
            QMetaObject::invokeMethod(library, "pop", Q_ARG(QVariant, true));
        QMetaObject::invokeMethod(library, "openRoute", Q_ARG(QVariant, route));
        waitUntil([&] { return library->property("depth").toInt() == 2 && !library->property("busy").toBool(); });
        drain();
        state.ResumeTiming();
        switchTo(0);
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabSwitchLeavingAPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // A private home and XDG folders, as every test process has, so no listener's settings are read.
    QTemporaryDir root;
    for (const char *dir : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(root.path() + "/" + dir);
    const QByteArray path = root.path().toUtf8();
    qputenv("SORVANE_TEST_ROOT", path);
    qputenv("HOME", path + "/home");
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    benchmark::Initialize(&argc, argv);
    QGuiApplication app(argc, argv);
    Typography::addBundledFaces();
    ShellTestRig rig;
    if (!rig.window())
        return 1;
    rig.signInFully();
    if (!rig.settle() || !rig.mainTabView())
        return 1;
    g_rig = &rig;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig = nullptr;
    return 0;
}
