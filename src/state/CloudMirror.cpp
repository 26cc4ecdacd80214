#include "state/CloudMirror.h"

#include "platform/http/Http.h"
#include "platform/log/Log.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace sorvane {

CloudMirror::CloudMirror(FirebaseService *backend, QObject *parent)
    : QObject(parent), m_backend(backend)
{
}

QJsonObject CloudMirror::usersRowOf(const CloudSnapshot &s)
{
    const UserRow profile{s.profile.name, s.profile.username, s.profile.bio,
                          s.listeningStreak, s.lastListenedDate, s.profile.avatarURL, {}};
    return backend::usersRow(s.profile.email, profile);
}

QJsonObject CloudMirror::librariesRowOf(const CloudSnapshot &s, const QHash<QString, QJsonArray> &foreign)
{
    return backend::librariesRow(s.profile.email, s.recentlyPlayed, s.playlists, s.savedAlbums, s.followedArtists,
                                 foreign);
}

EncodedMirror CloudMirror::encode(const CloudSnapshot &s, const RowsRead &read)
{
    auto body = [](QJsonObject row, const QSet<QString> &unreadable) {
        for (const QString &column : unreadable)
            row.remove(column);
        // Nothing but the key left: nothing to write.
        return row.size() > 1 ? QJsonDocument(row).toJson(QJsonDocument::Compact) : QByteArray();
    };
    EncodedMirror out;
    if (read.users)
        out.users = body(usersRowOf(s), read.usersUnreadable);
    if (read.libraries)
        out.libraries = body(librariesRowOf(s, read.foreign), read.librariesUnreadable);
    return out;
}

void CloudMirror::setRowsRead(const QString &email, const RowsRead &read)
{
    m_readBy = {email.toLower(), m_backend->sessionGeneration()};
    m_read = read;
}

RowsRead CloudMirror::rowsRead(const QString &email) const
{
    const Listener whom{email.toLower(), m_backend->sessionGeneration()};
    return whom == m_readBy && sessionBelongsTo(email) ? m_read : RowsRead();
}

bool CloudMirror::sessionBelongsTo(const QString &email) const
{
    const std::optional<QString> sessionEmail = m_backend->email();
    return m_backend->hasAccessToken() && sessionEmail && !email.isEmpty()
        && sessionEmail->compare(email, Qt::CaseInsensitive) == 0;
}

void CloudMirror::noteChange(const QString &email)
{
    if (!email.isEmpty())
        mark(email, true);
}

void CloudMirror::request(const CloudSnapshot &snapshot, bool backendCopy)
{
    const QString &email = snapshot.profile.email;
    // Marked before anything goes out: a push cut short by a crash, a lost connection or a
    // log-out during the pull must not let the next sign-in's pull replace the change.
    if (!backendCopy)
        noteChange(email);
    if (m_muted) {
        m_requestedWhileMuted = true;
        return;
    }
    if (email.isEmpty() || !sessionBelongsTo(email))
        return;
    const Listener listener{email, m_backend->sessionGeneration()};
    if (listener != m_listener) {
        dropQueue();
        m_listener = listener;
    }
    if (m_inFlight) {
        m_waiting = snapshot;   // the newest one wins
        return;
    }
    if (m_retry) {
        // The newer snapshot goes out now in place of the planned retry.
        m_retry.reset();
        ++m_serial;
    }
    start(snapshot);
}

void CloudMirror::start(const CloudSnapshot &snapshot)
{
    m_inFlight = true;
    m_current = snapshot;
    const quint64 serial = m_serial;
    const RowsRead read = rowsRead(snapshot.profile.email);
    auto *watcher = new QFutureWatcher<EncodedMirror>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, complete = read.all()] {
        watcher->deleteLater();
        if (serial == m_serial)
            send(watcher->result(), serial, complete);
    });
    watcher->setFuture(QtConcurrent::run(&CloudMirror::encode, snapshot, read));
}

void CloudMirror::send(const EncodedMirror &rows, quint64 serial, bool complete)
{
    // The session may have ended or changed while the rows were encoded.
    if (!m_backend->hasAccessToken() || m_backend->sessionGeneration() != m_listener.session) {
        dropQueue();
        emit idle();
        return;
    }
    // The libraries row goes out whatever became of the users row.
    post(QStringLiteral("users"), rows.users, serial,
         [this, serial, complete, libraries = rows.libraries](bool usersOk) {
             post(QStringLiteral("libraries"), libraries, serial, [this, usersOk, complete](bool librariesOk) {
                 pushDone(usersOk && librariesOk, complete);
             });
         });
}

// An upsert with a body encoded beforehand: FirebaseService::upsert would encode the row
// again on the main thread. `next` learns whether the backend took the row.
void CloudMirror::post(const QString &table, const QByteArray &body, quint64 serial, std::function<void(bool)> next)
{
    if (body.isEmpty()) {
        // A row not read in this sign-in: nothing is written, and nothing failed.
        QMetaObject::invokeMethod(this, [this, serial, next] {
            if (serial == m_serial)
                next(true);
        }, Qt::QueuedConnection);
        return;
    }
    const QString base = FirebaseService::supabaseURL();
    const QUrl url = base.isEmpty() ? QUrl() : http::makeUrl(base, QStringLiteral("/rest/v1/") + table);
    if (!url.isValid()) {
        QMetaObject::invokeMethod(this, [this, serial, next] {
            if (serial == m_serial)
                next(false);
        }, Qt::QueuedConnection);
        return;
    }
    m_backend->restRequest(url, "POST", body, true, this,
                           [this, serial, next](const std::optional<QByteArray> &answer) {
                               if (serial == m_serial)
                                   next(answer.has_value());
                           });
}

