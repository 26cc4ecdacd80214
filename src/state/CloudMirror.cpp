#include "state/CloudMirror.h"

#include "platform/http/Http.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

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

void CloudMirror::request(const CloudSnapshot &snapshot)
{
    if (m_muted) {
        m_requestedWhileMuted = true;
        return;
    }
    if (!sessionBelongsTo(snapshot.profile.email))
        return;
    const Listener listener{snapshot.profile.email, m_backend->sessionGeneration()};
    if (listener != m_listener) {
        dropQueue();
        m_listener = listener;
    }
    if (m_inFlight) {
        m_waiting = snapshot;   // the newest one wins
        return;
    }
    start(snapshot);
}

void CloudMirror::start(const CloudSnapshot &snapshot)
{
    m_inFlight = true;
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
    post(QStringLiteral("users"), rows.users, serial, [this, serial, libraries = rows.libraries] {
        post(QStringLiteral("libraries"), libraries, serial, [this] { pushDone(); });
    });
}

// An upsert with a body encoded beforehand: FirebaseService::upsert would encode the row
// again on the main thread.
void CloudMirror::post(const QString &table, const QByteArray &body, quint64 serial, std::function<void()> next)
{
    const QString base = FirebaseService::supabaseURL();
    const QUrl url = base.isEmpty() ? QUrl() : http::makeUrl(base, QStringLiteral("/rest/v1/") + table);
    if (!url.isValid()) {
        QMetaObject::invokeMethod(this, [this, serial, next] {
            if (serial == m_serial)
                next();
        }, Qt::QueuedConnection);
        return;
    }
    m_backend->restRequest(url, "POST", body, true, this, [this, serial, next](const std::optional<QByteArray> &) {
        if (serial == m_serial)
            next();
    });
}

void CloudMirror::pushDone()
{
    m_inFlight = false;
    if (m_waiting) {
        const CloudSnapshot next = std::move(*m_waiting);
        m_waiting.reset();
        request(next);
    }
    if (!m_inFlight)
        emit idle();
}

void CloudMirror::dropQueue()
{
    ++m_serial;
    m_inFlight = false;
    m_waiting.reset();
    m_listener = {};
}

void CloudMirror::mute()
{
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

} // namespace sorvane
