#include "CommandLine.h"
#include "SorvaneApp.h"

#include "bundle_config.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/lifecycle/ProcessClock.h"
#include "platform/lifecycle/QuitSignals.h"
#include "platform/log/Log.h"
#include "platform/memory/MemoryReturn.h"
#include "platform/settings/SettingsStore.h"
#include "platform/storage/StoreLock.h"
#include "platform/urls/UrlDelivery.h"
#include "platform/web/WebEngineScriptHost.h"
#include "platform/window/WindowPlacement.h"
#include "state/AppState.h"
#include "Typography.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QQuickWindow>
#include <QTimer>

#include <QMutex>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace sorvane;

namespace {
// How long a start waits for the profile's lock: an app that is quitting lets go of it once its
// last changes are written, well within this.
constexpr std::chrono::seconds kWaitForPredecessor{5};

// SORVANE_EXIT_AFTER_FIRST_FRAME=1: report when the window first drew, then quit.
bool exitAfterFirstFrameRequested()
{
    return qEnvironmentVariableIntValue("SORVANE_EXIT_AFTER_FIRST_FRAME") == 1;
}

// Runs `then` once, on the main thread, when the window has first been drawn.
template <typename Then>
void onFirstFrame(QQmlApplicationEngine &engine, Then then)
{
    for (QObject *root : engine.rootObjects())
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            QObject::connect(window, &QQuickWindow::frameSwapped, window, then, Qt::SingleShotConnection);
}

void exitAfterFirstFrame(QQmlApplicationEngine &engine)
{
    if (!exitAfterFirstFrameRequested())
        return;
    onFirstFrame(engine, [] {
        std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(msSinceProcessStart()));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

void startWebEngineAfterFirstFrame(QQmlApplicationEngine &engine)
{
    onFirstFrame(engine, [] { QTimer::singleShot(0, qApp, &WebEngineScriptHost::releaseStarts); });
    // A window that is not shown at once (started minimised) must not keep the player waiting.
    QTimer::singleShot(2000, qApp, &WebEngineScriptHost::releaseStarts);
}

// Start-up decodes the stored library and builds the first screens through short-lived
// allocations, much of them on worker threads whose malloc arenas keep the freed pages. Once the
// window has drawn and the player page has started, those pages go back to the system, and so
// do the pages a closed screen leaves, once the listener pauses.
void returnStartUpMemoryWhenSettled(QQmlApplicationEngine &engine)
{
    memory::returnFreedMemory(&engine);
}

// Without a display (or with a platform plugin that cannot start) the GUI library ends the
// process with a fatal message several lines long and an abort. While the application object
// is made, its messages are held: a fatal one becomes one plain line and exit status 1, and
// on success the held ones go on to the handler they were meant for.
class WindowSystemGuard {
public:
    WindowSystemGuard() { s_previous = qInstallMessageHandler(&WindowSystemGuard::hold); }
    ~WindowSystemGuard()
    {
        qInstallMessageHandler(s_previous);
        std::vector<Held> held;
        {
            QMutexLocker lock(&s_mutex);
            held.swap(s_held);
        }
        for (const Held &m : held) {
            if (!s_previous)
                break;
            const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                             m.category.constData());
            s_previous(m.type, context, m.text);
        }
    }
    WindowSystemGuard(const WindowSystemGuard &) = delete;
    WindowSystemGuard &operator=(const WindowSystemGuard &) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtFatalMsg) {
            std::fputs("sorvane: cannot open the window: no display could be reached "
                       "(see DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM)\n",
                       stderr);
            std::fflush(stderr);
            std::_Exit(1); // nothing is written yet; the GUI library is half made
        }
        QMutexLocker lock(&s_mutex);
        s_held.push_back({type, context.file, context.function, context.category, context.line, text});
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline std::vector<Held> s_held;
};

// The single-instance socket. SORVANE_INSTANCE names a separate instance (letters, digits,
// "-" and "_"), so tests and benchmark runs never hand their URLs to the listener's app.
QString instanceName()
{
    QString name = UrlDelivery::defaultServerName();
    if (name.isEmpty())
        return name;
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString instance = qEnvironmentVariable("SORVANE_INSTANCE");
    if (allowed.match(instance).hasMatch())
        name += QLatin1Char('-') + instance;
    else if (exitAfterFirstFrameRequested())
        name += QStringLiteral("-bench-%1").arg(QCoreApplication::applicationPid());
    return name;
}
} // namespace

