// One main for every test binary; the kind of application is chosen at compile time.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#if defined(SORVANE_TEST_WEB)
#include <QGuiApplication>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include "Typography.h"
#elif defined(SORVANE_TEST_GUI)
#include <QGuiApplication>
#include "Typography.h"
#else
#include <QCoreApplication>
#endif

#if defined(SORVANE_TEST_WEB) && defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer: Chromium inside QtWebEngineCore frees some of its own objects through
// a base class of another size when a page is torn down. That check has no per-library
// suppression, so only the web tests turn it off; ASAN_OPTIONS still wins where it names it.
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

int main(int argc, char **argv)
{
    // Each test process gets its own HOME and XDG folders, so no test reads another's settings.
    QTemporaryDir root;
    const QByteArray path = root.path().toUtf8();
    for (const char *dir : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(root.path() + "/" + dir);
    qputenv("SORVANE_TEST_ROOT", path);
    qputenv("HOME", path + "/home");
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    ::testing::InitGoogleTest(&argc, argv);
#if defined(SORVANE_TEST_WEB)
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    sorvane::Typography::addBundledFaces();
#elif defined(SORVANE_TEST_GUI)
    QGuiApplication app(argc, argv);
    sorvane::Typography::addBundledFaces();
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
