// Writes the settings store in a loop until it is killed: a large library value that moves
// between its own file and the INI file, then a counter, then a small text. Used by the kill -9
// test, which checks after every kill that the files hold one whole state.
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>

using namespace sorvane;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SettingsStore store(QString::fromLocal8Bit(argv[1]));
    qint64 i = store.intValue("counter").value_or(0);
    for (;;) {
        ++i;
        // Every third write shrinks below the own-file threshold; the rest are library-sized.
        const qsizetype size = i % 3 == 0 ? 1000 : 300000 + (i % 7) * 200000;
        store.setBytes("library", QByteArray::number(i) + ':' + QByteArray(size, char('a' + i % 26)) + ":end");
        store.setInt("counter", i);
        store.setString("note", QStringLiteral("n%1").arg(i));
    }
}