void CloudMirror::pushDone(bool ok, bool complete)
{
    m_inFlight = false;
    const CloudSnapshot pushed = std::move(*m_current);
    m_current.reset();
    m_failures = ok ? 0 : m_failures + 1;
    if (m_waiting) {
        const CloudSnapshot next = std::move(*m_waiting);
        m_waiting.reset();
        request(next);
    } else if (ok) {
        // What was not read is still owed; the read that succeeds pushes it.
        if (complete)
            mark(pushed.profile.email, false);
    } else {
        m_retry = pushed;
        planRetry();
    }
    if (!m_inFlight)
        emit idle();
}

void CloudMirror::planRetry()
{
    if (m_failures > m_policy.attempts) {
        m_retry.reset();
        log::write(QStringLiteral("[AppState] Backend mirror failed %1 times; the next change or sign-in sends it")
                       .arg(m_failures));
        // The next change starts a fresh round of tries rather than giving up at its first failure.
        m_failures = 0;
        return;
    }
    const std::chrono::milliseconds delay = delayAfter(m_failures);
    const quint64 serial = m_serial;
    const QPointer<CloudMirror> self(this);
    auto fire = [self, serial] {
        if (!self || serial != self->m_serial || !self->m_retry || self->m_inFlight)
            return;
        const CloudSnapshot snapshot = std::move(*self->m_retry);
        self->m_retry.reset();
        self->request(snapshot);
    };
    schedule(delay, fire);
}

std::chrono::milliseconds CloudMirror::delayAfter(int failures) const
{
    const int doublings = std::clamp(failures - 1, 0, 20);
    return std::min<std::chrono::milliseconds>(m_policy.first * (qint64(1) << doublings), m_policy.longest);
}

void CloudMirror::schedule(std::chrono::milliseconds delay, std::function<void()> fire)
{
    if (m_schedule)
        m_schedule(delay, std::move(fire));
    else
        QTimer::singleShot(delay, this, std::move(fire));
}

void CloudMirror::planRead(std::function<void()> read)
{
    const quint64 serial = ++m_readSerial;
    m_readPlanned = true;
    const QPointer<CloudMirror> self(this);
    schedule(delayAfter(++m_readFailures), [self, serial, read] {
        if (!self || serial != self->m_readSerial)
            return;
        self->m_readPlanned = false;
        read();
    });
}

void CloudMirror::readDone()
{
    ++m_readSerial;
    m_readPlanned = false;
    m_readFailures = 0;
}

void CloudMirror::dropQueue()
{
    ++m_serial;
    m_inFlight = false;
    m_current.reset();
    m_waiting.reset();
    m_retry.reset();
    m_failures = 0;
    m_listener = {};
}

// (The reads are kept across a new push queue of the same session; reset() drops them.)

void CloudMirror::mute()
{
    // A second mute (the reads before a sign-in, then the pull) keeps what the first noted.
    if (m_muted)
        return;
    m_muted = true;
    m_requestedWhileMuted = false;
}

bool CloudMirror::unmute()
{
    m_muted = false;
    return std::exchange(m_requestedWhileMuted, false);
}

void CloudMirror::reset()
{
    const bool wasBusy = m_inFlight;
    dropQueue();
    m_readBy = {};
    m_read = {};
    readDone();
    m_muted = false;
    m_requestedWhileMuted = false;
    if (wasBusy)
        emit idle();
}

// ---- Unsynced listeners ----

QStringList CloudMirror::unsynced() const
{
    QStringList out(m_unsynced.cbegin(), m_unsynced.cend());
    out.sort();
    return out;
}

void CloudMirror::setUnsynced(const QStringList &emails)
{
    m_unsynced.clear();
    for (const QString &email : emails)
        if (!email.isEmpty())
            m_unsynced.insert(email.toLower());
}

bool CloudMirror::isUnsynced(const QString &email) const { return m_unsynced.contains(email.toLower()); }

void CloudMirror::mark(const QString &email, bool unsynced)
{
    const QString key = email.toLower();
    if (unsynced == m_unsynced.contains(key))
        return;
    if (unsynced)
        m_unsynced.insert(key);
    else
        m_unsynced.remove(key);
    emit unsyncedChanged();
}

void CloudMirror::forgetUnsyncedOtherThan(const QString &email)
{
    const QString key = email.toLower();
    const bool keep = m_unsynced.contains(key);
    if (m_unsynced.size() == (keep ? 1 : 0))
        return;
    m_unsynced.clear();
    if (keep)
        m_unsynced.insert(key);
    emit unsyncedChanged();
}

} // namespace sorvane
