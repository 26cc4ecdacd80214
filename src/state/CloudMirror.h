#pragma once

#include "state/AppState.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace sorvane {

class FirebaseService;

// The request bodies of one push, as sent; an empty one is not sent.
struct EncodedMirror {
    QByteArray users;
    QByteArray libraries;
};

// What a sign-in has read of its listener's rows. A row is written only after it was read
// (found, or found missing) under the listener's own session: a read that failed says
// nothing of what the backend holds, and writing the device's values over it would lose the
// listener's profile or library for good.
struct RowsRead {
    bool users = false;
    bool libraries = false;
    // Columns of each row holding a value this version cannot read: never written, so the
    // backend keeps them.
    QSet<QString> usersUnreadable;
    QSet<QString> librariesUnreadable;
    // Elements of the "libraries" columns that this version cannot decode, as received, by
    // column: written back after the column's own records in every push.
    QHash<QString, QJsonArray> foreign;

    bool all() const { return users && libraries && usersUnreadable.isEmpty() && librariesUnreadable.isEmpty(); }
    bool operator==(const RowsRead &) const = default;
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
// - A push that fails (either row) is tried again with a growing delay while the session
//   lasts, always with the newest snapshot; a newer change goes out at once instead.
// - The "unsynced" listeners: whoever has a change the backend has not confirmed yet, from
//   the request (muted or not) until a push of the newest snapshot succeeds. A change made
//   without the listener's own session stays marked until the next push succeeds. Taking
//   the backend's own rows marks nobody. AppState stores the
//   list, so it outlives a restart, and lets local values win at the next sign-in of a
//   marked listener instead of replacing them with the backend's copy.
// - Nothing is written over a row the listener's sign-in has not read (setRowsRead): the
//   push sends the rows that were read, without their unreadable columns and with the
//   elements this version cannot decode given back. Such a push confirms only what it
//   sent, so the listener stays unsynced until the rest has been read and sent too.
// - Encoding the rows costs tens of milliseconds for a large library, so it runs in the
//   thread pool; the bodies come back through a watcher owned by the mirror.
// - While muted, requests are only noted; unmute() tells whether any came, so the caller
//   can push the then current state once.
//
// Main thread only.
class CloudMirror : public QObject {
    Q_OBJECT
public:
    // Runs `fire` once after `delay`; the mirror ignores a retry that is no longer due.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;
    struct RetryPolicy {
        std::chrono::milliseconds first{2000};
        std::chrono::milliseconds longest{std::chrono::minutes(5)};
        int attempts = 12; // then the marker waits for the next change or sign-in
    };

    explicit CloudMirror(FirebaseService *backend, QObject *parent = nullptr);

    void setBackend(FirebaseService *backend) { m_backend = backend; }
    void setRetryScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    void setRetryPolicy(const RetryPolicy &policy) { m_policy = policy; }

    // `backendCopy`: the change only took values the backend sent (a pull); it marks
    // nobody unsynced.
    void request(const CloudSnapshot &snapshot, bool backendCopy = false);
    // Marks `email` unsynced ahead of storing a change, so that the mark is on disk before
    // the data it guards: a crash between the two must not lose the fact that a push is owed.
    void noteChange(const QString &email);

    void mute();
    bool unmute();
    bool isMuted() const { return m_muted; }

    // Forgets the waiting snapshot, the push in flight, a planned retry and the mute; the
    // unsynced markers stay.
    void reset();

    // A push is out (or its rows are being encoded).
    bool isBusy() const { return m_inFlight; }
    // A failed push waits for its next attempt.
    bool isRetryPlanned() const { return m_retry.has_value(); }

    // Listeners (lower-cased e-mails) with changes the backend has not confirmed.
    QStringList unsynced() const;
    void setUnsynced(const QStringList &emails); // as stored; emits nothing
    bool isUnsynced(const QString &email) const;
    // The device's values were replaced by `email`'s backend rows: what other listeners
    // changed here is gone, and their rows must not receive somebody else's library.
    void forgetUnsyncedOtherThan(const QString &email);

    // What the sign-in of `email` under the current session has read (see RowsRead).
    // Forgotten by reset() and whenever the session changes.
    void setRowsRead(const QString &email, const RowsRead &read);
    RowsRead rowsRead(const QString &email) const;
    // Whether the backend session is `email`'s own: only then do its reads count.
    bool sessionBelongsTo(const QString &email) const;

    static EncodedMirror encode(const CloudSnapshot &snapshot, const RowsRead &read);
    // The snapshot's two rows as they are written, whole.
    static QJsonObject usersRowOf(const CloudSnapshot &snapshot);
    static QJsonObject librariesRowOf(const CloudSnapshot &snapshot, const QHash<QString, QJsonArray> &foreign = {});

    // Runs `read` after a delay that grows with each plan (the retry policy's delays, with
    // no limit on their number: reading changes nothing). readDone() starts the delays over;
    // reset() and a newer plan drop a planned read.
    void planRead(std::function<void()> read);
    void readDone();
    bool isReadPlanned() const { return m_readPlanned; }

signals:
    // The last queued push has been answered (or given up or planned for a retry).
    void idle();
    void unsyncedChanged();

private:
    struct Listener {
        QString email;
        quint64 session = 0;
        bool operator==(const Listener &) const = default;
    };

    void start(const CloudSnapshot &snapshot);
    void send(const EncodedMirror &rows, quint64 serial, bool complete);
    void post(const QString &table, const QByteArray &body, quint64 serial, std::function<void(bool)> next);
    void pushDone(bool ok, bool complete);
    void planRetry();
    void schedule(std::chrono::milliseconds delay, std::function<void()> fire);
    std::chrono::milliseconds delayAfter(int failures) const;
    void dropQueue();
    void mark(const QString &email, bool unsynced);

    FirebaseService *m_backend;
    Listener m_listener;
    Listener m_readBy;   // whose sign-in m_read belongs to
    RowsRead m_read;
    bool m_inFlight = false;
    std::optional<CloudSnapshot> m_current; // the snapshot being pushed
    std::optional<CloudSnapshot> m_waiting;
    std::optional<CloudSnapshot> m_retry;   // a failed snapshot waiting for its next attempt
    int m_failures = 0;                     // failed attempts in a row in this session
    quint64 m_serial = 0;   // advanced whenever the push in flight or a planned retry is given up
    bool m_muted = false;
    bool m_requestedWhileMuted = false;
    int m_readFailures = 0;
    quint64 m_readSerial = 0;
    bool m_readPlanned = false;
    QSet<QString> m_unsynced;
    Scheduler m_schedule;
    RetryPolicy m_policy;
};

} // namespace sorvane