int main(int argc, char *argv[])
{
    memory::boundArenas(); // before any thread starts

    // Read before anything needs a display: --help and --version answer anywhere.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (commandLine.action != CommandLine::Action::run) {
        std::fputs(qPrintable(commandLine.output), commandLine.action == CommandLine::Action::error ? stderr : stdout);
        return commandLine.exitCode;
    }

    WebEngineScriptHost::prepareEngine(); // before anything can start the web engine
    QCoreApplication::setOrganizationName("Sorvane");
    QCoreApplication::setApplicationName("Sorvane");
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVANE_APP_ID)); // window and entry match
    QtWebEngineQuick::initialize();
    // The GUI library reads the command line as CommandLine hands it on (every accepted spelling
    // of its options in the one it reads); it keeps pointers into it for as long as it runs.
    std::vector<QByteArray> guiArguments;
    for (const QString &argument : commandLine.guiArguments)
        guiArguments.push_back(argument.toLocal8Bit());
    std::vector<char *> guiArgv;
    for (QByteArray &argument : guiArguments)
        guiArgv.push_back(argument.data());
    guiArgv.push_back(nullptr);
    int guiArgc = int(guiArguments.size());
    std::optional<WindowSystemGuard> windowSystemGuard(std::in_place);
    QGuiApplication app(guiArgc, guiArgv.data());
    windowSystemGuard.reset();

    // A second launch hands its URLs to the running app and leaves, before it opens anything of
    // the stores: the running app may be mid-commit, and opening the settings store would sweep
    // the commit's files as leftovers.
    const QStringList urls = commandLine.urls;
    std::optional<UrlDelivery> delivery(std::in_place, instanceName());
    if (!delivery->claimOrForward(urls))
        return 0;
    // Only the holder of the profile's lock opens its stores, which the socket alone does not
    // ensure (see StoreLock): another instance on this profile, a launch that raced this one, or
    // an app still writing its last changes as it quits may hold them.
    QString lockError;
    std::optional<StoreLock> storeLock = StoreLock::acquire(StoreLock::defaultFolder(), kWaitForPredecessor, &lockError);
    if (!storeLock && lockError.isEmpty()) {
        std::fputs("sorvane: another Sorvane is using this profile's library; close it and try again\n", stderr);
        return 1;
    }
    if (storeLock)
        std::move(*storeLock).holdUntilExit();
    else // a read-only folder, or a file system without locks: the stores are used as before
        log::write(QStringLiteral("[StoreLock] Running without the profile's lock: %1").arg(lockError));

    // A large stored library decodes on a worker while the rest of start-up runs. Only now that
    // a window can open: opening the settings store moves a damaged file aside, and the start
    // that does so is the one that says it.
    AppState::preloadStoredValues();
    Typography::addBundledFaces();
    // Log-out, shut-down and Ctrl-C quit through the event loop, so pending writes are saved.
    QuitSignals quitSignals;

    QString error;
    if (!Endpoints::loadFromEnvironment(&error)) {
        std::fprintf(stderr, "sorvane: %s\n", qPrintable(error));
        return 2;
    }

    // The hidden player page, and with it the web engine's own start-up, waits for the
    // window's first frame, unless this launch brought a link to play.
    if (urls.isEmpty())
        WebEngineScriptHost::holdStarts();
    SorvaneApp sorvane;
    QObject::connect(&*delivery, &UrlDelivery::urlReceived, &sorvane, &SorvaneApp::handleOpenURL);
    QObject::connect(&*delivery, &UrlDelivery::activationRequested, &sorvane, &SorvaneApp::raiseWindow);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));   // where the app's QML modules live
    // The window opens at its size and place from the start, not resized after it shows.
    windowplacement::WindowPlacement placement(SettingsStore::shared());
    const windowplacement::Screens screens = windowplacement::Screens::current();
    const QRect geometry = placement.initialGeometry(screens);
    const QSize minimum = windowplacement::WindowPlacement::minimumSizeFor(screens, geometry);
    engine.setInitialProperties({{QStringLiteral("x"), geometry.x()},
                                 {QStringLiteral("y"), geometry.y()},
                                 {QStringLiteral("width"), geometry.width()},
                                 {QStringLiteral("height"), geometry.height()},
                                 {QStringLiteral("minimumWidth"), minimum.width()},
                                 {QStringLiteral("minimumHeight"), minimum.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/Shell/AppWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto *window = qobject_cast<QWindow *>(engine.rootObjects().constFirst()))
        placement.rememberAtQuit(window);
    exitAfterFirstFrame(engine);
    startWebEngineAfterFirstFrame(engine);
    returnStartUpMemoryWhenSettled(engine);

    for (const QString &url : urls)
        sorvane.handleOpenURL(url);
    const int status = app.exec();
    // Links are no longer taken once the loop has ended: a launch from now on starts the app
    // itself, once this one has written its last changes and let go of the lock.
    delivery.reset();
    return status;
}
