/*
 * Opens the authorisation address through a replaceable opener or the system browser, then waits
 * for one of four endings: a loopback redirect, a callback URL handed to the static
 * deliverCallback, the time limit, or cancel. Started sessions go on a shared list of waiting
 * sessions, which deliverCallback scans to route scheme callbacks. finish is the single exit: it
 * marks the session done, takes it off the list, stops the timer, closes the listener and queues
 * the completion for a later event-loop turn.
 */
#include "platform/webauth/WebAuthSession.h"

#include "platform/log/Log.h"
#include "platform/webauth/LoopbackRedirect.h"

#include <QDesktopServices>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace sorvane {
namespace {

// Shared by every session; while empty, start() falls back to QDesktopServices.
WebAuthSession::Opener &openerSlot()
{
    static WebAuthSession::Opener opener;
    return opener;
}

// Waiting sessions, oldest first.
QList<QPointer<WebAuthSession>> &waiting()
{
    static QList<QPointer<WebAuthSession>> sessions;
    return sessions;
}

// Also prunes entries whose session is already gone, so the list never keeps dead pointers.
void forget(WebAuthSession *session)
{
    waiting().removeIf([session](const QPointer<WebAuthSession> &s) { return s.isNull() || s == session; });
}

} // namespace

WebAuthSession::WebAuthSession(const QUrl &authUrl, const QString &callbackScheme, Completion completion,
                               QObject *parent)
    : QObject(parent)
    , m_authUrl(authUrl)
    , m_callbackScheme(callbackScheme)
    , m_completion(std::move(completion))
{
}

WebAuthSession::~WebAuthSession() { forget(this); }

bool WebAuthSession::isUsableScheme(const QString &scheme)
{
    // The first character must be an ASCII letter, since isLetter alone would also pass letters
    // such as "é"; "com.example+x" passes, "1app" fails.
    if (scheme.isEmpty() || !(scheme.at(0).isLetter() && scheme.at(0).unicode() < 0x80))
        return false;
    for (QChar c : scheme) {
        const bool ascii = c.unicode() < 0x80;
        if (!(ascii && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

void WebAuthSession::useLoopback(LoopbackRedirect *loopback)
{
    // Only before start(), because the authorisation address already carries the listener's port
    // by then.
    if (m_state != State::Idle || !loopback)
        return;
    m_loopback = loopback;
    loopback->setParent(this);
    connect(loopback, &LoopbackRedirect::received, this, [this](const QUrl &url) {
        if (m_state != State::Waiting)
            return;
        // Any other error value still completes as Callback, leaving its handling to whoever reads
        // the URL.
        const bool declined = QUrlQuery(url).queryItemValue(QStringLiteral("error")) == QLatin1String("access_denied");
        finish(declined ? Result{Outcome::Cancelled, {}, {}} : Result{Outcome::Callback, url, {}});
    });
}

bool WebAuthSession::start()
{
    if (m_state != State::Idle || !isUsableScheme(m_callbackScheme) || !m_authUrl.isValid())
        return false;
    // A listener that is not listening could never receive the redirect its port was put in the
    // address for.
    if (m_loopback && !m_loopback->isListening())
        return false;
    const Opener &opener = openerSlot();
    const bool opened = opener ? opener(m_authUrl) : QDesktopServices::openUrl(m_authUrl);
    if (!opened)
        return false;
    m_state = State::Waiting;
    waiting().append(this);
    if (m_timeLimit.count() > 0) {
        // A browser tab closed or forgotten must not keep the sign-in waiting for ever.
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &WebAuthSession::cancel);
        m_timer->start(m_timeLimit);
    }
    return true;
}

void WebAuthSession::cancel()
{
    if (m_state == State::Waiting)
        finish({Outcome::Cancelled, {}, {}});
}

bool WebAuthSession::deliverCallback(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    auto &sessions = waiting();
    bool schemeWaited = false;
    // Newest first: with two waiting sessions of one scheme and no expected state, the
    // later-started one takes the callback.
    for (auto it = sessions.crbegin(); it != sessions.crend(); ++it) {
        WebAuthSession *session = *it;
        if (!session || !session->isWaiting()
            || session->m_callbackScheme.compare(url.scheme(), Qt::CaseInsensitive) != 0)
            continue;
        schemeWaited = true;
        if (session->accepts(url)) {
            session->finish({Outcome::Callback, url, {}});
            return true;
        }
    }
    // Nothing of the URL is logged: its query may hold an authorisation code.
    if (schemeWaited)
        log::write(QStringLiteral("[WebAuth] Ignored a sign-in callback that answers no waiting sign-in"));
    return false;
}

bool WebAuthSession::accepts(const QUrl &url) const
{
    return m_expectedState.isEmpty()
        || QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == m_expectedState;
}

void WebAuthSession::setOpener(Opener opener) { openerSlot() = std::move(opener); }

void WebAuthSession::finish(const Result &result)
{
    // Done is set first, so a later redirect, timeout or cancel sees a finished session and does
    // nothing.
    m_state = State::Done;
    forget(this);
    if (m_timer)
        m_timer->stop();
    if (m_loopback)
        m_loopback->close();
    // Later, never inside deliverCallback or cancel, so callers see one behaviour.
    QMetaObject::invokeMethod(
        this, [this, result] {
            // Queued with this object as context, so a session deleted before the event loop turns
            // never runs its completion.
            if (auto completion = std::exchange(m_completion, nullptr))
                completion(result);
        },
        Qt::QueuedConnection);
}

} // namespace sorvane
