#pragma once

#include "state/AppState.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sorvane {

class FirebaseService;

// The request bodies of one push, as sent.
struct EncodedMirror {
    QByteArray users;
    QByteArray libraries;
};

// Carries AppState's snapshots to the backend's "users" and "libraries" rows.
//
// - A snapshot goes out only under a backend session of the listener it belongs to (the
//   session's e-mail is the profile's). Without one it would go out under the anonymous key,
//   or under a token left by somebody else.
// - One push at a time (users row, then libraries row), in request order. While one is out,
//   a newer snapshot replaces the one waiting, so the backend ends with the latest state and
//   an older snapshot can never land after a newer one. A new session (a new sign-in, another
//   listener) starts a new queue: what waited for the old one is dropped and the answer of
//   the push in flight is ignored.
// - Encoding the rows costs tens of milliseconds for a large library, so it runs in the
//   thread pool; the bodies come back through a watcher owned by the mirror.
// - While muted, requests are only noted; unmute() tells whether any came, so the caller
//   can push the then current state once.
//
// Main thread only.
class CloudMirror : public QObject {
    Q_OBJECT
public:
    explicit CloudMirror(FirebaseService *backend, QObject *parent = nullptr);

    void setBackend(FirebaseService *backend) { m_backend = backend; }

    void request(const CloudSnapshot &snapshot);

    void mute();
    bool unmute();
    bool isMuted() const { return m_muted; }

    // Forgets the waiting snapshot, the push in flight and the mute.
    void reset();

    // A push is out or waiting.
    bool isBusy() const { return m_inFlight; }

    static EncodedMirror encode(const CloudSnapshot &snapshot);

signals:
    // The last queued push has been answered (or given up).
    void idle();

private:
    struct Listener {
        QString email;
        quint64 session = 0;
        bool operator==(const Listener &) const = default;
    };

    bool sessionBelongsTo(const QString &email) const;
    void start(const CloudSnapshot &snapshot);
    void send(const EncodedMirror &rows, quint64 serial);
    void post(const QString &table, const QByteArray &body, quint64 serial, std::function<void()> next);
    void pushDone();
    void dropQueue();

    FirebaseService *m_backend;
    Listener m_listener;
    bool m_inFlight = false;
    std::optional<CloudSnapshot> m_waiting;
    quint64 m_serial = 0;   // advanced whenever the push in flight is given up
    bool m_muted = false;
    bool m_requestedWhileMuted = false;
};

} // namespace sorvane
