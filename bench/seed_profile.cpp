// Lays down a listener profile in the current XDG folders through the app's own state, so the
// start-up benchmarks read exactly what a real run stores.
// Usage: seed_profile empty|signed-in|library [songs]
#include "BenchLibrary.h"
#include "state/AppState.h"
#include "state/AuthTask.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace sorvane;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Sorvane");
    QCoreApplication::setApplicationName("Sorvane");
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("empty");
    if (kind == "empty")
        return 0;
    if (kind != "signed-in" && kind != "library") {
        std::fprintf(stderr, "usage: seed_profile empty|signed-in|library\n");
        return 2;
    }

    AppState state;
    state.setHasCompletedOnboarding(true);
    state.setSelectedGenres({"Pop", "Rock"});

    // No backend is configured here, so the sign-up completes on this device.
    QEventLoop wait;
    AuthTask *task = state.signUp("Bench Listener", "bench@example.com", "correct-horse-battery", &app);
    QObject::connect(task, &AuthTask::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    wait.exec();
    if (!state.isLoggedIn()) {
        std::fprintf(stderr, "seed_profile: sign-up did not sign in\n");
        return 1;
    }
    state.completeProfile("benchlistener", QString());

    if (kind == "library")
        state.setPlaylists({bench::likedLibrary()});
    state.flushPending();
    return 0;
}
