#include "state/CloudMirror.h"

#include "platform/http/Http.h"
#include "platform/log/Log.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace sorvane {

CloudMirror::CloudMirror(FirebaseService *backend, QObject *parent)
    : QObject(parent), m_backend(backend)
{
}

EncodedMirror CloudMirror::encode(const CloudSnapshot &s, const RowsRead &read, const ListenerRecord &record)
{
    // Nothing but the key left: nothing to write.
    auto body = [](QJsonObject row, const QSet<QString> &unreadable) {
        for (const QString &column : unreadable)
            row.remove(column);
        return row.size() > 1 ? QJsonDocument(row).toJson(QJsonDocument::Compact) : QByteArray();
    };
    EncodedMirror out;
    const QString &email = s.profile.email;
    if (read.users && (!record.users.known() || ledger::differs(s, record.users))) {
        const QSet<QString> unreadable = record.users.known() ? record.users.row.unreadable : QSet<QString>();
        UserRow row = ledger::usersOf(s, unreadable);
        out.users = body(backend::usersRow(email, row), unreadable);
        if (!out.users.isEmpty())
            out.usersSent = std::move(row);
    }
    if (read.libraries && (!record.libraries.known() || ledger::differs(s, record.libraries))) {
        const LibraryRow &ref = record.libraries.row;
        const bool known = record.libraries.known();
        LibraryRow row = ledger::libraryOf(s, known ? ref.unreadable : QSet<QString>(),
                                           known ? ref.foreign : QHash<QString, QJsonArray>());
        out.libraries = body(backend::librariesRow(email, s.recentlyPlayed, s.playlists, s.savedAlbums,
                                                   s.followedArtists, row.foreign),
                             row.unreadable);
        if (!out.libraries.isEmpty())
            out.librariesSent = std::move(row);
    }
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

void CloudMirror::request(const CloudSnapshot &snapshot)
{
    const QString &email = snapshot.profile.email;
    if (m_muted) {
        m_requestedWhileMuted = true;
        return;
    }
    if (email.isEmpty() || !sessionBelongsTo(email))
        return;
    const Listener listener{email.toLower(), m_backend->sessionGeneration()};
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
    const QString key = snapshot.profile.email.toLower();
    const RowsRead read = rowsRead(key);
    const std::pair<quint64, quint64> epochs = m_readEpochs.value(key);
    auto *watcher = new QFutureWatcher<EncodedMirror>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, epochs] {
        watcher->deleteLater();
        if (serial == m_serial)
            send(watcher->result(), serial, epochs);
    });
    watcher->setFuture(QtConcurrent::run(&CloudMirror::encode, snapshot, read, m_records.value(key)));
}

void CloudMirror::send(const EncodedMirror &rows, quint64 serial, std::pair<quint64, quint64> epochs)
{
    // The session may have ended or changed while the rows were encoded.
    if (!m_backend->hasAccessToken() || m_backend->sessionGeneration() != m_listener.session) {
        dropQueue();
        emit idle();
        return;
    }
    // The libraries row goes out whatever became of the users row.
    post(QStringLiteral("users"), rows.users, serial, [this, serial, rows, epochs](bool usersOk) {
        post(QStringLiteral("libraries"), rows.libraries, serial, [this, usersOk, rows, epochs](bool librariesOk) {
            pushDone(rows, Sent{usersOk, librariesOk}, epochs);
        });
    });
}

// An upsert with a body encoded beforehand: FirebaseService::upsert would encode the row
// again on the main thread. `next` learns whether the backend took the row.
void CloudMirror::post(const QString &table, const QByteArray &body, quint64 serial, std::function<void(bool)> next)
{
    if (body.isEmpty()) {
        // A row not read in this sign-in, or one the backend holds as it is: nothing to write.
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

void CloudMirror::pushDone(const EncodedMirror &rows, Sent taken, std::pair<quint64, quint64> epochs)
{
    m_inFlight = false;
    const CloudSnapshot pushed = std::move(*m_current);
    m_current.reset();
    const QString key = pushed.profile.email.toLower();
    // What the backend took is what it holds now, unless a read came in meanwhile: the row
    // read may or may not hold this push, and the read's copy is the one known.
    const std::pair<quint64, quint64> now = m_readEpochs.value(key);
    ListenerRecord record = m_records.value(key);
    bool changed = false;
    if (taken.users && rows.usersSent && now.first == epochs.first) {
        record.users = RowReference<UserRow>::of(*rows.usersSent);
        changed = true;
    }
    if (taken.libraries && rows.librariesSent && now.second == epochs.second) {
        record.libraries = RowReference<LibraryRow>::of(*rows.librariesSent);
        changed = true;
    }
    // What was sent differed from what was held, or it would not have been sent.
    if (changed)
        setRecord(key, record, false);
    const bool ok = taken.users && taken.libraries;
    m_failures = ok ? 0 : m_failures + 1;
    if (m_waiting) {
        const CloudSnapshot next = std::move(*m_waiting);
        m_waiting.reset();
        request(next);
    } else if (!ok) {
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
    // Muting again keeps what was noted: a request made meanwhile still asks for its push.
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

// ---- Records ----

void CloudMirror::setRecord(const QString &email, const ListenerRecord &record, bool unlessSame)
{
    const QString key = email.toLower();
    if (key.isEmpty() || (unlessSame && m_records.value(key) == record))
        return;
    ListenerRecord replaced = record.isEmpty() ? m_records.take(key) : std::exchange(m_records[key], record);
    // It may hold the last copy of a large library: freeing that is left to the thread pool.
    QThreadPool::globalInstance()->start([replaced = std::move(replaced)] {});
    emit recordChanged(key);
}

void CloudMirror::loadRecord(const QString &email, const ListenerRecord &record)
{
    m_records.insert(email.toLower(), record);
}

void CloudMirror::rowRead(const QString &email, bool users, bool libraries)
{
    auto &[u, l] = m_readEpochs[email.toLower()];
    u += users ? 1 : 0;
    l += libraries ? 1 : 0;
}

} // namespace sorvane
