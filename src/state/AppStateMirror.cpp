// AppState: the backend mirror of the profile and the library, and the pull after sign-in.

#include "state/AppState.h"

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"
#include "state/CloudLedger.h"
#include "state/CloudMerge.h"
#include "state/CloudMirror.h"
#include "state/PersistWriter.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace sorvane {
namespace {

bool sameEmail(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString recordKey(const QString &email)
{
    const QByteArray digest = QCryptographicHash::hash(email.toLower().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(AppState::kCloudRecordPrefix) + QString::fromLatin1(digest.left(16));
}

// What a row the backend has none of is compared with: what the listener's values were
// counted from before, so that changes made since then stay changes.
template <typename Row>
Row baselineOf(const RowReference<Row> &reference, Row device)
{
    return reference.kind == RowReference<Row>::Kind::Unknown ? std::move(device) : reference.row;
}

// A column in a form this version cannot read may be one garbled answer: the row is read
// again this often in a sign-in before the column is taken for another version's.
constexpr int kUnreadableRereads = 2;

// Whether a row read is read again for a column it could not read (and counts it).
template <typename Row>
bool rereadFor(const std::optional<RowRead<Row>> &read, int &rereads)
{
    if (!read || !read->found())
        return false;
    if (read->row.unreadable.isEmpty()) {
        rereads = 0;
        return false;
    }
    if (rereads >= kUnreadableRereads)
        return false;
    ++rereads;
    return true;
}

// The library's parts the backend holds in a form this version cannot show, said plainly.
QString keptOnDeviceText(const QSet<QString> &unreadable)
{
    namespace columns = backend::columns;
    const std::pair<QLatin1String, const char *> parts[] = {
        {columns::recentlyPlayed.name, "recently played songs"},
        {columns::playlists.name, "playlists"},
        {columns::savedAlbums.name, "saved albums"},
        {columns::followedArtists.name, "followed artists"},
    };
    QStringList named;
    for (const auto &[column, words] : parts)
        if (unreadable.contains(column))
            named.append(QLatin1String(words));
    if (named.isEmpty())
        return {};
    const QString last = named.takeLast();
    const QString list = named.isEmpty() ? last : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("Your %1 on the server are in a form this version can't show. "
                          "Changes you make to them stay on this device.")
        .arg(list);
}

} // namespace

void AppState::installCloudMirror()
{
    m_cloud = new CloudMirror(&backend(), this);
    setMirror([this](const CloudSnapshot &snapshot) {
        // The device's values go to the row of the listener they belong to, no other.
        if (m_cloudHolder.isEmpty() || sameEmail(snapshot.profile.email, m_cloudHolder))
            m_cloud->request(snapshot);
    });
    connect(m_cloud, &CloudMirror::recordChanged, this, &AppState::storeCloudRecord);
    connect(m_cloud, &CloudMirror::recordChanged, this, &AppState::refreshLibraryKeptOnDevice);
    connect(this, &AppState::isLoggedInChanged, this, &AppState::refreshLibraryKeptOnDevice);
    connect(this, &AppState::userChanged, this, &AppState::refreshLibraryKeptOnDevice);
}

void AppState::setBackend(FirebaseService *backend)
{
    m_backend = backend;
    m_cloud->setBackend(&this->backend());
}

FirebaseService &AppState::backend() const { return m_backend ? *m_backend : FirebaseService::shared(); }

CloudSnapshot AppState::cloudSnapshot() const
{
    CloudSnapshot snapshot;
    snapshot.profile = m_user;
    snapshot.listeningStreak = m_streak;
    snapshot.lastListenedDate = m_lastListened;
    snapshot.recentlyPlayed = recentlyPlayed();
    snapshot.playlists = m_playlistList;
    snapshot.savedAlbums = savedAlbums();
    snapshot.followedArtists = followedArtists();
    return snapshot;
}

CloudSnapshot AppState::deviceFor(const Account &account) const
{
    CloudSnapshot snapshot = cloudSnapshot();
    snapshot.profile = account.profile();
    return snapshot;
}

bool AppState::hasUnconfirmedChanges(const QString &email) const
{
    const ListenerRecord record = m_cloud->record(email);
    if (!sameEmail(email, m_cloudHolder))
        return record.aside.has_value();
    const AccountRef account = findAccountByEmail(email);
    const CloudSnapshot device = account ? deviceFor(*account) : cloudSnapshot();
    return ledger::differs(device, record.users) || ledger::differs(device, record.libraries);
}

// ---- Whose values the device holds ----

// The lists, the streak and the last day are the device's, not an account's: they are the
// values of whoever signed in last. When another listener signs in, the one who held them
// keeps any changes the backend never confirmed aside, and gets them back, with the
// reference they were made against, at their own next sign-in; their row never receives
// another listener's values, nor another listener's row theirs. A listener known here gets
// their own values back at once; one new here starts from what the device holds, and what
// they change from then on is theirs.
void AppState::takeDeviceFor(const Account &account)
{
    const QString key = account.email.toLower();
    if (key.isEmpty() || key == m_cloudHolder)
        return;
    const PersistWriter::Step step(m_writer); // the holder, both records and the lists at once
    if (!m_cloudHolder.isEmpty()) {
        ListenerRecord held = m_cloud->record(m_cloudHolder);
        CloudSnapshot device = cloudSnapshot();
        // The profile lives in each listener's account: only the rest is put aside.
        if (const std::optional<UserRow> users = held.users.values())
            for (const backend::columns::Text &column : backend::columns::profile)
                device.profile.*column.profile = *users.*column.row;
        const bool changed = ledger::differs(device, held.users) || ledger::differs(device, held.libraries);
        held.aside = changed ? std::optional(device) : std::nullopt;
        m_cloud->setRecord(m_cloudHolder, held);
    }
    ListenerRecord mine = m_cloud->record(key);
    CloudSnapshot values = deviceFor(account);
    const bool keptAside = mine.aside.has_value();
    if (mine.aside)
        values = *std::exchange(mine.aside, std::nullopt);
    else
        ledger::applyDeviceWide(values, mine.users.values(), mine.libraries.values());
    values.profile = account.profile();
    // A listener new here owns only what they change from now on. Values kept aside against
    // an unknown reference are an earlier version's unsent changes: they all stay changes.
    if (!keptAside && mine.users.kind == RowReference<UserRow>::Kind::Unknown)
        mine.users = RowReference<UserRow>::assumed(ledger::usersOf(values));
    if (!keptAside && mine.libraries.kind == RowReference<LibraryRow>::Kind::Unknown)
        mine.libraries = RowReference<LibraryRow>::assumed(ledger::libraryOf(values));
    m_cloud->setRecord(key, mine);
    setCloudHolder(key);
    setDeviceWide(values);
}

// Assigns what differs, as the backend's own values are assigned.
void AppState::setDeviceWide(const CloudSnapshot &v)
{
    if (v.listeningStreak != m_streak)
        setListeningStreak(v.listeningStreak);
    if (v.lastListenedDate != m_lastListened)
        setLastListenedDate(v.lastListenedDate);
    if (v.recentlyPlayed != recentlyPlayed())
        setRecentlyPlayed(v.recentlyPlayed);
    if (v.playlists != m_playlistList)
        setPlaylists(v.playlists);
    if (v.savedAlbums != savedAlbums())
        setSavedAlbums(v.savedAlbums);
    if (v.followedArtists != followedArtists())
        setFollowedArtists(v.followedArtists);
}

void AppState::setCloudHolder(const QString &email)
{
    m_cloudHolder = email.toLower();
    const QString key = QString::fromLatin1(kCloudHolderKey);
    m_writer->write(key, [key, email = m_cloudHolder](SettingsStore &s) { s.setString(key, email); });
}

// ---- Reading ----

void AppState::pullFromCloud(const AccountRef &account)
{
    if (account)
        readCloudRows(account, m_signInGeneration, {});
}

void AppState::retryCloudRead()
{
    const AccountRef account = currentAccount();
    // A read already out answers for this one too.
    if (!account || isCloudReading())
        return;
    const ListenerRecord record = m_cloud->record(account->email);
    if (record.owesUsers || record.owesLibraries)
        readCloudRows(account, m_signInGeneration, {});
}

void AppState::signInToReadCloud()
{
    if (m_loggedIn && !m_cloud->sessionBelongsTo(m_user.email))
        logOut();
}

void AppState::setReadingProfile(bool reading)
{
    const bool setupBefore = needsProfileSetup();
    m_readingProfile = reading;
    if (needsProfileSetup() != setupBefore)
        emit needsProfileSetupChanged();
}

// Reads the rows this sign-in has not read, or owes, users row first; `then` runs once they
// are applied, before the push that follows them.
void AppState::readCloudRows(const AccountRef &account, quint64 generation, std::function<void()> then)
{
    const QString email = account->email;
    // Only reads under the listener's own session say anything: without it the backend
    // shows no row to anybody. The next backend sign-in reads.
    if (!m_cloud->sessionBelongsTo(email)) {
        refreshCloudUnread();
        if (then)
            then();
        return;
    }
    const quint64 session = backend().sessionGeneration();
    const RowsRead done = m_cloud->rowsRead(email);
    const ListenerRecord record = m_cloud->record(email);
    const bool users = !done.users || record.owesUsers;
    const bool libraries = !done.libraries || record.owesLibraries;
    m_cloudReading = generation;
    m_cloud->mute();
    if (users)
        setReadingProfile(true);
    auto readLibrary = [=, this](std::optional<RowRead<UserRow>> usersRead) {
        if (!libraries) {
            takeCloudRows(account, generation, session, usersRead, std::nullopt, then);
            return;
        }
        backend().fetchLibraryRow(email, this, [=, this](const RowRead<LibraryRow> &library) {
            if (isCurrentSignIn(generation))
                takeCloudRows(account, generation, session, usersRead, library, then);
        });
    };
    if (!users) {
        readLibrary(std::nullopt);
        return;
    }
    backend().fetchUserRow(email, this, [this, generation, readLibrary](const RowRead<UserRow> &read) {
        if (isCurrentSignIn(generation))
            readLibrary(read);
    });
}

// Applies what was read, with the listener's changes on top, and sets the reference to it.
// `users` or `library` absent: not read this time.
void AppState::takeCloudRows(const AccountRef &account, quint64 generation, quint64 session,
                             const std::optional<RowRead<UserRow>> &users,
                             const std::optional<RowRead<LibraryRow>> &library, std::function<void()> then)
{
    const QString email = account->email;
    const PersistWriter::Step step(m_writer); // the merged values and the reference at once
    m_cloudReading.reset();
    // A read sent under the session but answered after it ended (a refused renewal) may
    // have gone out without it: the backend's "no row" would then be nobody's answer.
    const bool counts = m_cloud->sessionBelongsTo(email) && backend().sessionGeneration() == session;
    const CloudSnapshot device = deviceFor(*account);
    ListenerRecord record = m_cloud->record(email);
    RowsRead read = m_cloud->rowsRead(email);
    // A row with a column this version cannot read is taken as a failed read, until it has
    // been read again often enough to tell another version's column from a garbled answer.
    if (m_unreadableRereads.signIn != generation)
        m_unreadableRereads = {generation, 0, 0};
    const bool rereadUsers = counts && rereadFor(users, m_unreadableRereads.users);
    const bool rereadLibrary = counts && rereadFor(library, m_unreadableRereads.libraries);
    // The users row counts as read once its step is safe on disk (journalProfileStep).
    bool usersRead = counts && users && !users->failed() && !rereadUsers;
    if (usersRead) {
        if (users->found()) {
            const bool publish = m_loggedIn && sameEmail(m_user.email, email);
            const UserRow merged = cloudmerge::mergeUsers(record.users.base(), device, users->row);
            const UserRow reference = ledger::withDeviceValues(users->row, merged);
            usersRead = journalProfileStep(*account, merged, reference);
            if (usersRead) {
                applyUserRow(*account, merged, publish);
                record.users = RowReference<UserRow>::of(reference);
            }
        } else {
            record.users = RowReference<UserRow>::missing(baselineOf(record.users, ledger::usersOf(device)));
        }
    }
    if (counts && users)
        record.owesUsers = !usersRead;
    if (counts && library) {
        record.owesLibraries = library->failed() || rereadLibrary;
        if (!record.owesLibraries) {
            if (library->found()) {
                applyLibraryRow(cloudmerge::mergeLibrary(record.libraries.base(), device, library->row));
                record.libraries = RowReference<LibraryRow>::of(ledger::withDeviceValues(library->row, device));
            } else {
                record.libraries = RowReference<LibraryRow>::missing(baselineOf(record.libraries, ledger::libraryOf(device)));
            }
        }
    }
    if (counts) {
        const bool libraryRead = library && !record.owesLibraries;
        read.users |= usersRead;
        read.libraries |= libraryRead;
        m_cloud->rowRead(email, usersRead, libraryRead);
        m_cloud->setRowsRead(email, read);
        // A row read sets its reference anew: nothing to compare.
        m_cloud->setRecord(email, record, !usersRead && !libraryRead);
    }
    setReadingProfile(false);
    refreshCloudUnread();
    if (counts && (record.owesUsers || record.owesLibraries)) {
        const QPointer<AppState> self(this);
        m_cloud->planRead([self, account, generation] {
            if (self && self->isCurrentSignIn(generation) && self->isLoggedIn() && !self->isCloudReading())
                self->readCloudRows(account, generation, {});
        });
    } else if (counts) {
        m_cloud->readDone();
    }
    if (then)
        then();
    // One push for what the listener did meanwhile, and for the changes put on top of a row
    // read or made since a read found none. The mirror sends only what differs.
    const CloudSnapshot now = deviceFor(*account);
    const bool onTop = (read.users && ledger::differs(now, record.users))
        || (read.libraries && ledger::differs(now, record.libraries));
    if (m_cloud->unmute() || onTop)
        syncToCloud();
}

// ---- Stored records ----

void AppState::storeCloudRecord(const QString &email)
{
    const QString key = recordKey(email);
    const ListenerRecord record = m_cloud->record(email);
    if (record.isEmpty()) {
        m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
        return;
    }
    // Encoding a large library takes a while: it is done on the writer's lane.
    m_writer->write(key, [key, email, record](SettingsStore &s) { s.setBytes(key, ledger::encode(email, record)); });
}

// At start, after the session was restored.
void AppState::loadCloudRecords()
{
    const PersistWriter::Step step(m_writer);
    SettingsStore &store = SettingsStore::shared();
    for (const QString &key : store.keys(QString::fromLatin1(kCloudRecordPrefix))) {
        const auto bytes = store.bytesValue(key);
        const auto decoded = bytes ? ledger::decode(*bytes) : std::nullopt;
        if (!decoded || recordKey(decoded->first) != key) {
            log::write(QStringLiteral("[AppState] Unreadable %1; using its default").arg(key));
            continue;
        }
        m_cloud->loadRecord(decoded->first, decoded->second);
    }
    m_cloudHolder = store.stringValue(QString::fromLatin1(kCloudHolderKey)).value_or(QString()).toLower();
    takeFallbacksAsUnchanged();
    rollProfileStepForward();
    migrateCloudKeys();
    if (const AccountRef account = currentAccount())
        takeDeviceFor(*account);
    refreshCloudUnread();
}

// A value start-up could not read (its file missing, emptied or damaged) took its default:
// that is no edit of the listener's. The holder's reference takes the default there, so that
// a read's merge finds no change of theirs in it and the backend's row fills the device, while
// what they change on top of the default still counts. Their other values are left as they are.
void AppState::takeFallbacksAsUnchanged()
{
    const StoredFallbacks fell = std::exchange(m_fellBack, StoredFallbacks());
    if (m_cloudHolder.isEmpty())
        return;
    ListenerRecord record = m_cloud->record(m_cloudHolder);
    const CloudSnapshot device = cloudSnapshot();
    bool changed = false;
    if (record.users.kind != RowReference<UserRow>::Kind::Unknown
        && !record.users.row.unreadable.contains(backend::columns::streak)) {
        UserRow &row = record.users.row;
        if (fell.streak && row.streak != device.listeningStreak) {
            row.streak = device.listeningStreak;
            changed = true;
        }
        if (fell.lastListened && row.lastListened != device.lastListenedDate) {
            row.lastListened = device.lastListenedDate;
            changed = true;
        }
    }
    if (record.libraries.kind != RowReference<LibraryRow>::Kind::Unknown) {
        LibraryRow &row = record.libraries.row;
        backend::forEachListColumn([&](const auto &column, auto listOf) {
            if (listOf(fell) && !row.unreadable.contains(column.name) && listOf(row) != listOf(device)) {
                listOf(row) = listOf(device);
                changed = true;
            }
        });
    }
    if (changed) {
        log::write(QStringLiteral("[AppState] Values that could not be read start from their defaults; "
                                  "the next sign-in takes the backend's for them"));
        m_cloud->setRecord(m_cloudHolder, record, false);
    }
}

// The profile lives in the account store, the rest of a read's step in the settings file. The
// step's profile, its streak and the row's reference are written first, at once, as one value;
// the step's commit removes it. Found at start, the commit never happened: the step's profile
// is taken (unless the listener edited theirs since) with its reference, so the backend's
// values applied are never taken for the listener's changes, nor the old ones kept as such.
// When the disk refuses it, the step is not taken at all.
bool AppState::journalProfileStep(const Account &account, const UserRow &merged, const UserRow &reference)
{
    const QString key = QString::fromLatin1(kCloudProfileStepKey);
    const QString &email = account.email;
    const QJsonObject step{
        {"email", email},
        {"from", backend::usersRow(email, ledger::usersOf(deviceFor(account)))},
        {"to", backend::usersRow(email, merged)},
        {"reference", backend::usersRow(email, reference)},
        {"unreadable", QJsonArray::fromStringList(QStringList(reference.unreadable.cbegin(), reference.unreadable.cend()))},
    };
    // On disk before the account store's save, through the one writer, after what it was
    // asked to write before. Refused, the step is not taken, now or later: the row is read again.
    const QByteArray bytes = QJsonDocument(step).toJson(QJsonDocument::Compact);
    if (!m_writer->commitNow([key, bytes](SettingsStore &s) { s.setBytes(key, bytes); }))
        return false;
    m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
    return true;
}

void AppState::rollProfileStepForward()
{
    const QString key = QString::fromLatin1(kCloudProfileStepKey);
    const auto bytes = SettingsStore::shared().bytesValue(key);
    if (!bytes)
        return;
    m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
    const auto doc = json::parse(*bytes);
    const QJsonObject o = doc && doc->isObject() ? doc->object() : QJsonObject();
    const AccountRef account = findAccountByEmail(o.value("email").toString());
    if (!account || !o.value("from").isObject() || !o.value("to").isObject() || !o.value("reference").isObject())
        return;
    const UserRow from = UserRow::fromRow(o.value("from").toObject());
    const UserRow to = UserRow::fromRow(o.value("to").toObject());
    UserRow reference = UserRow::fromRow(o.value("reference").toObject());
    for (const QJsonValue &column : o.value("unreadable").toArray())
        reference.unreadable.insert(column.toString());
    const UserProfile now = account->profile();
    auto holds = [&now](const UserRow &row) {
        const auto &columns = backend::columns::profile;
        return std::all_of(std::begin(columns), std::end(columns),
                           [&](const backend::columns::Text &c) { return now.*c.profile == row.*c.row; });
    };
    if (holds(from) || holds(to))
        applyProfile(*account, to, m_loggedIn && sameEmail(m_user.email, account->email));
    if (sameEmail(account->email, m_cloudHolder)) {
        setListeningStreak(to.streak);
        setLastListenedDate(to.lastListened);
    }
    ListenerRecord record = m_cloud->record(account->email);
    record.users = RowReference<UserRow>::of(reference);
    record.owesUsers = false;
    m_cloud->setRecord(account->email, record);
}

// Earlier versions kept a list of listeners with unconfirmed changes and, for the listener
// whose read failed last, the rows still owed with the device's values when that read first
// failed (their base). Those values were what the device held when that listener took it:
// the values of the listener before, when one other listener is marked. Each marked listener
// without a base keeps an unknown reference: at their next sign-in every value of theirs
// counts as a change and is merged by id with their rows, never taken as already there.
void AppState::migrateCloudKeys()
{
    SettingsStore &store = SettingsStore::shared();
    const QString unsyncedKey = QString::fromLatin1(kUnsyncedKey);
    const QString windowKey = QString::fromLatin1(kCloudReadKey);
    const auto unsynced = store.bytesValue(unsyncedKey);
    const auto window = store.bytesValue(windowKey);
    if (!unsynced && !window)
        return;
    QStringList marked;
    if (const auto doc = unsynced ? json::parse(*unsynced) : std::nullopt; doc && doc->isArray())
        for (const QJsonValue &v : doc->array())
            if (v.isString() && !v.toString().isEmpty())
                marked.append(v.toString().toLower());
    QString owedBy;
    if (const auto doc = window ? json::parse(*window) : std::nullopt; doc && doc->isObject()) {
        const QJsonObject o = doc->object();
        const QString email = o.value("email").toString().toLower();
        if (!email.isEmpty() && o.value("baseUsers").isObject() && o.value("baseLibraries").isObject()) {
            owedBy = email;
            const UserRow users = UserRow::fromRow(o.value("baseUsers").toObject());
            const LibraryRow lists = LibraryRow::fromRow(o.value("baseLibraries").toObject());
            ListenerRecord record = m_cloud->record(email);
            record.users = RowReference<UserRow>::assumed(users);
            record.libraries = RowReference<LibraryRow>::assumed(lists);
            record.owesUsers = o.value("users").toBool(true);
            record.owesLibraries = o.value("libraries").toBool(true);
            m_cloud->setRecord(email, record);
            QStringList before = marked;
            before.removeAll(email);
            if (before.size() == 1) {
                ListenerRecord earlier = m_cloud->record(before.first());
                if (!earlier.aside && earlier.users.kind == RowReference<UserRow>::Kind::Unknown) {
                    CloudSnapshot values;
                    values.profile.email = before.first();
                    ledger::applyDeviceWide(values, users, lists);
                    earlier.aside = values;
                    m_cloud->setRecord(before.first(), earlier);
                }
            }
        }
    }
    // The device holds the values of the listener signed in, or else of the one a saved
    // session names (the last to sign in, whose account this device no longer has), or else of
    // the one whose read was owed (the last to sign in), or else of the one listener marked.
    if (m_cloudHolder.isEmpty()) {
        const QString session = store.stringValue(QString::fromLatin1(kSessionKey)).value_or(QString()).toLower();
        const QString holder = m_loggedIn           ? m_user.email
                               : !session.isEmpty() ? session
                               : !owedBy.isEmpty()  ? owedBy
                               : marked.size() == 1 ? marked.first()
                                                    : QString();
        if (!holder.isEmpty()) {
            setCloudHolder(holder);
        } else if (marked.size() > 1) {
            // Unsent changes of one of them, and nothing tells whose: sent to nobody's row (the
            // next listener to sign in starts from their own), and kept on the device.
            const QString key = QString::fromLatin1(kCloudUnclaimedKey);
            ListenerRecord unclaimed;
            unclaimed.aside = cloudSnapshot();
            unclaimed.aside->profile = UserProfile();
            const QString candidates = marked.join(QLatin1Char(','));
            m_writer->write(key, [key, candidates, unclaimed](SettingsStore &s) {
                s.setBytes(key, ledger::encode(candidates, unclaimed));
            });
            log::write(QStringLiteral("[AppState] The library on this device holds changes of one of %1 listeners that "
                                      "were never sent, and nothing tells whose: they are kept on this device under %2 "
                                      "and sent to nobody")
                           .arg(marked.size())
                           .arg(key));
        }
    }
    m_writer->write(unsyncedKey, [unsyncedKey, windowKey](SettingsStore &s) {
        s.remove(unsyncedKey);
        s.remove(windowKey);
    });
}

// ---- The notices ----

void AppState::setCloudUnread(bool profile, bool library)
{
    if (!m_loggedIn) {
        // Nobody's rows: the screens alone are told.
        if (std::exchange(m_profileUnread, profile) != profile | std::exchange(m_libraryUnread, library) != library)
            emit cloudReadChanged();
        return;
    }
    ListenerRecord record = m_cloud->record(m_user.email);
    record.owesUsers = profile;
    record.owesLibraries = library;
    m_cloud->setRecord(m_user.email, record);
    refreshCloudUnread();
}

bool AppState::assignCloudUnread()
{
    const ListenerRecord record = m_loggedIn ? m_cloud->record(m_user.email) : ListenerRecord();
    const bool profile = record.owesUsers;
    const bool library = record.owesLibraries;
    const bool waits = (profile || library) && !m_cloud->sessionBelongsTo(m_user.email);
    if (profile == m_profileUnread && library == m_libraryUnread && waits == m_cloudWaitsForSignIn)
        return false;
    m_profileUnread = profile;
    m_libraryUnread = library;
    m_cloudWaitsForSignIn = waits;
    return true;
}

void AppState::refreshCloudUnread()
{
    refreshLibraryKeptOnDevice();
    const bool setupBefore = needsProfileSetup();
    if (!assignCloudUnread())
        return;
    emit cloudReadChanged();
    if (needsProfileSetup() != setupBefore)
        emit needsProfileSetupChanged();
}

// Follows the signed-in listener's record: a library reference read with columns of another
// version's form. Not while the library is still to be read: its own notice says it then.
void AppState::refreshLibraryKeptOnDevice()
{
    const ListenerRecord record = m_loggedIn ? m_cloud->record(m_user.email) : ListenerRecord();
    const QString text = record.libraries.known() && !record.owesLibraries
        ? keptOnDeviceText(record.libraries.row.unreadable)
        : QString();
    if (text == m_libraryKeptOnDevice)
        return;
    m_libraryKeptOnDevice = text;
    emit libraryKeptOnDeviceChanged();
}

// ---- Applying rows ----

void AppState::applyUserRow(Account &account, const UserRow &row, bool publishProfile)
{
    applyProfile(account, row, publishProfile);
    setListeningStreak(row.streak);
    setLastListenedDate(row.lastListened);
}

void AppState::applyProfile(Account &account, const UserRow &row, bool publishProfile)
{
    UserProfile profile = account.profile();
    for (const backend::columns::Text &column : backend::columns::profile)
        profile.*column.profile = row.*column.row;
    account.setProfileFields(profile);
    if (m_accounts)
        m_accounts->save(); // a failure keeps the values in memory; the store logs it
    if (publishProfile)
        setUser(account.profile());
}

// A column that was missing or unreadable is absent: the local list stays.
void AppState::applyLibraryRow(const LibraryRow &row)
{
    if (row.recentlyPlayed)
        setRecentlyPlayed(*row.recentlyPlayed);
    if (row.playlists)
        setPlaylists(*row.playlists);
    if (row.savedAlbums)
        setSavedAlbums(*row.savedAlbums);
    if (row.followedArtists)
        setFollowedArtists(*row.followedArtists);
}

} // namespace sorvane
