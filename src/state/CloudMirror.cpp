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

EncodedMirror CloudMirror::encode(const CloudSnapshot &s)
{
    const UserRow profile{s.profile.name, s.profile.username, s.profile.bio,
                          s.listeningStreak, s.lastListenedDate, s.profile.avatarURL};
    EncodedMirror out;
    out.users = QJsonDocument(backend::usersRow(s.profile.email, profile)).toJson(QJsonDocument::Compact);
    out.libraries = QJsonDocument(backend::librariesRow(s.profile.email, s.recentlyPlayed, s.playlists, s.savedAlbums,
                                                        s.followedArtists))
                        .toJson(QJsonDocument::Compact);
    return out;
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
    auto *watcher = new QFutureWatcher<EncodedMirror>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (serial == m_serial)
            send(watcher->result(), serial);
    });
    watcher->setFuture(QtConcurrent::run(&CloudMirror::encode, snapshot));
}

void CloudMirror::send(const EncodedMirror &rows, quint64 serial)
{
    // The session may have ended or changed while the rows were encoded.
    if (!m_backend->hasAccessToken() || m_backend->sessionGeneration() != m_listener.session) {
        dropQueue();
        emit idle();
        return;
    }
    // The libraries row goes out whatever became of the users row.
    post(QStringLiteral("users"), rows.users, serial, [this, serial, libraries = rows.libraries](bool usersOk) {
        post(QStringLiteral("libraries"), libraries, serial, [this, usersOk](bool librariesOk) {
            pushDone(usersOk && librariesOk);
        });
    });
}

// An upsert with a body encoded beforehand: FirebaseService::upsert would encode the row
// again on the main thread. `next` learns whether the backend took the row.
void CloudMirror::post(const QString &table, const QByteArray &body, quint64 serial, std::function<void(bool)> next)
{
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

void CloudMirror::pushDone(bool ok)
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
    const int doublings = std::min(m_failures - 1, 20);
    const std::chrono::milliseconds delay = std::min<std::chrono::milliseconds>(
        m_policy.first * (qint64(1) << doublings), m_policy.longest);
    const quint64 serial = m_serial;
    const QPointer<CloudMirror> self(this);
    auto fire = [self, serial] {
        if (!self || serial != self->m_serial || !self->m_retry || self->m_inFlight)
            return;
        const CloudSnapshot snapshot = std::move(*self->m_retry);
        self->m_retry.reset();
        self->request(snapshot);
    };
    if (m_schedule)
        m_schedule(delay, fire);
    else
        QTimer::singleShot(delay, this, fire);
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
