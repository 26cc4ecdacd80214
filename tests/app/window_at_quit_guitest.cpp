// The window's place is saved when the app quits: the built app does it, and a window that is
// maximised, full-screen or minimised keeps the place it had before.
#include "TestSupport.h"

#include "platform/settings/SettingsStore.h"
#include "platform/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>
#include <QWindow>

using namespace sorvane;
using namespace sorvane::windowplacement;
using sorvane::test::tempRoot;

namespace {

// Runs the event loop once to its end, as the app's quit does.
void quitApp()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
}

} // namespace

TEST(WindowAtQuit, SavesANormalWindowAndSkipsOtherStates)
{
    SettingsStore store(tempRoot() + "/at-quit.ini");
    WindowPlacement placement(store);
    const Screens screens = Screens::current();
    ASSERT_FALSE(screens.available.isEmpty());
    const QRect normal(screens.available[0].topLeft() + QPoint(10, 20), QSize(330, 570));

    QWindow window;
    window.setGeometry(normal);
    window.show();
    placement.rememberAtQuit(&window);
    quitApp();
    ASSERT_EQ(placement.recall(screens), normal);

    struct Case {
        const char *name;
        Qt::WindowState state;
    };
    for (const Case &c : {Case{"maximised", Qt::WindowMaximized}, Case{"full screen", Qt::WindowFullScreen},
                          Case{"minimised", Qt::WindowMinimized}}) {
        SCOPED_TRACE(c.name);
        // In such a state the window's geometry is the state's (the whole screen, say), not
        // the place to come back to.
        const QRect stateGeometry = normal.adjusted(-5, -5, 40, 30);
        window.setWindowState(c.state);
        window.setGeometry(stateGeometry);
        ASSERT_TRUE(test::waitUntil(
            [&] { return (window.windowStates() & c.state) && window.geometry() == stateGeometry; }));
        quitApp();
        EXPECT_EQ(placement.recall(screens), normal);
        window.setWindowState(Qt::WindowNoState);
        window.setGeometry(normal);
        ASSERT_TRUE(test::waitUntil(
            [&] { return window.windowStates() == Qt::WindowNoState && window.geometry() == normal; }));
    }
}

TEST(WindowAtQuit, TheAppSavesItsPlaceWhenItQuits)
{
    const QString root = tempRoot() + "/app-at-quit";
    ASSERT_TRUE(QDir().mkpath(root + "/config"));
    const QString endpoints = root + "/endpoints.json";
    ASSERT_TRUE(test::writeDeadEndpoints(endpoints));
    const QProcessEnvironment env = test::appRunEnvironment(root, endpoints);

    QProcess app;
    app.setProcessEnvironment(env);
    app.setStandardErrorFile(root + "/app.log");
    app.start(SORVANE_APP_BINARY, {});
    ASSERT_TRUE(app.waitForFinished(120000));
    ASSERT_EQ(app.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(app.exitCode(), 0);

    // The app ran on the same offscreen screen as this test: it opened at the first geometry
    // and left that place for the next start.
    SettingsStore saved(root + "/config/Sorvane/sorvane.ini");
    const Screens screens = Screens::current();
    EXPECT_EQ(WindowPlacement(saved).recall(screens), firstGeometry(screens.available[screens.primary]));
}
