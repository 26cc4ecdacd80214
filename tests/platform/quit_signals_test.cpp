#include "platform/lifecycle/QuitSignals.h"

#include "platform/settings/SettingsStore.h"
#include "state/AppState.h"

#include "StoreCrash.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

using namespace sorvane;

namespace {
Song song(int i)
{
    Song s;
    s.id = QString::number(100000 + i);
    s.title = QStringLiteral("Song %1").arg(i);
    s.artist = "Artist";
    s.album = "Album";
    s.duration = 200;
    s.genre = "Pop";
    return s;
}
} // namespace

// Each signal ends the loop the normal way, and what the state had queued is on disk before
// the process would exit.
TEST(QuitSignals, TermIntAndHupSaveWhatIsPendingAndQuit)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QString ini = test::freshSettings();
        QuitSignals watcher;
        QSignalSpy received(&watcher, &QuitSignals::received);
        AppState state(test::tempRoot() + QStringLiteral("/accounts-%1.sqlite").arg(signal));

        QList<Song> library;
        for (int i = 0; i < 3000; ++i)
            library.append(song(i));
        state.setDownloadedSongs(library); // queued on the background writer
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        QCoreApplication::exec();

        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().first().toInt(), signal);
        // Read from the files, as the next start would.
        const auto onDisk = test::StoreCrash::openFromDisk()->bytesValue(AppState::kDownloadedSongsKey);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(QJsonDocument::fromJson(*onDisk).array().size(), 3000);
    }
}
