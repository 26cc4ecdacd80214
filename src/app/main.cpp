#include "platform/endpoints/Endpoints.h"
#include "platform/log/Log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

using namespace sorvane;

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
    return app.exec();
}
