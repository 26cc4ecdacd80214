#pragma once

#include "model/Records.h"
#include "state/Account.h"
#include "state/AuthTask.h"
#include "state/CloudSnapshot.h"
#include "state/PersistWriter.h"
#include "state/ProfileResult.h"
#include "state/RecordListModel.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace sorvane {

class CloudMirror;
class FirebaseService;
struct AppleIDCredential;
struct LibraryRow;
template <typename Row>
struct RowRead;
struct StoredValues;
struct UserRow;

// An e-mail sign-up that the backend accepted and that waits for the address to be
// confirmed. Memory only. The password is a plain member, not a property, so QML never
// sees it.
struct PendingSignup {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString email MEMBER email CONSTANT)
public:
    QString name;
    QString email;
    QString password;
    // A Google sign-in that stayed on this device: the ID token to exchange again (memory only).
    QString googleIdToken;

    bool operator==(const PendingSignup &) const = default;
};

// The mirrored values start-up found nothing readable for (absent, unreadable, out of range):
// each took its default, which is no change of the listener's.
struct StoredFallbacks {
    bool recentlyPlayed = false;
    bool playlists = false;
    bool savedAlbums = false;
    bool followedArtists = false;
    bool streak = false;
    bool lastListened = false;
};

// The application's single state: session, onboarding, library, history and streak.
//
// Every persisted property writes its stored form back on every assignment (also when the
// value did not change); the mirrored ones then call syncToCloud(). The writes go through a
// background writer (PersistWriter) to the same settings file as SettingsStore::shared():
// encoding a 10,000-song library takes about 100 ms and the settings file is rewritten whole
// on each write, neither of which may run on the main thread during a like. The same writer
// writes the settings screens' changes made through SettingsStore::shared(). flushPending()
// (called at aboutToQuit and from the destructor) puts everything on disk.
//
// Lists reach QML as list models (RecordListModel) rather than QVariantLists: a like then
// reports one changed row of `playlists` instead of handing QML a new list of every playlist
// with all its songs. Each model property notifies on every assignment of its list, so a
// binding that calls isLiked()/isAlbumSaved()/... can depend on it by reading the property,
// e.g. `{ appState.playlists; return appState.isLiked(song) }`.
//
// All of it lives on the main thread.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(sorvane::UserProfile user READ user NOTIFY userChanged)
    Q_PROPERTY(QStringList selectedGenres READ selectedGenres WRITE setSelectedGenres NOTIFY selectedGenresChanged)
    Q_PROPERTY(QStringList recentSearches READ recentSearches WRITE setRecentSearches NOTIFY recentSearchesChanged)
    Q_PROPERTY(sorvane::RecordListModel *recentlyPlayed READ recentlyPlayedModel NOTIFY recentlyPlayedChanged)
    Q_PROPERTY(sorvane::RecordListModel *playlists READ playlistsModel NOTIFY playlistsChanged)
    Q_PROPERTY(sorvane::RecordListModel *savedAlbums READ savedAlbumsModel NOTIFY savedAlbumsChanged)
    Q_PROPERTY(sorvane::RecordListModel *followedArtists READ followedArtistsModel NOTIFY followedArtistsChanged)
    Q_PROPERTY(sorvane::RecordListModel *downloadedSongs READ downloadedSongsModel NOTIFY downloadedSongsChanged)
    Q_PROPERTY(qint64 listeningStreak READ listeningStreak NOTIFY listeningStreakChanged)
    Q_PROPERTY(QDateTime lastListenedDate READ lastListenedDateOrInvalid NOTIFY lastListenedDateChanged)
    Q_PROPERTY(QVariant pendingVerification READ pendingVerificationVariant WRITE setPendingVerificationVariant NOTIFY pendingVerificationChanged)
    Q_PROPERTY(bool needsProfileSetup READ needsProfileSetup NOTIFY needsProfileSetupChanged)
    Q_PROPERTY(bool isAccountOnDeviceOnly READ isAccountOnDeviceOnly NOTIFY accountOnDeviceOnlyChanged)
    Q_PROPERTY(bool isSignInOnDeviceOnly READ isSignInOnDeviceOnly NOTIFY accountOnDeviceOnlyChanged)
    Q_PROPERTY(bool isProfileUnread READ isProfileUnread NOTIFY cloudReadChanged)
    Q_PROPERTY(bool isLibraryUnread READ isLibraryUnread NOTIFY cloudReadChanged)
    Q_PROPERTY(bool cloudReadWaitsForSignIn READ cloudReadWaitsForSignIn NOTIFY cloudReadChanged)
    Q_PROPERTY(QString libraryKeptOnDevice READ libraryKeptOnDevice NOTIFY libraryKeptOnDeviceChanged)
    Q_PROPERTY(bool accountStoreWasDamaged READ accountStoreWasDamaged CONSTANT)

