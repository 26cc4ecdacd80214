/*
 * Backs the onboarding forms. Each action takes a task object from QML, and whenFinished hands a
 * TaskOutcome to a callback that sets the form's flags, errors and messages. AccountForm::run is
 * the loading-and-error cycle shared by login and sign-up. The landing, verification and
 * profile-setup states keep their own flags. The local update helper and SignUpForm::assign write
 * a field and emit only when its value is new.
 */
#include "AuthForms.h"

#include "OnboardingRules.h"
#include "TaskWatch.h"

#include "platform/haptics/Haptics.h"
#include "services/FirebaseService.h"
#include "state/AppState.h"

#include <QMetaProperty>
#include <QPointer>
#include <QVariantMap>

namespace sorvane {

using onboarding::TaskOutcome;
using onboarding::whenFinished;

namespace {
// Assigns and announces a property only when its value is new.
template <typename Owner, typename T>
void update(Owner *owner, T &field, const T &value, void (Owner::*changed)())
{
    // Equal values return early, so bindings on the property are not woken for nothing.
    if (field == value)
        return;
    field = value;
    (owner->*changed)();
}
} // namespace

// ---- AccountForm ----------------------------------------------------------------------------

void AccountForm::setLoading(bool loading) { update(this, m_loading, loading, &AccountForm::isLoadingChanged); }

// An empty string means no error; clearing it emits only when an error was shown.
void AccountForm::setError(const QString &text) { update(this, m_error, text, &AccountForm::errorMessageChanged); }

void AccountForm::run(QObject *task, std::function<void(const TaskOutcome &)> done)
{
    // Clearing the error and raising loading before the wait means a retry hides the previous
    // message at once.
    setError({});
    setLoading(true);
    whenFinished(task, this, [this, done = std::move(done)](const TaskOutcome &outcome) {
        // A cancelled task leaves no error even if it carries text.
        if (!outcome.cancelled && !outcome.error.isEmpty())
            setError(outcome.error);
        // Loading drops before `done` runs, so the callback sees an idle form.
        setLoading(false);
        if (done)
            done(outcome);
    });
}

// ---- LoginForm ------------------------------------------------------------------------------

void LoginForm::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    // canSubmit is taken before the change, so canSubmitChanged fires only when the new email
    // flips it.
    const bool could = canSubmit();
    m_email = email;
    emit emailChanged();
    if (could != canSubmit())
        emit canSubmitChanged();
}

void LoginForm::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    // This is the same before-and-after check as for the email.
    const bool could = canSubmit();
    m_password = password;
    emit passwordChanged();
    if (could != canSubmit())
        emit canSubmitChanged();
}

bool LoginForm::canSubmit() const { return onboarding::loginCanSubmit(m_email, m_password); }

QString LoginForm::buttonTitle() const
{
    return isLoading() ? QStringLiteral("Logging in") : QStringLiteral("Log in");
}

void LoginForm::setInfo(const QString &text) { update(this, m_info, text, &LoginForm::infoMessageChanged); }

// Login uses the shared cycle with no follow-up callback.
void LoginForm::logIn(QObject *task) { run(task); }

QString LoginForm::prepareReset()
{
    // Spaces are trimmed before the check, and the trimmed address is what comes back.
    const QString address = onboarding::trimSpaces(m_email);
    if (!onboarding::looksLikeEmail(address)) {
        // An address that fails the check sets the hint and returns empty, with no haptic. A
        // non-empty return means the address passed.
        setError(onboarding::resetHint());
        return {};
    }
    setError({});
    Haptics::light();
    return address;
}

void LoginForm::resetRequested(const QString &address, QObject *task)
{
    // Shown after the request whatever the backend answered; only an outage is told instead.
    whenFinished(task, this, [this, address](const TaskOutcome &outcome) {
        // An error also clears an earlier confirmation, so only the error shows.
        if (!outcome.error.isEmpty()) {
            setInfo({});
            setError(outcome.error);
            return;
        }
        // Every outcome without error text lands here, a cancelled one included.
        setInfo(onboarding::resetConfirmation(address));
    });
}

// ---- SignUpForm -----------------------------------------------------------------------------

template <typename T>
void SignUpForm::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    // All five setters share fieldsChanged, and it fires once per real change.
    emit fieldsChanged();
}

void SignUpForm::setName(const QString &v) { assign(m_name, v); }
void SignUpForm::setEmail(const QString &v) { assign(m_email, v); }
void SignUpForm::setPassword(const QString &v) { assign(m_password, v); }
void SignUpForm::setConfirm(const QString &v) { assign(m_confirm, v); }
void SignUpForm::setAgreedToTerms(bool v) { assign(m_agreed, v); }

bool SignUpForm::passwordsMismatch() const { return onboarding::passwordsMismatch(m_password, m_confirm); }

bool SignUpForm::canSubmit() const
{
    return onboarding::signUpCanSubmit(m_name, m_email, m_password, m_confirm, m_agreed);
}

void SignUpForm::createAccount(QObject *task) { run(task); }

// ---- AuthLandingState -----------------------------------------------------------------------

void AuthLandingState::setError(const QString &text) { update(this, m_error, text, &AuthLandingState::errorMessageChanged); }

void AuthLandingState::setGoogleWorking(bool working) { update(this, m_googleWorking, working, &AuthLandingState::isGoogleWorkingChanged); }

