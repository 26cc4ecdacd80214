#pragma once

// GoogleOAuth.h holds a QPointer<WebAuthSession> in an inline accessor: it needs the full type.
#include "platform/webauth/WebAuthSession.h"
#include "services/GoogleOAuth.h"

#include <QObject>
#include <QString>

#include <optional>

namespace sorvane {

// The errors of the account operations; describe() gives the text shown under the form.
enum class AuthError {
    invalidEmail,
    weakPassword,
    emailTaken,
    invalidCredentials,
    invalidUsername,
    usernameTaken,
    storeUnavailable,
    serverUnreachable,   // the backend could not be asked and this device cannot decide alone
};

QString describe(AuthError error);

// Why an account operation failed.
struct AuthFailure {
    enum class Source {
        State,    // one of AuthError
        Google,   // Google sign-in's own error, passed on unchanged (a cancel included)
        Store,    // the account store could not save: its message
        Backend,  // the backend answered a sign-up with a refusal none of AuthError names
        AppleID,  // the system gave no Apple ID credential: its text
    };
    Source source = Source::State;
    AuthError error = AuthError::invalidCredentials;
    std::optional<GoogleOAuth::Error> google;
    QString message;

    static AuthFailure of(AuthError error) { return {Source::State, error, std::nullopt, {}}; }
    static AuthFailure ofGoogle(const GoogleOAuth::Error &e) { return {Source::Google, {}, e, {}}; }
    static AuthFailure withMessage(Source source, const QString &text) { return {source, {}, std::nullopt, text}; }

    bool is(AuthError e) const { return source == Source::State && error == e; }
    // A Google sign-in the listener cancelled: the screens show nothing for it.
    bool isCancelled() const;
    QString description() const;
};

// One run of an account operation, as the screen that started it sees it.
//
// Every asynchronous operation of AppState's sign-in flows returns one. It belongs to the
// owner given to the operation (parented to it) and dies with it; the flow's own effects on
// the state (signing in, storing the account) still happen, only the report is lost. Without
// an owner it belongs to the state and deletes itself once it has finished.
//
// It reports once, always later than the call that made it, through `finished`: then
// `running` is false and either `error` holds the text to show under the form (empty when
// there is none), or `result` is the operation's answer (true for a success; for the
// confirmation check, whether the address is confirmed). A run whose outcome was dropped
// because another sign-in or a log-out came first finishes with `dropped`, no result and
// no error. A cancelled Google sign-in fails with `cancelled` set: show nothing for it.
//
// QML:  const task = appState.logIn(email, password, root)
//       task.finished.connect(() => { busy = false; message = task.error })
class AuthTask final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY finished)
    Q_PROPERTY(bool result READ result NOTIFY finished)
    Q_PROPERTY(QString error READ errorText NOTIFY finished)
    Q_PROPERTY(bool cancelled READ isCancelled NOTIFY finished)
    Q_PROPERTY(bool dropped READ isDropped NOTIFY finished)

public:
    // `generation`: the state's sign-in generation the run belongs to.
    AuthTask(quint64 generation, QObject *owner, QObject *fallbackParent);

    bool isRunning() const { return m_state == State::Running; }
    bool isFinished() const { return !isRunning(); }
    bool result() const { return m_state == State::Succeeded && m_result; }
    bool isDropped() const { return m_state == State::Dropped; }
    bool isCancelled() const { return m_failure && m_failure->isCancelled(); }
    const std::optional<AuthFailure> &failure() const { return m_failure; }
    QString errorText() const { return m_failure ? m_failure->description() : QString(); }
    quint64 generation() const { return m_generation; }

    // The first of these decides; the report follows on the next turn of the event loop.
    void succeed(bool result = true);
    void fail(const AuthFailure &failure);
    void drop();
    bool isSettled() const { return m_settled; }

signals:
    void finished();

private:
    enum class State { Running, Succeeded, Failed, Dropped };
    void settle(State state, bool result, std::optional<AuthFailure> failure);

    quint64 m_generation;
    bool m_ownsItself;
    bool m_settled = false;
    State m_state = State::Running;
    bool m_result = false;
    std::optional<AuthFailure> m_failure;
};

} // namespace sorvane