public:
    using PendingSignup = sorvane::PendingSignup;

    // Stored keys.
    static constexpr auto kSessionKey = "sorvane.session";
    static constexpr auto kOnboardedKey = "sorvane.onboarded";
    static constexpr auto kGenresKey = "sorvane.genres";
    static constexpr auto kRecentSearchesKey = "sorvane.recentSearches";
    static constexpr auto kRecentlyPlayedKey = "sorvane.recentlyPlayed";
    static constexpr auto kPlaylistsKey = "sorvane.playlists";
    static constexpr auto kSavedAlbumsKey = "sorvane.savedAlbums";
    static constexpr auto kFollowedArtistsKey = "sorvane.followedArtists";
    static constexpr auto kDownloadedSongsKey = "sorvane.downloadedSongs";
    static constexpr auto kStreakKey = "sorvane.listeningStreak";
    static constexpr auto kLastListenedKey = "sorvane.lastListenedDate";
    // Per listener, what their backend rows hold (ListenerRecord): the prefix, then an id
    // made from the e-mail. And whose values the device's lists, streak and last day are.
    static constexpr auto kCloudRecordPrefix = "sorvane.cloud.";
    static constexpr auto kCloudHolderKey = "sorvane.cloudHolder";
    // Earlier versions' forms of the same, read once and removed.
    static constexpr auto kUnsyncedKey = "sorvane.unsynced";
    static constexpr auto kCloudReadKey = "sorvane.cloudRead";
    // Values an earlier version left with unsent changes of one of several listeners, nobody
    // knows whose: kept on the device in the record's form (the candidates as its e-mail, the
    // values aside), never sent.
    static constexpr auto kCloudUnclaimedKey = "sorvane.cloudUnclaimed";
    // A read's profile, written before the account store takes it (see takeCloudRows).
    static constexpr auto kCloudProfileStepKey = "sorvane.cloudProfileStep";

    // Caps of entered text, in user-perceived characters.
    static constexpr int kEmailMax = 120;
    static constexpr int kNameMax = 60;
    static constexpr int kUsernameMax = 24;
    static constexpr int kBioMax = 300;
    static constexpr int kPlaylistNameMax = 60;
    static constexpr int kSearchTermMax = 80;
    static constexpr int kPasswordMin = 8;
    static constexpr int kRecentSearchesMax = 10;
    static constexpr int kRecentlyPlayedMax = 12;

    static constexpr auto kLikedSongsName = "Liked songs";

    // Loads every stored value and restores a saved session from the local account store
    // (nothing reaches the backend). `accountStorePath` empty: the default location.
    explicit AppState(const QString &accountStorePath = QString(), QObject *parent = nullptr);
    ~AppState() override;

    // Starts decoding the shared store's values on a worker thread, so that a large library
    // is read while the rest of start-up goes on; the next AppState made on that store takes
    // the result (waiting for it if need be) instead of decoding on its own thread. Reads only.
    static void preloadStoredValues();

    // ---- Published values ----
    bool hasCompletedOnboarding() const { return m_onboarded; }
    void setHasCompletedOnboarding(bool value);

    bool isLoggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool value);

    const UserProfile &user() const { return m_user; }
    void setUser(const UserProfile &profile); // mirrored

    QStringList selectedGenres() const { return m_genres; }
    void setSelectedGenres(const QStringList &genres);

    QStringList recentSearches() const { return m_recentSearches; }
    void setRecentSearches(const QStringList &searches);

    const QList<Song> &recentlyPlayed() const { return m_recentlyPlayed->items(); }
    void setRecentlyPlayed(const QList<Song> &songs); // mirrored

    const QList<Playlist> &playlists() const { return m_playlistList; }
    void setPlaylists(const QList<Playlist> &playlists); // mirrored

    const QList<AlbumItem> &savedAlbums() const { return m_savedAlbums->items(); }
    void setSavedAlbums(const QList<AlbumItem> &albums); // mirrored

    const QList<ArtistItem> &followedArtists() const { return m_followedArtists->items(); }
    void setFollowedArtists(const QList<ArtistItem> &artists); // mirrored

    const QList<Song> &downloadedSongs() const { return m_downloadedSongs->items(); }
    void setDownloadedSongs(const QList<Song> &songs);

    qint64 listeningStreak() const { return m_streak; }
    void setListeningStreak(qint64 days); // mirrored

    std::optional<QDateTime> lastListenedDate() const { return m_lastListened; }
    void setLastListenedDate(const std::optional<QDateTime> &moment); // mirrored

    std::optional<PendingSignup> pendingVerification() const { return m_pending; }
    void setPendingVerification(const std::optional<PendingSignup> &pending);

    // Signed in with no username yet: the profile set-up screen comes first.
    // Not while the backend's profile could not be read or is being read: the listener may
    // well have a username there, and a set-up would put the device's placeholder over it.
    bool needsProfileSetup() const
    {
        return m_loggedIn && m_user.username.isEmpty() && !m_profileUnread && !m_readingProfile;
    }

    // QML views of the lists.
    RecordListModel *recentlyPlayedModel() const { return m_recentlyPlayed; }
    RecordListModel *playlistsModel() const { return m_playlists; }
    RecordListModel *savedAlbumsModel() const { return m_savedAlbums; }
    RecordListModel *followedArtistsModel() const { return m_followedArtists; }
    RecordListModel *downloadedSongsModel() const { return m_downloadedSongs; }

    // The library screen's first-appearance seeding assigns these from QML; entries that are
    // not albums (artists) are skipped.
    Q_INVOKABLE void assignSavedAlbums(const QVariantList &albums);
    Q_INVOKABLE void assignFollowedArtists(const QVariantList &artists);

    // ---- Library, history, streak ----
    Q_INVOKABLE bool isDownloaded(const sorvane::Song &song) const;
    Q_INVOKABLE void addDownload(const sorvane::Song &song);
    Q_INVOKABLE void removeDownload(const sorvane::Song &song);

    // The first playlist marked as liked songs, or a fresh unstored one when there is none.
    Q_INVOKABLE sorvane::Playlist likedPlaylist() const;
    Q_INVOKABLE bool isLiked(const sorvane::Song &song) const;
    Q_INVOKABLE void toggleLike(const sorvane::Song &song);

    Q_INVOKABLE bool isAlbumSaved(const sorvane::AlbumItem &album) const;
    Q_INVOKABLE void toggleSaveAlbum(const sorvane::AlbumItem &album);

    Q_INVOKABLE bool isFollowing(qint64 artistId) const;
    Q_INVOKABLE void toggleFollow(const sorvane::ArtistItem &artist);

    Q_INVOKABLE void createPlaylist(const QString &name);
    Q_INVOKABLE void renamePlaylist(const QString &playlistId, const QString &name);
    void renamePlaylist(const QUuid &playlistId, const QString &name);
    Q_INVOKABLE void addSong(const sorvane::Song &song, const QString &playlistId);
    void addSong(const Song &song, const QUuid &playlistId);

    Q_INVOKABLE void addRecentSearch(const QString &term);
    Q_INVOKABLE void removeRecentSearch(const QString &term);

    // Called for every song the player starts.
    void recordPlay(const Song &song);
    void updateStreak();

    // ---- Session and hooks for the account flows ----
    // The local account store, or nullptr when it could not be opened.
    AccountStore *accountStore() const { return m_accounts.get(); }
    // The account store was found damaged at start and began anew: the listener is told once.
    bool accountStoreWasDamaged() const { return m_accounts && m_accounts->wasDamaged(); }
    // "sorvane.session": the e-mail of the signed-in account.
    void saveSession(const QString &email);
    void forgetSession();

    // Asks for a backend mirror of the current state; sends nothing while signed out.
    // The mirroring is installed with setMirror(); without one nothing is sent.
    void syncToCloud();
    using Mirror = std::function<void(const CloudSnapshot &)>;
    void setMirror(Mirror mirror);

    // Puts every pending write on disk (blocks).
    void flushPending();

    // ---- Backend mirroring (AppStateMirror.cpp) ----
    // The backend client of the sign-in flows and the mirror: FirebaseService::shared()
    // unless another is set (tests). Set it before any flow starts.
    void setBackend(FirebaseService *backend);
    FirebaseService &backend() const;
    CloudMirror *cloudMirror() const { return m_cloud; }

    // After every sign-in: reads the account's "users" and "libraries" rows and puts the
    // listener's changes on top of them (cloudmerge): what differs between the device's values
    // and the listener's reference (CloudMirror, ListenerRecord). With nothing changed here
    // the backend's rows replace the profile fields, the streak, the last listening day and,
    // column by column, the four lists (a missing or unreadable column keeps the local list).
    // Pushes are held while it runs; then one push sends what differs from the rows read.
    // One read at a time; a read counts only when it was sent and answered under the
    // listener's own session. Dropped when the listener logs out or another sign-in starts.
    //
    // A row whose read failed is not written at all and is read again with a growing delay
    // while the session lasts, and at the listener's next backend sign-in; until then the
    // screens say the device's copy is shown (isProfileUnread, isLibraryUnread).
    void pullFromCloud(const AccountRef &account);

    // The signed-in listener's backend rows could not be read yet: the screens say that
    // what they show is this device's copy. Reads are tried again by themselves; this
    // tries at once (a read already out answers instead).
    bool isProfileUnread() const { return m_profileUnread; }
    bool isLibraryUnread() const { return m_libraryUnread; }
    Q_INVOKABLE void retryCloudRead();
    // Without a backend session (after a restart) nothing can be read until the listener
    // signs in again: the screens offer that (signInToReadCloud signs out to the sign-in).
    bool cloudReadWaitsForSignIn() const { return m_cloudWaitsForSignIn; }
    Q_INVOKABLE void signInToReadCloud();
    // The signed-in listener's library columns that the backend holds in a form this version
    // cannot read (read again twice, then left to the backend): the sentence that says so,
    // empty when there are none or the library is still to be read.
    QString libraryKeptOnDevice() const { return m_libraryKeptOnDevice; }
    // Marks the signed-in listener's rows as owing a read or not, as a failed read does; it
    // sets no reference and reads nothing. Signed out, only the screens' notices change.
    void setCloudUnread(bool profile, bool library);
    // Whether `email` has changes the backend has not confirmed: the device holds their
    // values and they differ from the listener's reference, or they were put aside.
    bool hasUnconfirmedChanges(const QString &email) const;