void AuthLandingState::googleSignIn(QObject *task)
{
    setError({});
    setGoogleWorking(true);
    // Each call numbers its attempt. If the user taps twice, attempts 1 and 2 are made; when
    // attempt 1 ends after attempt 2 began, m_googleAttempt is 2, so its callback returns, and
    // only the latest attempt clears the working flag.
    const quint64 attempt = ++m_googleAttempt;
    whenFinished(task, this, [this, attempt](const TaskOutcome &outcome) {
        if (attempt != m_googleAttempt)
            return;
        if (!outcome.cancelled && !outcome.error.isEmpty())
            setError(outcome.error);
        setGoogleWorking(false);
    });
}

void AuthLandingState::appleSignIn(QObject *task)
{
    // Apple sign-in has no working flag and keeps any earlier error until a new failure replaces
    // it.
    whenFinished(task, this, [this](const TaskOutcome &outcome) {
        if (outcome.cancelled || outcome.error.isEmpty())
            return;
        // A platform failure shows the fixed onboarding message instead of the raw error text.
        setError(outcome.platformFailure ? onboarding::appleFailureMessage() : outcome.error);
    });
}

// ---- VerifyEmailState -----------------------------------------------------------------------

QString VerifyEmailState::resendTitle() const
{
    return m_didResend ? QStringLiteral("Verification email sent") : QStringLiteral("Resend email");
}

void VerifyEmailState::setChecking(bool checking) { update(this, m_checking, checking, &VerifyEmailState::isCheckingChanged); }

void VerifyEmailState::setMessage(const QString &text) { update(this, m_message, text, &VerifyEmailState::messageChanged); }

void VerifyEmailState::check(QObject *task)
{
    setChecking(true);
    setMessage({});
    whenFinished(task, this, [this](const TaskOutcome &outcome) {
        setChecking(false);
        // Error text wins over the not-verified message; a true result leaves the message empty.
        if (!outcome.error.isEmpty())
            setMessage(outcome.error);
        else if (!outcome.result)
            setMessage(onboarding::notVerifiedMessage());
    });
}

void VerifyEmailState::resend()
{
    // Only one resend goes out until a failure resets the flag.
    if (m_didResend)
        return;
    // The flag is set and announced before the request, so the button reads as sent at once.
    m_didResend = true;
    emit didResendChanged();
    // Not tied to the screen: the mail goes out even when the listener moves on at once.
    // A refused or unsent mail must not stay announced as sent: the button comes back so the
    // listener can try again (no message, as for any resend failure).
    FirebaseService &backend = FirebaseService::shared();
    // The QPointer becomes null once this state is destroyed, so a late failure touches nothing.
    backend.resendVerification(&backend, [screen = QPointer<VerifyEmailState>(this)](const FirebaseService::Result<> &r) {
        if (r.ok() || !screen)
            return;
        screen->m_didResend = false;
        emit screen->didResendChanged();
    });
}

QString VerifyEmailState::explanationFor(const QVariant &pending)
{
    QString address;
    // A PendingSignup is checked first, then a map with an "email" entry; anything else gives an
    // empty address.
    if (pending.metaType() == QMetaType::fromType<PendingSignup>())
        address = pending.value<PendingSignup>().email;
    else if (pending.canConvert<QVariantMap>())
        address = pending.toMap().value(QStringLiteral("email")).toString();
    return onboarding::verifyExplanation(address);
}

// ---- ProfileSetupForm -----------------------------------------------------------------------

void ProfileSetupForm::setUsername(const QString &username)
{
    if (m_username == username)
        return;
    m_username = username;
    // A new username clears any error left from an earlier attempt.
    setError({});
    emit usernameChanged();
}

void ProfileSetupForm::setBio(const QString &bio) { update(this, m_bio, bio, &ProfileSetupForm::bioChanged); }

void ProfileSetupForm::setError(const QString &text) { update(this, m_error, text, &ProfileSetupForm::errorMessageChanged); }

bool ProfileSetupForm::canContinue() const { return onboarding::profileCanContinue(m_username); }

void ProfileSetupForm::setUserName(const QString &name) { update(this, m_userName, name, &ProfileSetupForm::userNameChanged); }

QString ProfileSetupForm::initial() const { return onboarding::profileInitial(m_userName); }

void ProfileSetupForm::suggestUsername()
{
    // A username already typed is never replaced by a suggestion.
    if (!m_username.isEmpty())
        return;
    const QString suggestion = onboarding::suggestUsername(m_userName);
    setUsername(suggestion);
    setError({}); // also when the suggestion is empty and the field did not change
}

void ProfileSetupForm::completed(const QVariant &result)
{
    QString error;
    if (const QMetaObject *meta = result.metaType().metaObject();
        meta && (result.metaType().flags() & QMetaType::IsGadget)) {
        // A gadget without an "error" property leaves the error empty.
        const int index = meta->indexOfProperty("error");
        if (index >= 0)
            error = meta->property(index).readOnGadget(result.constData()).toString();
    } else if (result.canConvert<QVariantMap>() && result.typeId() != QMetaType::QString) {
        error = result.toMap().value(QStringLiteral("error")).toString();
    } else {
        error = result.toString();
    }
    // An empty error leaves any error already shown in place.
    if (!error.isEmpty())
        setError(error);
}

} // namespace sorvane
