#pragma once

// Shared by every fuzz target: one application object for the whole run (Qt's text codecs,
// timers and event loop need it) and the input as Qt text.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "platform/log/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace sorvane::fuzz {

inline void startApp()
{
    static int argc = 1;
    static char name[] = "sorvane-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // Never destroyed: torn down at exit it would outlive the Qt globals its destructor uses.
    static auto *app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    log::setSink([](const QString &) {});   // the app's notes about bad input would flood the output
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Writes the input as the file `name` in a folder kept for the whole run; returns its path.
inline QString writeInputFile(const QString &name, const uint8_t *data, size_t size)
{
    static auto *dir = new QTemporaryDir;   // never destroyed, like the application object
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(bytes(data, size));
    return path;
}

// A broken promise of the code under test: abort so the fuzzer keeps the input.
inline void require(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "property broken: %s\n", what);
        abort();
    }
}

} // namespace sorvane::fuzz

#define SORVANE_FUZZ_INIT                                                                          \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                           \
    {                                                                                              \
        sorvane::fuzz::startApp();                                                                 \
        return 0;                                                                                  \
    }