private:
    void installCloudMirror();
    // Shared with the reads that precede a backend sign-in (which publish no profile).
    void applyUserRow(Account &account, const UserRow &row, bool publishProfile);
    // The row's profile columns into the account, saved (and shown when `publishProfile`).
    void applyProfile(Account &account, const UserRow &row, bool publishProfile);
    void applyLibraryRow(const LibraryRow &row);

    FirebaseService *m_backend = nullptr;
    CloudMirror *m_cloud = nullptr;
    bool m_profileUnread = false;
    bool m_libraryUnread = false;
    bool m_cloudWaitsForSignIn = false;
    bool m_readingProfile = false;             // a read of the users row is out
    std::optional<quint64> m_cloudReading;     // the sign-in whose read is out
    QString m_cloudHolder;                     // whose values the device holds (lower-case)
    StoredFallbacks m_fellBack;                // what start-up could not read; used once, at start
    QString m_libraryKeptOnDevice;
    // How often this sign-in has read a row again because a column came in a form this
    // version cannot read; back to 0 once the row reads whole.
    struct UnreadableRereads {
        quint64 signIn = 0;
        int users = 0;
        int libraries = 0;
    };
    UnreadableRereads m_unreadableRereads;

    CloudSnapshot cloudSnapshot() const;
    // The device's values as `account`'s: its own profile with the device-wide rest.
    CloudSnapshot deviceFor(const Account &account) const;
    // Makes the device's lists, streak and last day `account`'s (see CloudMirror).
    void takeDeviceFor(const Account &account);
    void setDeviceWide(const CloudSnapshot &values);
    void setCloudHolder(const QString &email);
    void readCloudRows(const AccountRef &account, quint64 generation, std::function<void()> then);
    void takeCloudRows(const AccountRef &account, quint64 generation, quint64 session,
                       const std::optional<RowRead<UserRow>> &users, const std::optional<RowRead<LibraryRow>> &library,
                       std::function<void()> then);
    bool isCloudReading() const { return m_cloudReading == m_signInGeneration; }
    void setReadingProfile(bool reading);
    void storeCloudRecord(const QString &email);
    void loadCloudRecords();
    void migrateCloudKeys();
    bool journalProfileStep(const Account &account, const UserRow &merged, const UserRow &reference);
    void rollProfileStepForward();
    void takeFallbacksAsUnchanged();
    void takeKnownProfile(Account &account);
    void refreshCloudUnread();
    // Sets the flags, telling nobody; true when they changed.
    bool assignCloudUnread();
    void refreshLibraryKeptOnDevice();

