#pragma once

#include "TaskWatch.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The view state and rules of the sign-in screens. A screen binds its fields into a form,
// calls the AppState operation itself and hands the returned task to the form, which keeps
// the working flag and the message line:
//
//   form.logIn(appState.logIn(form.email, form.password, root))
//
// Each form action clears its message line, sets its working flag, shows the failure's text
// when the task fails (nothing for a cancelled sign-in) and clears the flag whatever the
// outcome. An empty message means "no message".

// What every form that runs an account operation has: the working flag, the one message line
// and the rule for running the operation's task (run()).
class AccountForm : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using QObject::QObject;

    bool isLoading() const { return m_loading; }
    QString errorMessage() const { return m_error; }

signals:
    void isLoadingChanged();
    void errorMessageChanged();

protected:
    // The message line clears and the working flag stays up until `task` ends; then a failure
    // shows its text (a cancelled sign-in shows nothing) and `done`, if any, gets the outcome.
    void run(QObject *task, std::function<void(const onboarding::TaskOutcome &)> done = {});
    void setLoading(bool loading);
    void setError(const QString &text);

private:
    bool m_loading = false;
    QString m_error;
};

// The e-mail log-in form and its password-reset request.
class LoginForm : public AccountForm {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString infoMessage READ infoMessage NOTIFY infoMessageChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY isLoadingChanged)

public:
    using AccountForm::AccountForm;

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString infoMessage() const { return m_info; }
    bool canSubmit() const;
    QString buttonTitle() const;

    // A log-in was started with the current e-mail and password; `task` reports its end.
    Q_INVOKABLE void logIn(QObject *task);
    // "Forgot password?": the trimmed address to send the reset to, after clearing the
    // message and firing a light haptic; or, for an address that does not look like one,
    // an empty text after showing the hint under the e-mail field.
    Q_INVOKABLE QString prepareReset();
    // The reset for `address` was asked for; the confirmation follows its end, whatever it was.
    Q_INVOKABLE void resetRequested(const QString &address, QObject *task);

signals:
    void emailChanged();
    void passwordChanged();
    void infoMessageChanged();
    void canSubmitChanged();

private:
    void setInfo(const QString &text);

    QString m_email;
    QString m_password;
    QString m_info;
};

// The sign-up form.
class SignUpForm : public AccountForm {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(bool agreedToTerms READ agreedToTerms WRITE setAgreedToTerms NOTIFY fieldsChanged)
    Q_PROPERTY(bool passwordsMismatch READ passwordsMismatch NOTIFY fieldsChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY fieldsChanged)

public:
    using AccountForm::AccountForm;

    QString name() const { return m_name; }
    void setName(const QString &v);
    QString email() const { return m_email; }
    void setEmail(const QString &v);
    QString password() const { return m_password; }
    void setPassword(const QString &v);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString &v);
    bool agreedToTerms() const { return m_agreed; }
    void setAgreedToTerms(bool v);
    bool passwordsMismatch() const;
    bool canSubmit() const;

    Q_INVOKABLE void toggleTerms() { setAgreedToTerms(!m_agreed); }
    // A sign-up was started with the current name, e-mail and password.
    Q_INVOKABLE void createAccount(QObject *task);

signals:
    void fieldsChanged();

private:
    template <typename T> void assign(T &field, const T &value);

    QString m_name, m_email, m_password, m_confirm;
    bool m_agreed = false;
};

// The notice of an account made on this device alone: "Try again" sends the same sign-up
// again (AppState.retrySignUp) and shows its failure, if any, under the notice.
class AccountOnDeviceState : public AccountForm {
    Q_OBJECT
    QML_ELEMENT

public:
    using AccountForm::AccountForm;

    Q_INVOKABLE void tryAgain(QObject *task) { run(task); }
};

// The sign-in landing: its one message line and the Google attempt in progress.
class AuthLandingState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isGoogleWorking READ isGoogleWorking NOTIFY isGoogleWorkingChanged)

public:
    using QObject::QObject;

    QString errorMessage() const { return m_error; }
    bool isGoogleWorking() const { return m_googleWorking; }

    // A Google sign-in was started: the message goes, the button waits for the end. A newer
    // attempt takes over: the end of an older one changes nothing.
    Q_INVOKABLE void googleSignIn(QObject *task);
    // An Apple sign-in was started. The message of an earlier attempt stays until this one
    // fails; a cancelled attempt leaves everything as it was. A failure of the system's
    // Apple ID service shows one fixed text, a failure of the account work its own.
    Q_INVOKABLE void appleSignIn(QObject *task);

signals:
    void errorMessageChanged();
    void isGoogleWorkingChanged();

private:
    void setError(const QString &text);
    void setGoogleWorking(bool working);

    QString m_error;
    bool m_googleWorking = false;
    quint64 m_googleAttempt = 0;
};

// The e-mail verification screen.
class VerifyEmailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(bool didResend READ didResend NOTIFY didResendChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString resendTitle READ resendTitle NOTIFY didResendChanged)

public:
    using QObject::QObject;

    bool isChecking() const { return m_checking; }
    bool didResend() const { return m_didResend; }
    QString message() const { return m_message; }
    QString resendTitle() const;

    // A confirmation check was started; a negative answer shows the "not verified" line.
    Q_INVOKABLE void check(QObject *task);
    // Asks the backend to send the confirmation mail again. The button reads "sent" and takes
    // no taps from the tap on; only a failed request gives it back (without a message).
    Q_INVOKABLE void resend();
    // The explanation for a pending sign-up (AppState.pendingVerification, or an object with
    // an `email`); "your email" without one.
    Q_INVOKABLE static QString explanationFor(const QVariant &pending);

signals:
    void isCheckingChanged();
    void didResendChanged();
    void messageChanged();

private:
    void setChecking(bool checking);
    void setMessage(const QString &text);

    bool m_checking = false;
    bool m_didResend = false;
    QString m_message;
};

// The profile set-up screen.
class ProfileSetupForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY bioChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY usernameChanged)
    // The signed-in listener's name (AppState.user.name), for the initial and the suggestion.
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY userNameChanged)

public:
    using QObject::QObject;

    QString username() const { return m_username; }
    void setUsername(const QString &username); // any change clears the message
    QString bio() const { return m_bio; }
    void setBio(const QString &bio);
    QString errorMessage() const { return m_error; }
    bool canContinue() const;
    QString userName() const { return m_userName; }
    void setUserName(const QString &name);
    QString initial() const;

    // Each time the screen is shown: an empty username field takes the suggestion.
    Q_INVOKABLE void suggestUsername();
    // The answer of AppState.completeProfile: its `error` text (a result object, a map or a
    // plain text) becomes the message; a success shows nothing.
    Q_INVOKABLE void completed(const QVariant &result);

signals:
    void usernameChanged();
    void bioChanged();
    void errorMessageChanged();
    void userNameChanged();

private:
    void setError(const QString &text);

    QString m_username;
    QString m_bio;
    QString m_error;
    QString m_userName;
};

} // namespace sorvane
