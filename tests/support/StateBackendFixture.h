#pragma once

// Shared by the account-flow and mirror tests: an AppState on a fresh settings file and
// account database, talking to a FakeBackend through its own backend client.

#include "FakeBackend.h"
#include "TestSupport.h"

#include "platform/clock/Clock.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/notifications/NotificationCenter.h"
#include "services/FirebaseService.h"
#include "state/AppState.h"
#include "state/CloudMirror.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <memory>
#include <ostream>

// Readable failure messages for text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace sorvane::test {

inline Song sampleSong(const QString &id)
{
    Song s;
    s.id = id;
    s.title = "Title " + id;
    s.artist = "Artist";
    s.album = "Album";
    s.duration = 200;
    s.genre = "Pop";
    return s;
}

inline AlbumItem sampleAlbum(qint64 id)
{
    AlbumItem a;
    a.id = id;
    a.title = QStringLiteral("Album %1").arg(id);
    a.artist = "Artist";
    a.year = "2020";
    a.trackCount = 10;
    return a;
}

inline ArtistItem sampleArtist(qint64 id)
{
    ArtistItem a;
    a.id = id;
    a.name = QStringLiteral("Artist %1").arg(id);
    a.genre = "Rock";
    return a;
}

inline Playlist samplePlaylist(const QString &name, const QStringList &songIds, bool liked = false)
{
    Playlist p;
    p.name = name;
    p.isLikedSongs = liked;
    for (const QString &id : songIds)
        p.songs.append(sampleSong(id));
    return p;
}

inline QStringList songIds(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &s : songs)
        out.append(s.id);
    return out;
}

inline QJsonObject bodyObject(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A list column as the backend holds it: JSON text.
template <typename T>
QString columnText(const QList<T> &items)
{
    return QString::fromUtf8(QJsonDocument(toJsonArray(items)).toJson(QJsonDocument::Compact));
}

class StateBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Endpoints::setCurrent(Endpoints::builtIn());
        backend.install();
        Clock::reset();
        freshSettings();
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        dbPath = tempRoot() + "/db-" + unique + "/accounts.sqlite";
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(tempRoot() + "/n-" + unique + ".json"));
    }

    void TearDown() override
    {
        state.reset();
        NotificationCenter::setCurrent(nullptr);
        Endpoints::setCurrent(Endpoints::builtIn());
        Clock::reset();
    }

    // A state as at start, on this test's files; a previous one is closed first.
    AppState &start()
    {
        state.reset();
        state = std::make_unique<AppState>(dbPath);
        state->setBackend(&service);
        return *state;
    }
    // A new process on this test's files: the backend session lived in the old one's memory only.
    AppState &restart()
    {
        service.signOut();
        return start();
    }

    AuthTask *finished(AuthTask *task, int timeoutMs = 5000)
    {
        EXPECT_TRUE(waitUntil([task] { return task->isFinished(); }, timeoutMs));
        return task;
    }

    // No pull running and no push out or waiting.
    bool settled(int timeoutMs = 5000)
    {
        CloudMirror *mirror = state->cloudMirror();
        return waitUntil([mirror] { return !mirror->isBusy() && !mirror->isMuted(); }, timeoutMs);
    }

    // Signs the listener in through the backend and waits for the pull and its push.
    void logInThroughBackend(const QString &email, const QString &password)
    {
        if (!backend.hasUser(email))
            backend.addConfirmedUser(email, password);
        AuthTask *task = finished(state->logIn(email, password, &screen));
        ASSERT_TRUE(task->result()) << task->errorText().toStdString();
        ASSERT_TRUE(settled());
    }

    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : backend.requests())
            if (r.method == method && r.path == path)
                out.append(r);
        return out;
    }
    QList<RecordedRequest> pushes(const QString &table) const { return requests("POST", "/rest/v1/" + table); }
    qsizetype pushCount() const { return pushes("users").size() + pushes("libraries").size(); }

    // Backend addresses that get no answer: nothing listens there, or none is configured.
    static QString unreachableBase() { return deadBase(); }
    void setBackendBase(const QString &base)
    {
        Endpoints e = Endpoints::current();
        e.bundle.insert("SUPABASE_URL", base);
        Endpoints::setCurrent(e);
    }

    // Every later save of the account store fails with "disk is full".
    void breakAccountSaves()
    {
        const QString connection = "saboteur-" + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
            db.setDatabaseName(dbPath);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const char *when : {"INSERT", "UPDATE"})
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON accounts "
                                                  "BEGIN SELECT RAISE(ABORT, 'disk is full'); END").arg(when)));
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QStringList authFailureLines() const
    {
        QStringList out;
        for (const QString &line : logs.lines)
            if (line.startsWith("[AppState] Auth failed: "))
                out.append(line);
        return out;
    }

    FakeBackend backend;
    FirebaseService service;
    QObject screen;
    LogRecorder logs;
    QString dbPath;
    std::unique_ptr<AppState> state;
};

} // namespace sorvane::test