public:

    // ---- Sign-in and account flows (AppStateAuth.cpp) ----
    // The asynchronous flows return an AuthTask (see AuthTask.h) that belongs to `owner`
    // and reports once, later, with the text to show or the answer. Their effects on the
    // state are bound to the state itself: a result that arrives after a log-out or after
    // another sign-in started is dropped (the sign-in generation below), never applied to
    // whoever is signed in by then. Backend errors are logged as "[AppState] Auth failed: ..."
    // and decided locally as described at each flow.
    using AuthError = sorvane::AuthError;

    // E-mail log-in: the backend first; when it refuses or cannot be reached, the password
    // of a local account with that address (offline use). Fails with storeUnavailable,
    // invalidCredentials, or serverUnreachable when the backend did not refuse the
    // credentials itself (no answer, an outage, an answer that is not its own) and this
    // device holds no account for the address.
    Q_INVOKABLE sorvane::AuthTask *logIn(const QString &email, const QString &password, QObject *owner = nullptr);
    // E-mail sign-up. Signs in at once when the backend grants a session, waits for the
    // address to be confirmed (pendingVerification) when it does not, and signs in on this
    // device only when the backend cannot be reached. Fails with storeUnavailable,
    // invalidEmail, weakPassword, emailTaken, serverUnreachable when something other than
    // the backend answered, or the client's text for another refusal.
    Q_INVOKABLE sorvane::AuthTask *signUp(const QString &name, const QString &email, const QString &password,
                                          QObject *owner = nullptr);
    // Whether the pending sign-up's address is confirmed now (the task's result); signs in
    // and clears pendingVerification when it is. Fails only with serverUnreachable.
    Q_INVOKABLE sorvane::AuthTask *checkVerification(QObject *owner = nullptr);
    // Google sign-in through the browser. Fails with storeUnavailable, Google's own error
    // (a cancel included: `cancelled`) or a store error.
    Q_INVOKABLE sorvane::AuthTask *signInWithGoogle(QObject *owner = nullptr);
    // The listener stopped waiting for the browser: the running Google sign-in ends as
    // cancelled. Any other sign-in or a log-out ends it too.
    Q_INVOKABLE void cancelGoogleSignIn();
    // Asks the system for an Apple ID credential and signs in with it; a system without
    // Apple ID (this desktop) fails with its text.
    Q_INVOKABLE sorvane::AuthTask *signInWithApple(QObject *owner = nullptr);
    // Sign in with Apple with a credential in hand; synchronous, no backend call. Fails with
    // storeUnavailable or a store error.
    std::optional<AuthFailure> signInWithApple(const AppleIDCredential &credential);
    // A sign-up whose request got no answer made the account on this device alone, and a
    // Google sign-in whose ID token the backend did not take (no answer, an outage, an answer
    // without a usable session) went on on this device alone: the listener is told so, once,
    // until the same sign-up or exchange sent again (retrySignUp) reaches the backend, the
    // listener dismisses the notice or signs out. Its password or ID token is held in memory
    // for the retry alone and dropped with the notice.
    bool isAccountOnDeviceOnly() const { return m_deviceOnly.has_value(); }
    // The device-only account came from a Google sign-in, not a sign-up: the account may well
    // exist online already, the device just could not reach it.
    bool isSignInOnDeviceOnly() const { return m_deviceOnly && !m_deviceOnly->googleIdToken.isEmpty(); }
    // Sends the signed-in listener's device-only sign-up again. On success the account is
    // made at the backend as by a sign-up (signed in, or waiting for the confirmed address)
    // and the mirror starts. Fails with serverUnreachable while the backend cannot be
    // reached, emailTaken when it holds the address already, or the client's text for
    // another refusal; the notice stays.
    Q_INVOKABLE sorvane::AuthTask *retrySignUp(QObject *owner = nullptr);
    Q_INVOKABLE void dismissAccountOnDeviceOnly();
    // Asks the backend to mail a reset link; silent about a refusal (the task succeeds),
    // fails with serverUnreachable when the backend could not be asked.
    Q_INVOKABLE sorvane::AuthTask *requestPasswordReset(const QString &email, QObject *owner = nullptr);
    // Forgets the saved session and the backend session and signs out; sends nothing and
    // keeps the library, history and local accounts.
    Q_INVOKABLE void logOut();

    // Ends every successful sign-in: saves the session, publishes the account's profile,
    // signs in and starts the pull.
    // `pulled`: the rows were read just before (a backend sign-in), so no pull follows.
    void completeLogin(const AccountRef &account, bool pulled = false);
    // The local copy of a listener known only to the backend (no local password).
    AccountRef createLocalAccount(const QString &email);

    AccountRef findAccountByEmail(const QString &email) const;
    AccountRef findAccountByAppleUserID(const QString &appleUserID) const;
    bool isUsernameTaken(const QString &username) const;
    // The signed-in listener's local account, if any.
    AccountRef currentAccount() const;

    // Advanced by every sign-in that starts and by log-out; asynchronous results captured
    // under an older value are dropped.
    quint64 signInGeneration() const { return m_signInGeneration; }
    // The Google sign-in in use: GoogleOAuth::shared() unless another is set (tests).
    void setGoogleSignIn(GoogleOAuth *google);

    // The placeholder address of an Apple ID that shares none: "apple." + the whole user
    // identifier without its dots + "@" + the host of the service's web address.
    static QString applePlaceholderEmail(const QString &appleUserID);

