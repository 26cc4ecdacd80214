/*
 * Supplies the sentence shown for each account error and the one-time report of an AuthTask.
 * AuthFailure picks its text by source: describe() for state errors, the Google error's own text,
 * or the stored message for the other sources. succeed, fail and drop all go through settle, which
 * accepts only the first call and defers the report to the next event-loop turn. That turn stores
 * the outcome, emits finished and, for a task given no owner, deletes the task.
 */
#include "state/AuthTask.h"

#include <QJSEngine>
#include <QTimer>

namespace sorvane {

QString describe(AuthError error)
{
    switch (error) {
    case AuthError::invalidEmail: return QStringLiteral("That doesn't look like a valid email address");
    case AuthError::weakPassword: return QStringLiteral("Password must be at least 8 characters");
    case AuthError::emailTaken: return QStringLiteral("An account with this email already exists");
    case AuthError::invalidCredentials: return QStringLiteral("Wrong email or password");
    case AuthError::invalidUsername:
        return QStringLiteral("Usernames are 3\u201324 characters: lowercase letters, numbers, dots, underscores");
    case AuthError::usernameTaken: return QStringLiteral("That username is taken");
    case AuthError::storeUnavailable: return QStringLiteral("The account database is unavailable");
    case AuthError::serverUnreachable: return QStringLiteral("Couldn't reach the server. Check your connection and try again.");
    }
    // Reached only by a value outside the listed enumerators, which then shows no text.
    return {};
}

bool AuthFailure::isCancelled() const
{
    // A Google failure that carries no Google error object never counts as cancelled.
    return source == Source::Google && google && google->is(GoogleOAuth::OAuthError::Case::cancelled);
}

QString AuthFailure::description() const
{
    switch (source) {
    case Source::State: return describe(error);
    case Source::Google: return google ? google->description() : QString();
    case Source::Store:
    case Source::Backend:
    case Source::AppleID: return message;
    }
    return {};
}

// Parented to the owner when one is given, else to fallbackParent; m_ownsItself marks the second
// case so the task deletes itself after reporting.
AuthTask::AuthTask(quint64 generation, QObject *owner, QObject *fallbackParent)
    : QObject(owner ? owner : fallbackParent), m_generation(generation), m_ownsItself(!owner)
{
    // A task handed to QML stays the owner's: the script engine must not collect it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void AuthTask::succeed(bool result) { settle(State::Succeeded, result, std::nullopt); }

void AuthTask::fail(const AuthFailure &failure) { settle(State::Failed, false, failure); }

void AuthTask::drop() { settle(State::Dropped, false, std::nullopt); }

void AuthTask::settle(State state, bool result, std::optional<AuthFailure> failure)
{
    // Only the first outcome counts: a later succeed, fail or drop is ignored, even before the
    // deferred report has run.
    if (m_settled)
        return;
    m_settled = true;
    // Later, so that a caller can connect to `finished` after the operation returned.
    QTimer::singleShot(0, this, [this, state, result, failure = std::move(failure)] {
        // The fields change only inside the deferred call, so isRunning stays true and errorText
        // stays empty until just before finished is emitted.
        m_state = state;
        m_result = result;
        m_failure = failure;
        emit finished();
        if (m_ownsItself)
            deleteLater();
    });
}

} // namespace sorvane
