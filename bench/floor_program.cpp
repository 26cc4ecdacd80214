// The floor of this design, to measure the app against: a Qt Quick window with a short list,
// plus the hidden, view-less player page made exactly as the app makes it (the same host, the
// same page, started after the window's first frame). `--no-web` leaves the page out.
// With SORVANE_EXIT_AFTER_FIRST_FRAME=1 it prints "first frame after N ms" (since the process
// started, as the app does) and quits. Run by bench/floor.sh.
#include "platform/endpoints/Endpoints.h"
#include "platform/lifecycle/ProcessClock.h"
#include "platform/web/WebEngineScriptHost.h"
#include "playback/YouTubeBridge.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <cstring>

using namespace sorvane;

namespace {
constexpr char kWindow[] = R"QML(
import QtQuick
import QtQuick.Window
Window {
    width: 390; height: 844; visible: true; title: "floor"; color: "#101010"
    ListView {
        anchors.fill: parent; anchors.margins: 20; spacing: 10
        model: 12
        delegate: Rectangle {
            required property int index
            width: ListView.view.width; height: 56; radius: 10; color: "#262626"
            Text { anchors.verticalCenter: parent.verticalCenter; x: 14; color: "white"
                   font.pixelSize: 17; text: "Row " + (index + 1) }
        }
    }
}
)QML";
} // namespace

int main(int argc, char *argv[])
{
    bool web = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-web") == 0)
            web = false;
    WebEngineScriptHost::prepareEngine();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QString error;
    if (!Endpoints::loadFromEnvironment(&error)) {
        std::fprintf(stderr, "floor_program: %s\n", qPrintable(error));
        return 2;
    }

    WebEngineScriptHost::holdStarts();
    ScriptHost *page = web ? makeWebEngineScriptHost(&app) : nullptr;
    Q_UNUSED(page);

    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kWindow), QUrl(QStringLiteral("qrc:/floor/Window.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    const bool exitAfterFirstFrame = qEnvironmentVariableIntValue("SORVANE_EXIT_AFTER_FIRST_FRAME") == 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [exitAfterFirstFrame] {
        if (exitAfterFirstFrame) {
            std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(msSinceProcessStart()));
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        QTimer::singleShot(0, qApp, &WebEngineScriptHost::releaseStarts);
    }, Qt::SingleShotConnection);
    return app.exec();
}