private:
    using Done = std::function<void()>;
    quint64 beginSignIn();
    bool isCurrentSignIn(quint64 generation) const { return generation == m_signInGeneration; }
    AuthTask *newTask(QObject *owner);
    void finishRemoteLogin(const QString &email, quint64 generation, Done done);
    void logInLocally(const QString &email, const QString &password, AuthTask *task, bool backendUnreachable);
    void finishSignUp(const QString &name, const QString &email, const QString &password, quint64 generation,
                      QPointer<AuthTask> task);
    // Sends a sign-up (name and address cleaned) and finishes it as the backend answers.
    // `mayStayOnDevice`: no answer makes the account on this device alone.
    AuthTask *sendSignUp(const QString &name, const QString &email, const QString &password, QObject *owner,
                         bool mayStayOnDevice);
    void signUpOffline(const QString &name, const QString &email, const QString &password, QPointer<AuthTask> task);
    AccountRef storeEmailAccount(const QString &name, const QString &email, const QString &password);
    void continueGoogleSignIn(const GoogleSignInResult &google, quint64 generation, QPointer<AuthTask> task);

    void setAccountOnDeviceOnly(const std::optional<PendingSignup> &signup);
    AuthTask *retryGoogleExchange(const AccountRef &account, const QString &idToken, QObject *owner);

    quint64 m_signInGeneration = 0;
    std::optional<PendingSignup> m_deviceOnly;   // the sign-up to send again
    QList<QPointer<AuthTask>> m_authTasks;
    GoogleOAuth *m_google = nullptr;
    QPointer<GoogleOAuth> m_googleWaiting;   // whose browser round trip runs for us

