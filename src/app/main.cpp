#include "platform/endpoints/Endpoints.h"
#include "platform/log/Log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace sorvane;

namespace {
// Milliseconds since this process was started by the kernel (for the start-up benchmark).
qint64 msSinceProcessStart()
{
    QFile stat("/proc/self/stat"), uptime("/proc/uptime");
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return qint64((up - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0);
}

// SORVANE_EXIT_AFTER_FIRST_FRAME=1: report when the window first drew, then quit.
void exitAfterFirstFrame(QQmlApplicationEngine &engine)
{
    if (qEnvironmentVariableIntValue("SORVANE_EXIT_AFTER_FIRST_FRAME") != 1)
        return;
    for (QObject *root : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root)) {
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
                std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(msSinceProcessStart()));
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }, Qt::SingleShotConnection);
        }
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName("Sorvane");
    QCoreApplication::setApplicationName("Sorvane");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);

    QString error;
    if (!Endpoints::loadFromEnvironment(&error)) {
        std::fprintf(stderr, "sorvane: %s\n", qPrintable(error));
        return 2;
    }

    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 390; height: 844; visible: true; color: "#0B0B0F"; title: "Sorvane"
    Text { anchors.centerIn: parent; text: "Sorvane"; color: "white"; font.pixelSize: 28 }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    exitAfterFirstFrame(engine);
    return app.exec();
}
