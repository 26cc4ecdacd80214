// The settings file as the app finds it on start: every typed read and the library the app state
// loads from it. An input is the file's text.
#include "FuzzApp.h"

#include "platform/settings/SettingsStore.h"
#include "state/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

using namespace sorvane;

SORVANE_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeInputFile(QStringLiteral("sorvane.ini"), data, size);
    const QString accounts = QFileInfo(path).dir().filePath(QStringLiteral("accounts.sqlite"));
    QFile::remove(accounts);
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
    AppState state(accounts);
    return 0;
}