public:

    // ---- Profile and password maintenance (AppStateProfile.cpp) ----
    // They change the signed-in listener's local account and `user` together; every change
    // of `user` asks for a mirror. The backend calls go through FirebaseService::shared().
    // Asynchronous results belong to the sign-in that started them: one that arrives after a
    // log-out or another sign-in is dropped and its completion is not called. Completions run
    // later on the main thread, and only while `owner` lives; the work itself (the upload,
    // the local password hash) does not depend on the owner.

    // Profile set-up after the first sign-in: username and bio.
    Q_INVOKABLE sorvane::ProfileResult completeProfile(const QString &username, const QString &bio);
    // The profile editor's Save. A failed check or save changes nothing.
    Q_INVOKABLE sorvane::ProfileResult updateProfile(const QString &name, const QString &username,
                                                     const QString &bio);

    // Changes the backend password, then the local account's hash with a new salt.
    void changePassword(const QString &newPassword, const QObject *owner,
                        std::function<void(const ProfileResult &)> done);
    // QML: done(error), error being the text to show, empty on success.
    Q_INVOKABLE void changePassword(const QString &newPassword, QObject *owner, const QJSValue &done);

    // Stores JPEG bytes as the avatar; done(true) once the new address is the profile's.
    void uploadAvatar(const QByteArray &jpeg, const QObject *owner, std::function<void(bool)> done);
    // A picked picture: made into the avatar JPEG off the main thread (AvatarImage), then
    // uploaded as above.
    void uploadAvatarImage(const QByteArray &imageData, const QObject *owner,
                           std::function<void(AvatarPictureOutcome)> done);
    // QML, with the picked local file: done(stored, error), error being the text to show
    // when the picture could not be used, else empty.
    Q_INVOKABLE void uploadAvatarImage(const QUrl &file, QObject *owner, const QJSValue &done);

    // The profile's and the local account's avatar address (http or https, or empty).
    Q_INVOKABLE void updateAvatar(const QString &url);

    // ---- Cleaning and validation of entered text ----
    // Drops control, format, unassigned and surrogate code points.
    static QString sanitized(const QString &text);
    // sanitized, trimmed, then cut to `maximum` user-perceived characters.
    static QString cleanText(const QString &text, int maximum);
    static qsizetype characterCount(const QString &text);
    // The cleaned, lower-cased address; nothing when it is longer than kEmailMax (a cut
    // address would be somebody else's).
    static std::optional<QString> cleanEmail(const QString &text);
    static QString cleanUsername(const QString &text);
    static bool isValidEmail(const QString &cleanedEmail);
    static bool isValidUsername(const QString &cleanedUsername);
    static bool isStrongPassword(const QString &password);

