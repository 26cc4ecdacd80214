#pragma once

#include "state/CloudSnapshot.h"
#include "state/CloudLedger.h"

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

// The request bodies of one push, as sent (an empty one is not sent), and what the backend
// holds once it took them.
struct EncodedMirror {
    QByteArray users;
    QByteArray libraries;
    std::optional<UserRow> usersSent;
    std::optional<LibraryRow> librariesSent;
};

// Which of a listener's rows this sign-in has read (found, or found missing) under the
// listener's own session. Only those are written: a read that failed says nothing of what
// the backend holds, and writing the device's values over it would lose the listener's
// profile or library for good.
struct RowsRead {
    bool users = false;
    bool libraries = false;
    bool operator==(const RowsRead &) const = default;
};

// Carries AppState's snapshots to the backend's "users" and "libraries" rows, and keeps, per
// listener, what those rows are known to hold (ListenerRecord). How the records reach the disk
// with the values they describe: docs/ARCHITECTURE.md, "Accounts, sessions and mirroring".
//
// The rule: what the backend holds for a listener is the reference stored here, set by every
// read to the row read and by every accepted push to the row sent. The listener's changes are
// the difference between the device's values and that reference, never another listener's:
// a push writes a row only when it differs, and a read puts those differences on top of the
// row it read (AppState, cloudmerge).
//
// - A snapshot goes out only under a backend session of the listener it belongs to (the
//   session's e-mail is the profile's), and only for the rows this sign-in has read.
// - One push at a time (users row, then libraries row), in request order. While one is out,
//   a newer snapshot replaces the one waiting, so the backend ends with the latest state and
//   an older snapshot can never land after a newer one. A new session (a new sign-in, another
//   listener) starts a new queue: what waited for the old one is dropped and the answer of
//   the push in flight is ignored.
// - A push that fails (either row) is tried again with a growing delay while the session
//   lasts, always with the newest snapshot; a newer change goes out at once instead.
// - A row read while a push of it was out may or may not hold that push: its acceptance then
//   leaves the reference to the read.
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
        int attempts = 12; // then the change waits for the next change or sign-in
    };

    explicit CloudMirror(FirebaseService *backend, QObject *parent = nullptr);

    void setBackend(FirebaseService *backend) { m_backend = backend; }
    void setRetryScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    void setRetryPolicy(const RetryPolicy &policy) { m_policy = policy; }

    void request(const CloudSnapshot &snapshot);

    void mute();
    bool unmute();
    bool isMuted() const { return m_muted; }

    // Forgets the waiting snapshot, the push in flight, a planned retry, the reads of this
    // sign-in and the mute; the records stay.
    void reset();

    // A push is out (or its rows are being encoded).
    bool isBusy() const { return m_inFlight; }
    // A failed push waits for its next attempt.
    bool isRetryPlanned() const { return m_retry.has_value(); }

    // ---- Records (lower-cased e-mails) ----
    ListenerRecord record(const QString &email) const { return m_records.value(email.toLower()); }
    // Stores `record` (an empty one is forgotten); recordChanged tells AppState to store it.
    // `unlessSame`: a record equal to the one held changes nothing (comparing walks whole
    // libraries, so callers that know it changed skip it).
    void setRecord(const QString &email, const ListenerRecord &record, bool unlessSame = true);
    // As stored; emits nothing.
    void loadRecord(const QString &email, const ListenerRecord &record);
    // A read set a row's reference: a push of that row still out may have landed before it.
    void rowRead(const QString &email, bool users, bool libraries);

    // What the sign-in of `email` under the current session has read (see RowsRead).
    // Forgotten by reset() and whenever the session changes.
    void setRowsRead(const QString &email, const RowsRead &read);
    RowsRead rowsRead(const QString &email) const;
    // Whether the backend session is `email`'s own: only then do its reads count.
    bool sessionBelongsTo(const QString &email) const;

    // The rows of `snapshot` that were read and differ from what `record` says the backend
    // holds, each without the columns this version cannot read and with the elements it
    // could not decode given back.
    static EncodedMirror encode(const CloudSnapshot &snapshot, const RowsRead &read, const ListenerRecord &record);

    // Runs `read` after a delay that grows with each plan (the retry policy's delays, with
    // no limit on their number). readDone() starts the delays over; reset() and a newer plan
    // drop a planned read.
    void planRead(std::function<void()> read);
    void readDone();
    bool isReadPlanned() const { return m_readPlanned; }

signals:
    // The last queued push has been answered (or given up or planned for a retry).
    void idle();
    void recordChanged(const QString &email);

private:
    struct Listener {
        QString email;
        quint64 session = 0;
        bool operator==(const Listener &) const = default;
    };
    struct Sent {
        bool users = false;
        bool libraries = false;
    };

    void start(const CloudSnapshot &snapshot);
    void send(const EncodedMirror &rows, quint64 serial, std::pair<quint64, quint64> epochs);
    void post(const QString &table, const QByteArray &body, quint64 serial, std::function<void(bool)> next);
    void pushDone(const EncodedMirror &rows, Sent taken, std::pair<quint64, quint64> epochs);
    void planRetry();
    void schedule(std::chrono::milliseconds delay, std::function<void()> fire);
    std::chrono::milliseconds delayAfter(int failures) const;
    void dropQueue();

    FirebaseService *m_backend;
    Listener m_listener;
    Listener m_readBy;   // whose sign-in m_read belongs to
    RowsRead m_read;
    QHash<QString, ListenerRecord> m_records;
    // Advanced by every read of the row, per listener: users, libraries.
    QHash<QString, std::pair<quint64, quint64>> m_readEpochs;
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
    Scheduler m_schedule;
    RetryPolicy m_policy;
};

} // namespace sorvane
