// AppState: sign-in, sign-up, e-mail confirmation, Apple and Google sign-in, password reset
// and log-out, with the account look-ups they share.

#include "state/AppState.h"
#include "state/PersistWriter.h"

#include "platform/appleid/AppleIDProvider.h"
#include "platform/clock/Clock.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/log/Log.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"
#include "services/GoogleOAuth.h"
#include "state/CloudMirror.h"

#include <QUrl>

namespace sorvane {
namespace {

const QString kListener = QStringLiteral("Listener");

void logAuthFailure(const FirebaseService::AuthError &error)
{
    log::write(QStringLiteral("[AppState] Auth failed: ") + error.description());
}

// The backend's text for both of its "already registered" codes.
bool isAlreadyRegistered(const FirebaseService::AuthError &error)
{
    return !error.unreachable() && error.message == QLatin1String("An account with this email already exists");
}

bool sameAddress(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// What a sign-up the backend answered without accepting it reports: the address is taken,
// nothing about the sign-up came back (a rate limit, a portal's page, an answer cut short:
// the backend may hold the account already), or another refusal in the client's words.
void reportSignUpRefusal(const FirebaseService::AuthError &error, AuthTask *task)
{
    if (!task)
        return;
    if (isAlreadyRegistered(error))
        task->fail(AuthFailure::of(AuthError::emailTaken));
    else if (error.unreachable())
        task->fail(AuthFailure::of(AuthError::serverUnreachable));
    else
        // The backend's own wording is for the log only.
        task->fail(AuthFailure::withMessage(AuthFailure::Source::Backend,
                                            error.backendText ? QStringLiteral("Authentication failed")
                                                              : error.description()));
}

// A backend sign-in that answered after its flow was overtaken (by a sign-in that needs no
// backend, say) leaves a session for somebody who is not signed in: it is let go.
void releaseStaleSession(AppState &state, const QString &email)
{
    FirebaseService &service = state.backend();
    const std::optional<QString> held = service.email();
    if ((service.hasAccessToken() || service.hasRefreshToken()) && held && sameAddress(*held, email)
        && !(state.isLoggedIn() && sameAddress(state.user().email, email)))
        service.signOut();
}

} // namespace

// ---- Generations and tasks ----

quint64 AppState::beginSignIn()
{
    ++m_signInGeneration;
    cancelGoogleSignIn();   // its browser round trip would only be dropped on return
    for (const QPointer<AuthTask> &task : std::as_const(m_authTasks))
        if (task)
            task->drop();
    m_authTasks.clear();
    // Whatever waited to be pushed belongs to the session that is ending.
    m_cloud->reset();
    m_cloudReading.reset();
    setReadingProfile(false);
    return m_signInGeneration;
}

AuthTask *AppState::newTask(QObject *owner)
{
    auto *task = new AuthTask(m_signInGeneration, owner, this);
    m_authTasks.removeIf([](const QPointer<AuthTask> &t) { return !t || t->isSettled(); });
    m_authTasks.append(task);
    return task;
}

void AppState::setGoogleSignIn(GoogleOAuth *google) { m_google = google; }

void AppState::cancelGoogleSignIn()
{
    if (GoogleOAuth *google = std::exchange(m_googleWaiting, nullptr))
        google->cancelSignIn();
}

// ---- Look-ups ----

AccountRef AppState::findAccountByEmail(const QString &email) const
{
    return m_accounts ? m_accounts->fetchByEmail(email) : nullptr;
}

AccountRef AppState::findAccountByAppleUserID(const QString &appleUserID) const
{
    return m_accounts ? m_accounts->fetchByAppleUserID(appleUserID) : nullptr;
}

bool AppState::isUsernameTaken(const QString &username) const
{
    return m_accounts && m_accounts->fetchByUsername(username);
}

AccountRef AppState::currentAccount() const { return m_loggedIn ? findAccountByEmail(m_user.email) : nullptr; }

// An account made for a listener this device already knew (its account store was lost): the
// profile it is made with (a placeholder, a provider's name) is no edit of theirs. What this
// device last knew of their profile stands in, so a read fills it from the backend and writes
// nothing of the made-up one over it.
void AppState::takeKnownProfile(Account &account)
{
    ListenerRecord record = m_cloud->record(account.email);
    if (const std::optional<UserRow> known = record.users.values()) {
        UserProfile profile = account.profile();
        for (const backend::columns::Text &column : backend::columns::profile)
            profile.*column.profile = *known.*column.row;
        account.setProfileFields(profile);
        return;
    }
    // Nothing known of their profile, but the device's values are theirs (an earlier version's
    // unsent changes): those still count as changes, the made-up profile does not.
    if (sameAddress(account.email, m_cloudHolder) || record.aside) {
        UserRow madeUp;
        for (const backend::columns::Text &column : backend::columns::profile)
            madeUp.*column.row = account.profile().*column.profile;
        record.users = RowReference<UserRow>::assumed(madeUp);
        m_cloud->setRecord(account.email, record);
    }
}

AccountRef AppState::createLocalAccount(const QString &email)
{
    auto account = std::make_shared<Account>(email, kListener, QString(), QString(), QString(), QString(),
                                             std::nullopt, QStringLiteral("email"), Clock::now());
    takeKnownProfile(*account);
    if (m_accounts) {
        m_accounts->insert(account);
        m_accounts->save(); // a failure is ignored: the account lives in memory until the next save
    }
    return account;
}

QString AppState::applePlaceholderEmail(const QString &appleUserID)
{
    // The service's own domain, not whatever address the endpoints point at today: the
    // placeholder must stay the same from run to run.
    const QString domain = QUrl(Endpoints::builtIn().server).host();
    return QStringLiteral("apple.") + QString(appleUserID).remove(QLatin1Char('.')) + QLatin1Char('@') + domain;
}

// ---- Ending a sign-in ----

void AppState::completeLogin(const AccountRef &account, bool pulled)
{
    if (!account)
        return;
    FirebaseService &service = backend();
    const std::optional<QString> sessionEmail = service.email();
    // The device-only sign-up of somebody else is not this listener's to send.
    if (m_deviceOnly && !sameAddress(m_deviceOnly->email, account->email))
        setAccountOnDeviceOnly(std::nullopt);
    // A backend session left by somebody else must not serve this listener (mirror, password,
    // avatar).
    if ((service.hasAccessToken() || service.hasRefreshToken())
        && (!sessionEmail || !sameAddress(*sessionEmail, account->email)))
        service.signOut();
    // Whose session this is, and whose values the device holds, reach the disk together (an
    // e-mail sign-in handed the device over before its read, in a commit of its own, and the
    // hand-over here then changes nothing).
    const PersistWriter::Step step(m_writer);
    saveSession(account->email);
    // While still signed out, so that nothing of it is mirrored.
    takeDeviceFor(*account);
    // The profile row is read before the first screen can take the listener for a new one.
    if (!pulled && m_cloud->sessionBelongsTo(account->email))
        setReadingProfile(true);
    // Assigned while still signed out, so it asks for no mirror.
    setUser(account->profile());
    setLoggedIn(true);
    if (!pulled)
        pullFromCloud(account);
}

void AppState::finishRemoteLogin(const QString &email, quint64 generation, Done done)
{
    if (!m_accounts) {
        done();
        return;
    }
    AccountRef account = findAccountByEmail(email);
    if (!account)
        account = createLocalAccount(email);
    // The rows are read before the sign-in completes, so that the first screen shows the
    // backend's profile; the listener's changes go on top of them.
    takeDeviceFor(*account);
    readCloudRows(account, generation, [this, account, done] {
        completeLogin(account, true);
        done();
    });
}

// ---- E-mail log-in ----

AuthTask *AppState::logIn(const QString &email, const QString &password, QObject *owner)
{
    if (!m_accounts) {
        AuthTask *task = newTask(owner);
        task->fail(AuthFailure::of(AuthError::storeUnavailable));
        return task;
    }
    const quint64 generation = beginSignIn();
    AuthTask *task = newTask(owner);
    const std::optional<QString> address = cleanEmail(email);
    if (!address) {
        // Longer than any address an account can have.
        task->fail(AuthFailure::of(AuthError::invalidCredentials));
        return task;
    }
    const QString e = *address;
    const QPointer<AuthTask> report(task);
    backend().signIn(e, password, this, [this, generation, e, password, report](const FirebaseService::Result<QString> &r) {
        if (!isCurrentSignIn(generation)) {
            releaseStaleSession(*this, e);
            if (report)
                report->drop();
            return;
        }
        if (r.ok()) {
            finishRemoteLogin(e, generation, [report] {
                if (report)
                    report->succeed();
            });
            return;
        }
        logAuthFailure(r.error());
        // Refused or unreachable alike: an account made on this device still opens offline.
        // Only the backend's own word that these credentials are wrong is a refusal; a rate
        // limit, a portal's page or an answer cut short decided nothing.
        logInLocally(e, password, report, !r.error().refusesCredentials());
    });
    return task;
}

void AppState::logInLocally(const QString &email, const QString &password, AuthTask *task, bool backendUnreachable)
{
    const AccountRef account = findAccountByEmail(email);
    if (account && !account->passwordHash.isEmpty()
        && Account::hashPassword(password, account->salt) == account->passwordHash) {
        completeLogin(account);
        if (task)
            task->succeed();
        return;
    }
    // Nobody refused these credentials: the backend was never asked and this device holds no
    // password for the address (it knows nothing of it, or keeps only a copy of the backend's
    // account), so "wrong password" would be a guess.
    const bool undecided = backendUnreachable && (!account || account->passwordHash.isEmpty());
    if (task)
        task->fail(AuthFailure::of(undecided ? AuthError::serverUnreachable : AuthError::invalidCredentials));
}

// ---- E-mail sign-up ----

AuthTask *AppState::signUp(const QString &name, const QString &email, const QString &password, QObject *owner)
{
    auto failed = [this, owner](AuthError error) {
        AuthTask *task = newTask(owner);
        task->fail(AuthFailure::of(error));
        return task;
    };
    if (!m_accounts)
        return failed(AuthError::storeUnavailable);
    const QString n = cleanText(name, kNameMax);
    const std::optional<QString> address = cleanEmail(email);
    if (!address || !isValidEmail(*address))
        return failed(AuthError::invalidEmail);
    if (!isStrongPassword(password))
        return failed(AuthError::weakPassword);

    return sendSignUp(n, *address, password, owner, true);
}

AuthTask *AppState::retrySignUp(QObject *owner)
{
    const AccountRef account = currentAccount();
    if (!m_deviceOnly || !account || !sameAddress(account->email, m_deviceOnly->email)) {
        // Nothing waits to be sent.
        AuthTask *task = newTask(owner);
        task->drop();
        return task;
    }
    if (!m_deviceOnly->googleIdToken.isEmpty())
        return retryGoogleExchange(account, m_deviceOnly->googleIdToken, owner);
    // The name the listener has now, not the one typed at sign-up.
    return sendSignUp(account->name, account->email, m_deviceOnly->password, owner, false);
}

// The exchange of a Google sign-in that stayed on this device, sent again. The listener stays
// signed in whatever becomes of it; with a session the pull and the mirror start.
AuthTask *AppState::retryGoogleExchange(const AccountRef &account, const QString &idToken, QObject *owner)
{
    const quint64 generation = beginSignIn();
    AuthTask *task = newTask(owner);
    const QPointer<AuthTask> report(task);
    backend().signInWithGoogle(idToken, this, [this, generation, account, report] {
        if (!isCurrentSignIn(generation)) {
            releaseStaleSession(*this, account->email);
            return;
        }
        if (!m_cloud->sessionBelongsTo(account->email)) {
            if (report)
                report->fail(AuthFailure::of(AuthError::serverUnreachable));
            return;
        }
        setAccountOnDeviceOnly(std::nullopt);
        completeLogin(account);
        if (report)
            report->succeed();
    });
    return task;
}

AuthTask *AppState::sendSignUp(const QString &n, const QString &e, const QString &password, QObject *owner,
                               bool mayStayOnDevice)
{
    const quint64 generation = beginSignIn();
    AuthTask *task = newTask(owner);
    const QPointer<AuthTask> report(task);
    backend().signUp(e, password, this, [=, this](const FirebaseService::Result<QString> &r) {
        if (!isCurrentSignIn(generation)) {
            releaseStaleSession(*this, e);
            return;
        }
        if (r.ok()) {
            // The backend holds the account now; a device-only one is said no more.
            setAccountOnDeviceOnly(std::nullopt);
            finishSignUp(n, e, password, generation, report);
            return;
        }
        logAuthFailure(r.error());
        // Only a backend that could not be reached (or is not configured) leads to a sign-up
        // on this device alone; sent again, such a sign-up stays as it is.
        if (mayStayOnDevice && r.error().transport)
            signUpOffline(n, e, password, report);
        else
            reportSignUpRefusal(r.error(), report);
    });
    return task;
}

void AppState::dismissAccountOnDeviceOnly() { setAccountOnDeviceOnly(std::nullopt); }

void AppState::setAccountOnDeviceOnly(const std::optional<PendingSignup> &signup)
{
    if (m_deviceOnly == signup)
        return;
    m_deviceOnly = signup;
    emit accountOnDeviceOnlyChanged();
}

AccountRef AppState::storeEmailAccount(const QString &name, const QString &email, const QString &password)
{
    const QString salt = Account::makeSalt();
    const QString hash = Account::hashPassword(password, salt);
    AccountRef account = findAccountByEmail(email);
    if (account) {
        // An account this device already holds for the address keeps its username, bio,
        // picture, Apple link and history; the sign-up brings a password and maybe a name.
        if (!name.isEmpty())
            account->name = name;
        account->passwordHash = hash;
        account->salt = salt;
    } else {
        account = std::make_shared<Account>(email, name.isEmpty() ? kListener : name, QString(), QString(), hash, salt,
                                            std::nullopt, QStringLiteral("email"), Clock::now());
        m_accounts->insert(account);
    }
    m_accounts->save(); // a failure is ignored: the account lives in memory
    return account;
}

void AppState::finishSignUp(const QString &name, const QString &email, const QString &password, quint64 generation,
                            QPointer<AuthTask> task)
{
    if (!backend().hasAccessToken()) {
        // The backend wants the address confirmed first. Until then whoever typed it may not
        // own it: an account this device already holds keeps its password and name, and
        // takes the new ones only once the address is confirmed (checkVerification).
        AccountRef account = findAccountByEmail(email);
        if (!account)
            account = storeEmailAccount(name, email, password);
        setPendingVerification(PendingSignup{name.isEmpty() ? account->name : name, email, password});
        if (task)
            task->succeed();
        return;
    }
    const AccountRef account = storeEmailAccount(name, email, password);
    const UserRow row{account->name, account->username, account->bio, 0, std::nullopt, account->avatarURL};
    backend().upsert(QStringLiteral("users"), backend::usersRow(email, row), this, [this, generation, account, task] {
        if (!isCurrentSignIn(generation))
            return;
        completeLogin(account);
        if (task)
            task->succeed();
    });
}

void AppState::signUpOffline(const QString &name, const QString &email, const QString &password, QPointer<AuthTask> task)
{
    if (findAccountByEmail(email)) {
        if (task)
            task->fail(AuthFailure::of(AuthError::emailTaken));
        return;
    }
    const AccountRef account = storeEmailAccount(name, email, password);
    completeLogin(account);
    setAccountOnDeviceOnly(PendingSignup{account->name, email, password});
    if (task)
        task->succeed();
}

// ---- Confirmation check ----

AuthTask *AppState::checkVerification(QObject *owner)
{
    if (!m_pending) {
        AuthTask *task = newTask(owner);
        task->succeed(false);
        return task;
    }
    const PendingSignup pending = *m_pending;
    const quint64 generation = beginSignIn();
    AuthTask *task = newTask(owner);
    const QPointer<AuthTask> report(task);
    backend().signIn(pending.email, pending.password, this,
                     [this, generation, pending, report](const FirebaseService::Result<QString> &r) {
                         // Overtaken, or the listener gave this sign-up up meanwhile.
                         if (!isCurrentSignIn(generation) || m_pending != pending) {
                             releaseStaleSession(*this, pending.email);
                             if (report)
                                 report->succeed(false);
                             return;
                         }
                         if (!r.ok()) {
                             // Not confirmed yet, as far as anybody can tell; an outage is
                             // said as one rather than as "not verified".
                             if (report && r.error().unreachable())
                                 report->fail(AuthFailure::of(AuthError::serverUnreachable));
                             else if (report)
                                 report->succeed(false);
                             return;
                         }
                         // The address is confirmed: the sign-up's password and name are its owner's.
                         if (m_accounts)
                             storeEmailAccount(pending.name, pending.email, pending.password);
                         finishRemoteLogin(pending.email, generation, [this, report] {
                             setPendingVerification(std::nullopt);
                             if (report)
                                 report->succeed(true);
                         });
                     });
    return task;
}

// ---- Sign in with Apple ----

AuthTask *AppState::signInWithApple(QObject *owner)
{
    AuthTask *task = newTask(owner);
    if (!m_accounts) {
        task->fail(AuthFailure::of(AuthError::storeUnavailable));
        return task;
    }
    const quint64 generation = m_signInGeneration;
    const QPointer<AuthTask> report(task);
    AppleIDProvider::current().requestCredential(task, [this, generation, report](const AppleIDProvider::Outcome &outcome) {
        if (!report || !isCurrentSignIn(generation))
            return;
        if (const QString *error = std::get_if<QString>(&outcome)) {
            report->fail(AuthFailure::withMessage(AuthFailure::Source::AppleID, *error));
            return;
        }
        m_authTasks.removeAll(report); // the sign-in that follows is this task's own
        if (const auto failure = signInWithApple(std::get<AppleIDCredential>(outcome)))
            report->fail(*failure);
        else
            report->succeed();
    });
    return task;
}

std::optional<AuthFailure> AppState::signInWithApple(const AppleIDCredential &credential)
{
    if (!m_accounts)
        return AuthFailure::of(AuthError::storeUnavailable);
    if (credential.user.isEmpty())
        return AuthFailure::of(AuthError::invalidCredentials);
    beginSignIn();
    const QString uid = credential.user;
    if (const AccountRef linked = findAccountByAppleUserID(uid)) {
        completeLogin(linked);
        return std::nullopt;
    }

    auto link = [this, &uid](const AccountRef &account) -> std::optional<AuthFailure> {
        account->appleUserID = uid;
        if (const auto error = m_accounts->save())
            return AuthFailure::withMessage(AuthFailure::Source::Store, error->message);
        completeLogin(account);
        return std::nullopt;
    };

    std::optional<QString> shared;
    if (credential.email) {
        shared = cleanEmail(*credential.email);
        if (shared && shared->isEmpty())
            shared.reset();
    }
    if (shared) {
        if (const AccountRef existing = findAccountByEmail(*shared))
            return link(existing);
    }

    QStringList parts;
    if (credential.givenName)
        parts.append(*credential.givenName);
    if (credential.familyName)
        parts.append(*credential.familyName);
    QString name = cleanText(parts.join(QLatin1Char(' ')), kNameMax);
    if (name.isEmpty())
        name = kListener;
    const QString email = shared.value_or(applePlaceholderEmail(uid));
    // The placeholder is made from the identifier alone, so an account holding it is this
    // listener's whose link was lost; inserting over it would wipe its profile.
    if (const AccountRef existing = findAccountByEmail(email))
        return link(existing);

    auto account = std::make_shared<Account>(email, name, QString(), QString(), QString(), QString(), uid,
                                             QStringLiteral("apple"), Clock::now());
    takeKnownProfile(*account);
    m_accounts->insert(account);
    if (const auto error = m_accounts->save())
        return AuthFailure::withMessage(AuthFailure::Source::Store, error->message);
    completeLogin(account);
    return std::nullopt;
}

// ---- Google sign-in ----

AuthTask *AppState::signInWithGoogle(QObject *owner)
{
    if (!m_accounts) {
        AuthTask *task = newTask(owner);
        task->fail(AuthFailure::of(AuthError::storeUnavailable));
        return task;
    }
    const quint64 generation = beginSignIn();
    AuthTask *task = newTask(owner);
    const QPointer<AuthTask> report(task);
    GoogleOAuth &google = m_google ? *m_google : GoogleOAuth::shared();
    m_googleWaiting = &google;
    // The browser wait belongs to the task: closing the screen that started it cancels it.
    google.signIn(task, [this, generation, report](const GoogleOAuth::Outcome<GoogleSignInResult> &outcome) {
        if (!isCurrentSignIn(generation)) {
            if (report)
                report->drop();
            return;
        }
        m_googleWaiting.clear();
        if (!report)
            return;
        if (const auto *error = std::get_if<GoogleOAuth::Error>(&outcome)) {
            report->fail(AuthFailure::ofGoogle(*error));
            return;
        }
        continueGoogleSignIn(std::get<GoogleSignInResult>(outcome), generation, report);
    });
    return task;
}

void AppState::continueGoogleSignIn(const GoogleSignInResult &google, quint64 generation, QPointer<AuthTask> task)
{
    const std::optional<QString> address = cleanEmail(google.email);
    if (!address || address->isEmpty()) {
        if (task)
            task->fail(AuthFailure::ofGoogle(GoogleOAuth::Error::of(GoogleOAuth::OAuthError::Case::missingEmail)));
        return;
    }
    const QString e = *address;
    // Never fails: without a backend session the listener goes on, on this device, and is
    // told so with a "Try again" that sends the exchange again.
    backend().signInWithGoogle(google.idToken, this, [this, generation, e, name = google.name, idToken = google.idToken, task] {
        if (!isCurrentSignIn(generation)) {
            releaseStaleSession(*this, e);
            if (task)
                task->drop();
            return;
        }
        auto saySoIfOffline = [this, e, idToken](const AccountRef &account) {
            if (!m_cloud->sessionBelongsTo(e))
                setAccountOnDeviceOnly(PendingSignup{account->name, e, QString(), idToken});
        };
        if (const AccountRef existing = findAccountByEmail(e)) {
            completeLogin(existing);
            saySoIfOffline(existing);
            if (task)
                task->succeed();
            return;
        }
        auto account = std::make_shared<Account>(e, name.isEmpty() ? kListener : name, QString(), QString(), QString(),
                                                 QString(), std::nullopt, QStringLiteral("google"), Clock::now());
        takeKnownProfile(*account);
        m_accounts->insert(account);
        if (const auto error = m_accounts->save()) {
            if (task)
                task->fail(AuthFailure::withMessage(AuthFailure::Source::Store, error->message));
            return;
        }
        completeLogin(account);
        saySoIfOffline(account);
        if (task)
            task->succeed();
    });
}

// ---- Password reset ----

AuthTask *AppState::requestPasswordReset(const QString &email, QObject *owner)
{
    // Not a sign-in: it neither drops nor is dropped by one.
    auto *task = new AuthTask(m_signInGeneration, owner, this);
    const std::optional<QString> address = cleanEmail(email);
    if (!address || !isValidEmail(*address)) {
        task->succeed();
        return task;
    }
    const QPointer<AuthTask> report(task);
    backend().recoverPassword(*address, this, [report](const FirebaseService::Result<> &r) {
        if (!report)
            return;
        // A refusal stays silent (it would tell who has an account); an outage is no "sent".
        if (!r.ok() && r.error().unreachable())
            report->fail(AuthFailure::of(AuthError::serverUnreachable));
        else
            report->succeed();
    });
    return task;
}

// ---- Log-out ----

void AppState::logOut()
{
    const PersistWriter::Step step(m_writer);
    beginSignIn(); // running sign-ins, the pull and waiting pushes are dropped
    setAccountOnDeviceOnly(std::nullopt); // and with it the password kept for the retry
    forgetSession();
    backend().signOut();
    // Signed out before the profile empties: the root view never sees a signed-in listener
    // without a username, and nothing of the emptied profile is mirrored.
    setLoggedIn(false);
    setUser(UserProfile());
}

} // namespace sorvane