signals:
    void cloudReadChanged();
    void libraryKeptOnDeviceChanged();
    void hasCompletedOnboardingChanged();
    void isLoggedInChanged();
    void userChanged();
    void selectedGenresChanged();
    void recentSearchesChanged();
    void recentlyPlayedChanged();
    void playlistsChanged();
    void savedAlbumsChanged();
    void followedArtistsChanged();
    void downloadedSongsChanged();
    void listeningStreakChanged();
    void lastListenedDateChanged();
    void pendingVerificationChanged();
    void needsProfileSetupChanged();
    void accountOnDeviceOnlyChanged();

private:
    void load();
    void apply(StoredValues stored);
    void restoreSession();
    void playlistsAssigned(bool reindex);
    void reindexPlaylists();
    template <typename Change> void withProfileSetupWatch(Change change);

    QDateTime lastListenedDateOrInvalid() const { return m_lastListened.value_or(QDateTime()); }
    QVariant pendingVerificationVariant() const;
    void setPendingVerificationVariant(const QVariant &value);

    bool m_onboarded = false;
    bool m_loggedIn = false;
    UserProfile m_user;
    QStringList m_genres;
    QStringList m_recentSearches;
    QList<Playlist> m_playlistList;
    RecordList<Song> *m_recentlyPlayed;
    RecordList<Playlist> *m_playlists;
    RecordList<AlbumItem> *m_savedAlbums;
    RecordList<ArtistItem> *m_followedArtists;
    RecordList<Song> *m_downloadedSongs;
    qint64 m_streak = 0;
    std::optional<QDateTime> m_lastListened;
    std::optional<PendingSignup> m_pending;

    // Id counts beside the lists, for constant-time membership tests.
    qsizetype m_likedIndex = -1;       // first playlist with isLikedSongs
    QHash<QString, int> m_likedIds;    // song ids in that playlist
    QHash<QString, int> m_downloadIds;
    QHash<qint64, int> m_albumIds;
    QHash<qint64, int> m_artistIds;

    std::unique_ptr<AccountStore> m_accounts;
    Mirror m_mirror;
    PersistWriter *m_writer;
};

} // namespace sorvane

Q_DECLARE_METATYPE(sorvane::PendingSignup)
