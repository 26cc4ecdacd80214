#pragma once

#include "model/Records.h"
#include "platform/web/ScriptHost.h"
#include "playback/PlayerController.h"

#include <QDBusMessage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sorvane::test {

// A player page that records every script it is given and posts whatever the test tells it to.
class PlayerTestPage final : public ScriptHost {
    Q_OBJECT
public:
    using ScriptHost::ScriptHost;

    QStringList scripts;
    bool loadFailed = false;
    int reloads = 0;

    void runScript(const QString &script) override { scripts.append(script); }
    void reload() override { ++reloads; }
    bool lastLoadFailed() const override { return loadFailed; }

    void post(const QVariantMap &message) { emit messagePosted(message); }
    void ready() { post({{"t", "ready"}}); }
    void state(int v) { post({{"t", "state"}, {"v", v}}); }
    void time(double current, double duration) { post({{"t", "time"}, {"c", current}, {"d", duration}}); }
    void error(int code) { post({{"t", "error"}, {"v", code}}); }
};

// A resolver that holds every request until the test answers it.
class PlayerTestResolver {
public:
    struct Request {
        Song song;
        QPointer<const QObject> owner;
        VideoResolver::Done done;
    };
    QList<Request> requests;

    CandidateResolver function()
    {
        return [this](const Song &song, const QObject *owner, VideoResolver::Done done) {
            requests.append({song, owner, std::move(done)});
        };
    }
    // Answers the request at `index` (and forgets it); nothing happens once its owner is gone.
    void answer(int index, const QStringList &ids)
    {
        Request r = requests.takeAt(index);
        if (r.owner)
            r.done(ids);
    }
    void answerLast(const QStringList &ids) { answer(int(requests.size()) - 1, ids); }
    // Answers the last request as a video site that could not be reached.
    void answerLastUnreachable()
    {
        Request r = requests.takeLast();
        if (r.owner)
            r.done(VideoResolver::Candidates::failed());
    }
};

// Collects the D-Bus signals it is connected to.
class BusSignalRecorder final : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> messages;
public slots:
    void record(const QDBusMessage &message) { messages.append(message); }
};

// A song "id" of `duration` seconds, titled after its id.
Song testSong(const QString &id, qint64 duration = 200);
// A song "id" with this title and artist (no album) of `duration` seconds.
Song testSong(const QString &id, const QString &title, const QString &artist, qint64 duration = 200);
// Songs "<prefix>1" ... "<prefix>n".
QList<Song> testSongs(int n, const QString &prefix = QStringLiteral("s"));
QStringList ids(const QList<Song> &songs);

// A player on a fake page with a resolver the test answers, off the session bus unless a bus
// name is given. Records haptics and every song the play hook hears of.
class PlayerRig {
public:
    explicit PlayerRig(const QString &mprisServiceName = {});
    ~PlayerRig();
    PlayerRig(const PlayerRig &) = delete;
    PlayerRig &operator=(const PlayerRig &) = delete;

    PlayerTestResolver resolver;
    PlayerTestPage *page; // owned by the player's bridge
    std::unique_ptr<PlayerController> player;
    QList<PlayerController::Haptic> haptics;
    QStringList played;

    // Plays the song, answers its resolution with "v-<id>" and, when the page is ready, reports
    // it playing: the state a listener hears music in.
    void playLoaded(const Song &song, const std::optional<QList<Song>> &queue = std::nullopt, bool pushHistory = true);
    // Scripts sent since the last call.
    QStringList takeScripts();
};

} // namespace sorvane::test
