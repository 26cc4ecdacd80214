// The settings file as the app finds it on start: every typed read and the library the app state
// loads from it. An input is the file's text.
#include "FuzzApp.h"

#include "platform/settings/SettingsStore.h"
#include "state/AppState.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace sorvane;

namespace {
QTemporaryDir *dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApp();
    dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = dir->filePath("sorvane.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(fuzz::bytes(data, size));
    }
    QFile::remove(dir->filePath("accounts.sqlite"));
    SettingsStore::setShared(std::make_unique<SettingsStore>(path));
    const SettingsStore &store = SettingsStore::shared();
    for (const QString &key : QSettings(path, QSettings::IniFormat).childGroups()) {
        store.boolValue(key);
        store.intValue(key);
        store.doubleValue(key);
        store.stringValue(key);
        store.bytesValue(key);
        store.stringListValue(key);
    }
    AppState state(dir->filePath("accounts.sqlite"));
    return 0;
}
