#pragma once

// A window with an engine that knows Sorvane.Design, for component tests and the gallery.
#include "QmlHarness.h"

namespace sorvane::test {

class DesignQmlHarness : public QmlHarness {
public:
    DesignQmlHarness(int width = 390, int height = 844) : QmlHarness(width, height) {}

    // Components keep their own size: the root is not stretched to the window.
    QQuickItem *load(const QByteArray &qml) { return QmlHarness::load(qml, false); }
};

} // namespace sorvane::test
