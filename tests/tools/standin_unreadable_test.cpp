// A library file that cannot be read at start, end to end through the stand-in's backend: the
// device shows its default, and the next sign-in, through an outage of the library table and
// after it, fills the device from the backend and removes nothing there.
#include "StandinStateTest.h"

#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>

using namespace sorvane;
using namespace sorvane::test;

namespace {

const QString kAnn = "ann@example.com";
const QString kAnnPassword = "annspassword1";

// Lists the playlist files on disk: it removes the last four characters of the settings file path
// and appends ".values" (a path ending in "app.ini" gives the folder "app.values"), then keeps
// each file whose name starts with the playlists key.
QStringList playlistFiles()
{
    const QString ini = SettingsStore::shared().filePath();
    const QDir folder(ini.chopped(4) + ".values");
    QStringList out;
    for (const QString &name : folder.entryList({QString::fromLatin1(AppState::kPlaylistsKey) + "*"}, QDir::Files))
        out.append(folder.filePath(name));
    return out;
}

// Turns each playlist into "name (song count)", so a comparison checks both the names and the
// sizes, for example "Road (2)".
QStringList names(const QList<Playlist> &playlists)
{
    QStringList out;
    for (const Playlist &p : playlists)
        out.append(p.name + QStringLiteral(" (%1)").arg(p.songs.size()));
    return out;
}

} // namespace

TEST_F(StandinStateTest, ALibraryFileLostAtStartCostsNothingAtTheNextSignIn)
{
    // The liked list gets 2000 entries, so the backend and the device must bring back "Liked songs
    // (2000)" in full, not just the playlist name.
    QStringList liked;
    for (int i = 0; i < 2000; ++i)
        liked.append(QStringLiteral("ann-%1").arg(i));
    const QList<Playlist> library{samplePlaylist("Liked songs", liked, true), samplePlaylist("Gym", {"g1"}),
                                  samplePlaylist("Road", {"r1", "r2"}), samplePlaylist("Sleep", {"s1"})};
    // Reads Ann's row in the backend's libraries table; a missing row or a row without playlists
    // gives an empty list, not a failure.
    auto rowPlaylists = [this] {
        const auto row = services.backend().row("libraries", kAnn);
        return names(LibraryRow::fromRow(row.value_or(QJsonObject())).playlists.value_or(QList<Playlist>()));
    };
    // The same steps run twice: once with each playlist file cut to zero bytes and once with the
    // files deleted.
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "the file emptied" : "the file gone");
        // Each pass starts from fresh settings, so the second pass does not see the files or state
        // left by the first.
        freshSettings();
        services.backend().putListener(kAnn, kAnnPassword, QJsonObject{{"email", kAnn}, {"name", "Ann"}, {"username", "ann"}},
                                       QJsonObject{{"email", kAnn}, {"playlists", columnText(library)}});
        restart();
        logInThroughBackend(kAnn, kAnnPassword);
        ASSERT_TRUE(settled());
        ASSERT_EQ(names(state->playlists()), names(library));
        // The running AppState is dropped before the files are damaged, so the next restart has to
        // read them back from disk.
        state.reset();
        // Without at least one file here, the damage loop below would do nothing and the test
        // would prove nothing.
        ASSERT_FALSE(playlistFiles().isEmpty());
        for (const QString &file : playlistFiles())
            emptied ? (void)QFile(file).resize(0) : (void)QFile::remove(file);

        AppState &s = restart();
        EXPECT_EQ(names(s.playlists()), QStringList{"Liked songs (0)"});
        s.logOut();
        // With the libraries table down, sign-in settles but the library stays unread, and the
        // backend row must still hold all four playlists.
        fault("libraries=down");
        logInThroughBackend(kAnn, kAnnPassword);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(s.isLibraryUnread());
        EXPECT_EQ(rowPlaylists(), names(library));

        // The library fault is set to "none" before the retry; the wait ends once the library has
        // been read, and then both the device and the row must list all four playlists.
        fault("libraries=none");
        s.retryCloudRead();
        ASSERT_TRUE(waitUntil([&] { return !s.isLibraryUnread(); }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(names(s.playlists()), names(library));
        EXPECT_EQ(rowPlaylists(), names(library));
    }
}
