// Profile set-up and edits, the password change and the avatar.

#include "state/AppState.h"

#include "platform/log/Log.h"
#include "services/FirebaseService.h"
#include "state/AvatarImage.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace sorvane {

ProfileError ProfileError::of(Kind kind)
{
    // The account errors show the same texts as under the sign-in forms.
    switch (kind) {
    case Kind::WeakPassword:
        return {kind, describe(AuthError::weakPassword)};
    case Kind::InvalidUsername:
        return {kind, describe(AuthError::invalidUsername)};
    case Kind::UsernameTaken:
        return {kind, describe(AuthError::usernameTaken)};
    case Kind::StoreUnavailable:
        return {kind, describe(AuthError::storeUnavailable)};
    case Kind::Unread:
        return {kind, QStringLiteral("Your profile hasn't loaded from the server yet. Try again once it has.")};
    case Kind::SaveFailed:
    case Kind::Backend:
        break;
    }
    return {kind, QString()}; // these carry the store's or the backend's message
}

namespace {

// Who is signed in, as far as a late result cares: a log-out or another sign-in changes it,
// also when the same listener signs in again (the backend session is then a new one).
struct SignedIn {
    bool loggedIn = false;
    QString email;
    quint64 backendSession = 0;

    bool operator==(const SignedIn &) const = default;
};

SignedIn signedIn(const AppState &state)
{
    return {state.isLoggedIn(), state.isLoggedIn() ? state.user().email : QString(),
            state.backend().sessionGeneration()};
}

// What the password sheet shows for a failed backend call: the client's own sentences only,
// never the backend's or the network library's wording.
QString passwordFailureText(const FirebaseService::AuthError &error)
{
    if (error.unreachable())
        return describe(AuthError::serverUnreachable);
    if (error.code == QLatin1String("same_password"))
        return QStringLiteral("New password must be different from the current one");
    if (error.backendText)
        return QStringLiteral("Couldn't change the password. Try again.");
    return error.message;
}

// Completions never run inside the call that was given them.
void later(const QObject *owner, std::function<void()> fn) { QTimer::singleShot(0, owner, std::move(fn)); }

bool isJpeg(const QByteArray &bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

// Pixels per point of the screen the app shows on; 1 without a screen.
double screenScale()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    const QScreen *screen = app ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Calls a QML callback with the arguments, while its owner lives.
void callBack(const QPointer<QObject> &owner, QJSValue done, const QJSValueList &arguments)
{
    if (!owner || !done.isCallable())
        return;
    const QJSValue result = done.call(arguments);
    if (result.isError())
        log::write(QStringLiteral("[AppState] Callback failed: ") + result.toString());
}

// Makes the avatar JPEG on a worker thread, then uploads it for the listener who picked it.
void uploadPicture(AppState *state, std::function<std::optional<QByteArray>()> make, const QObject *owner,
                   std::function<void(AvatarPictureOutcome)> done)
{
    const SignedIn picker = signedIn(*state);
    const QPointer<const QObject> caller(owner ? owner : state);
    // Owned by the state, not by the screen: closing the editor does not stop the upload.
    auto *watcher = new QFutureWatcher<std::optional<QByteArray>>(state);
    QObject::connect(watcher, &QFutureWatcher<std::optional<QByteArray>>::finished, state,
                     [state, watcher, picker, caller, done] {
                         watcher->deleteLater();
                         if (signedIn(*state) != picker)
                             return; // picked by whoever was signed in before
                         const std::optional<QByteArray> jpeg = watcher->result();
                         if (!jpeg) {
                             if (caller)
                                 done(AvatarPictureOutcome::Unreadable);
                             return;
                         }
                         state->uploadAvatar(*jpeg, state, [caller, done](bool stored) {
                             if (caller)
                                 done(stored ? AvatarPictureOutcome::Stored : AvatarPictureOutcome::NotStored);
                         });
                     });
    watcher->setFuture(QtConcurrent::run(std::move(make)));
}

// The username checks of profile set-up and edit: the pattern, then whether another account
// has it (keeping one's own is always allowed).
std::optional<ProfileError> checkUsername(AccountStore &store, const Account &account, const QString &cleaned)
{
    if (!AppState::isValidUsername(cleaned))
        return ProfileError::of(ProfileError::Kind::InvalidUsername);
    if (cleaned != account.username && store.fetchByUsername(cleaned))
        return ProfileError::of(ProfileError::Kind::UsernameTaken);
    return std::nullopt;
}

// Applies a profile change to the account, saves it and publishes the profile. A failed save
// puts the record back as it is on disk, or a later save of anything else would write the
// change that was just reported as failed.
ProfileResult saveProfile(AppState &state, AccountStore &store, Account &account,
                          const std::function<void(Account &)> &change)
{
    const Account before = account;
    change(account);
    if (const auto error = store.save()) {
        account = before;
        return ProfileError::withMessage(ProfileError::Kind::SaveFailed, error->message);
    }
    state.setUser(account.profile());
    return {};
}

} // namespace

// ---- Profile ----

ProfileResult AppState::completeProfile(const QString &username, const QString &bio)
{
    AccountStore *store = accountStore();
    const AccountRef account = currentAccount();
    if (!store || !account)
        return ProfileError::of(ProfileError::Kind::StoreUnavailable);
    if (m_profileUnread || m_readingProfile)
        return ProfileError::of(ProfileError::Kind::Unread);

    const QString u = cleanUsername(username);
    if (const auto refused = checkUsername(*store, *account, u))
        return *refused;
    const QString b = cleanText(bio, kBioMax);
    return saveProfile(*this, *store, *account, [&](Account &a) {
        a.username = u;
        a.bio = b;
    });
}

ProfileResult AppState::updateProfile(const QString &name, const QString &username, const QString &bio)
{
    AccountStore *store = accountStore();
    const AccountRef account = currentAccount();
    if (!store || !account)
        return ProfileError::of(ProfileError::Kind::StoreUnavailable);

    // The fields show the device's placeholders: saved, they would replace the backend's.
    if (m_profileUnread)
        return ProfileError::of(ProfileError::Kind::Unread);
    const QString n = cleanText(name, kNameMax);
    const QString u = cleanUsername(username);
    if (const auto refused = checkUsername(*store, *account, u))
        return *refused;
    // There is no error of its own for an empty name.
    if (n.isEmpty())
        return ProfileError::of(ProfileError::Kind::InvalidUsername);
    const QString b = cleanText(bio, kBioMax);
    return saveProfile(*this, *store, *account, [&](Account &a) {
        a.name = n;
        a.username = u;
        a.bio = b;
    });
}

// ---- Password ----

void AppState::changePassword(const QString &newPassword, const QObject *owner,
                              std::function<void(const ProfileResult &)> done)
{
    const QPointer<const QObject> caller(owner ? owner : this);
    if (!isStrongPassword(newPassword)) {
        later(caller, [done] { done(ProfileError::of(ProfileError::Kind::WeakPassword)); });
        return;
    }
    const SignedIn starter = signedIn(*this);
    // Bound to the state: the local hash follows the backend even when the sheet is gone.
    backend().updatePassword(newPassword, this,
                             [this, starter, caller, newPassword, done](const FirebaseService::Result<> &answer) {
                                 if (signedIn(*this) != starter)
                                     return; // changed for whoever was signed in before
                                 if (!answer.ok()) {
                                     if (caller)
                                         done(ProfileError::withMessage(ProfileError::Kind::Backend,
                                                                        passwordFailureText(answer.error())));
                                     return;
                                 }
                                 if (const AccountRef account = currentAccount()) {
                                     account->salt = Account::makeSalt();
                                     account->passwordHash = Account::hashPassword(newPassword, account->salt);
                                     accountStore()->save(); // a failure is logged by the store and ignored
                                 }
                                 if (caller)
                                     done({});
                             });
}

void AppState::changePassword(const QString &newPassword, QObject *owner, const QJSValue &done)
{
    // Without an owner the callback is bound to the state itself.
    const QPointer<QObject> guard(owner ? owner : this);
    changePassword(newPassword, guard.data(), [guard, done](const ProfileResult &result) {
        callBack(guard, done, {QJSValue(result.error())});
    });
}

// ---- Avatar ----

void AppState::uploadAvatar(const QByteArray &jpeg, const QObject *owner, std::function<void(bool)> done)
{
    const QPointer<const QObject> caller(owner ? owner : this);
    const SignedIn uploader = signedIn(*this);
    // Nobody to give the picture to, or not a JPEG: nothing is sent.
    if (!uploader.loggedIn || !isJpeg(jpeg)) {
        later(caller, [done] { done(false); });
        return;
    }
    // Bound to the state: closing the editor does not stop the upload.
    backend().uploadAvatar(uploader.email, jpeg, this,
                           [this, uploader, caller, done](const std::optional<QString> &url) {
                               if (signedIn(*this) != uploader)
                                   return; // the picture of whoever was signed in before
                               if (url)
                                   updateAvatar(*url);
                               if (caller)
                                   done(url.has_value());
                           });
}

void AppState::uploadAvatarImage(const QByteArray &imageData, const QObject *owner,
                                 std::function<void(AvatarPictureOutcome)> done)
{
    const double scale = screenScale();
    uploadPicture(this, [imageData, scale] { return AvatarImage::fromData(imageData, scale); }, owner,
                  std::move(done));
}

void AppState::uploadAvatarImage(const QUrl &file, QObject *owner, const QJSValue &done)
{
    const QPointer<QObject> guard(owner ? owner : this);
    const auto report = [guard, done](AvatarPictureOutcome outcome) {
        callBack(guard, done,
                 {QJSValue(outcome == AvatarPictureOutcome::Stored),
                  QJSValue(outcome == AvatarPictureOutcome::Unreadable ? unreadableImageText()
                           : outcome == AvatarPictureOutcome::NotStored ? uploadFailedText()
                                                                        : QString())});
    };
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    const double scale = screenScale();
    uploadPicture(this, [path, scale] { return AvatarImage::fromFile(path, scale); }, guard.data(), report);
}

void AppState::updateAvatar(const QString &url)
{
    // Avatars load over http(s) only; while signed out there is no profile to change.
    if (!isLoggedIn() || (!url.isEmpty() && !isWebAddress(url)))
        return;
    UserProfile profile = user();
    profile.avatarURL = url;
    setUser(profile);
    if (const AccountRef account = currentAccount()) {
        account->avatarURL = url;
        accountStore()->save(); // a failure is logged by the store and ignored
    }
}

} // namespace sorvane
