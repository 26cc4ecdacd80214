#pragma once

// A fresh state for the library, profile and settings tests: its own settings file, account
// database and notification centre; records to fill it with; and a signed-in listener.
#include "platform/haptics/Haptics.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/settings/SettingsStore.h"
#include "state/Account.h"
#include "state/AppState.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <memory>

namespace sorvane::test {

// The profile tab (settings open from it) over the state and player a test sets on the engine
// as "theState" and "thePlayer".
inline const QByteArray kProfileTabQml = R"(
import QtQuick
import Sorvane.Library
ProfileTab { appState: theState; player: thePlayer }
)";

inline Song librarySong(const QString &id, qint64 duration = 200, const QString &title = QString())
{
    Song s;
    s.id = id;
    s.title = title.isEmpty() ? "Song " + id : title;
    s.artist = "Artist " + id;
    s.album = "Album";
    s.genre = "Pop";
    s.duration = duration;
    return s;
}

inline QList<Song> librarySongs(int n, qint64 duration = 200)
{
    QList<Song> out;
    for (int i = 1; i <= n; ++i)
        out.append(librarySong("s" + QString::number(i), duration));
    return out;
}

inline AlbumItem libraryAlbum(qint64 id, const QString &title, const QString &artist = "Artist")
{
    AlbumItem a;
    a.id = id;
    a.title = title;
    a.artist = artist;
    a.year = "2020";
    return a;
}

inline ArtistItem libraryArtist(qint64 id, const QString &name)
{
    ArtistItem a;
    a.id = id;
    a.name = name;
    return a;
}

inline Playlist libraryPlaylist(const QString &name, const QList<Song> &songs = {}, bool liked = false)
{
    Playlist p;
    p.name = name;
    p.songs = songs;
    p.isLikedSongs = liked;
    return p;
}

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshSettings();
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        dbPath = tempRoot() + "/db-" + unique + "/accounts.sqlite";
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(tempRoot() + "/notifications-" + unique + ".json"));
        Haptics::clearRecorded();
    }

    void TearDown() override
    {
        state.reset();
        NotificationCenter::setCurrent(nullptr);
    }

    AppState &start()
    {
        state.reset();
        state = std::make_unique<AppState>(dbPath);
        return *state;
    }

    // A local account for `email`, signed in when the state starts.
    AppState &startSignedIn(const QString &email = "ann@example.com", const QString &name = "Ann Lee",
                            const QString &username = "ann", const QString &bio = "Night walks and records.")
    {
        addAccount(email, name, username, bio);
        SettingsStore::shared().setString(AppState::kSessionKey, email);
        return start();
    }

    void addAccount(const QString &email, const QString &name, const QString &username, const QString &bio = QString())
    {
        state.reset();
        auto store = AccountStore::open(dbPath);
        ASSERT_TRUE(store);
        store->insert(std::make_shared<Account>(email, name, username, bio, "", "", std::nullopt, "email",
                                                QDateTime::currentDateTimeUtc()));
        ASSERT_FALSE(store->save());
    }

    QString dbPath;
    std::unique_ptr<AppState> state;
};

} // namespace sorvane::test
