/*
 * Keeps the device's listener accounts in one SQLite table and holds the whole table in memory.
 * Account carries one record's values and converts to and from UserProfile. AccountStore::open
 * makes at most two attempts: when the first finds a damaged file, that file is moved aside and a
 * fresh one is opened. A successful attempt then reads every row into m_entries, each with its row
 * id and a copy of the values last written. Fetches and insert touch only those entries. save
 * writes just the entries whose values differ from their saved copy, in one transaction, and
 * updates the row ids and saved copies only after the commit succeeds.
 */
#include "state/Account.h"

#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

Account::Account(QString email, QString name, QString username, QString bio, QString passwordHash, QString salt,
                 std::optional<QString> appleUserID, QString provider, QDateTime joinedAt)
    : email(std::move(email)), name(std::move(name)), username(std::move(username)), bio(std::move(bio)),
      passwordHash(std::move(passwordHash)), salt(std::move(salt)), appleUserID(std::move(appleUserID)),
      provider(std::move(provider)), joinedAt(std::move(joinedAt))
{
}

UserProfile Account::profile() const
{
    UserProfile p;
    p.name = name;
    p.email = email;
    p.username = username;
    p.bio = bio;
    p.avatarURL = avatarURL;
    return p;
}

void Account::setProfileFields(const UserProfile &profile)
{
    name = profile.name;
    username = profile.username;
    bio = profile.bio;
    avatarURL = profile.avatarURL;
}

QString Account::hashPassword(const QString &password, const QString &salt)
{
    // The salt goes before the password, so salt "ab" with password "x" hashes the bytes of "abx".
    // The 32-byte digest becomes 64 lower-case hex characters.
    const QByteArray digest = QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString Account::makeSalt()
{
    // Each byte is drawn from 0 to 255 by the system generator. 16 bytes are five full 3-byte
    // groups plus one byte, so base64 gives 22 characters plus "==".
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64());
}

bool Account::sameValues(const Account &o) const
{
    // All ten fields are compared, avatarURL included. save relies on this to skip entries whose
    // values match what was last written.
    return email == o.email && name == o.name && username == o.username && bio == o.bio
        && passwordHash == o.passwordHash && salt == o.salt && appleUserID == o.appleUserID
        && provider == o.provider && joinedAt == o.joinedAt && avatarURL == o.avatarURL;
}

namespace {
// The UNIQUE e-mail is what the ON CONFLICT(email) clause in save depends on. apple_user_id is the
// only nullable column, matching the optional field.
constexpr auto kSchema = R"(CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    email TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    username TEXT NOT NULL,
    bio TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    salt TEXT NOT NULL,
    apple_user_id TEXT,
    provider TEXT NOT NULL,
    joined_at INTEGER NOT NULL,
    avatar_url TEXT NOT NULL DEFAULT ''
))";

// This order must match the order of the binds in bindValues and the column indexes 1 to 10 in
// loadAll, which come after the id at index 0.
constexpr auto kColumns = "email, name, username, bio, password_hash, salt, apple_user_id, provider, joined_at, avatar_url";

// QtSql binds a null QString as SQL NULL; empty texts are stored as ''.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QString(u""_qs)) : QVariant(s); }

// Binds ten positional values in kColumns order. A missing Apple id becomes a typed null, so SQL
// NULL. An invalid joinedAt is stored as 0, which loadAll reads back as the epoch start in UTC.
void bindValues(QSqlQuery &q, const Account &a)
{
    q.addBindValue(text(a.email));
    q.addBindValue(text(a.name));
    q.addBindValue(text(a.username));
    q.addBindValue(text(a.bio));
    q.addBindValue(text(a.passwordHash));
    q.addBindValue(text(a.salt));
    q.addBindValue(a.appleUserID ? text(*a.appleUserID) : QVariant(QMetaType::fromType<QString>()));
    q.addBindValue(text(a.provider));
    q.addBindValue(a.joinedAt.isValid() ? a.joinedAt.toMSecsSinceEpoch() : qint64(0));
    q.addBindValue(text(a.avatarURL));
}

void assertOwnThread(const QThread *owner)
{
    // Q_ASSERT_X checks only in builds without QT_NO_DEBUG. Otherwise the check disappears, and
    // Q_UNUSED keeps the parameter from drawing an unused warning.
    Q_ASSERT_X(QThread::currentThread() == owner, "AccountStore", "used off the thread that opened it");
    Q_UNUSED(owner);
}
} // namespace

QString AccountStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Sorvane/accounts.sqlite";
}

// The owner is the thread that constructs the store, and openAt runs inside open, so it is the
// thread that called open.
AccountStore::AccountStore(QString path, QString connection)
    : m_path(std::move(path)), m_connection(std::move(connection)), m_owner(QThread::currentThread())
{
}

AccountStore::~AccountStore()
{
    {
        // The handle lives in its own scope so that it is destroyed before removeDatabase. Qt
        // warns when a connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

namespace {

// SQLite's own codes for a damaged file and for one that is not a database at all.
bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// The file must not start out readable by others: it holds password hashes.
void createPrivately(const QString &path)
{
    // O_CREAT without O_TRUNC leaves an existing file's contents alone. The chmod also narrows a
    // file that already existed. Failures of either call are ignored here; the SQLite open that
    // follows reports them.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

void moveAside(const QString &path)
{
    // The journal, WAL and shared-memory side files move with the main file. An empty result means
    // the move failed, and the log line says so.
    const QString aside = atomicfile::moveAside(path, {"-journal", "-wal", "-shm"});
    log::write(QStringLiteral("[AccountStore] %1 is damaged; %2 and starting a new one")
                   .arg(path, !aside.isEmpty() ? QStringLiteral("moved it to ") + aside : QStringLiteral("could not move it")));
}
} // namespace

std::unique_ptr<AccountStore> AccountStore::open(const QString &path)
{
    // Without the SQLite driver the file is never touched.
    if (!QSqlDatabase::isDriverAvailable("QSQLITE"))
        return nullptr;
    const QFileInfo info(path);
    // An empty path, a directory, or a parent folder that cannot be made private gives no store.
    if (path.isEmpty() || info.isDir() || !atomicfile::makePrivateFolder(info.absolutePath()))
        return nullptr;

    // For example, a damaged file fails attempt 0 as Damaged, is moved aside, and attempt 1 opens
    // a new empty file, so the store reports wasDamaged. Any other failure on attempt 0, or any
    // failure on attempt 1, returns nothing and moves no file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        OpenFailure failure = OpenFailure::None;
        auto store = openAt(path, failure);
        if (store)
            store->m_wasDamaged = attempt > 0;
        if (store || failure != OpenFailure::Damaged || attempt > 0)
            return store;
        moveAside(path);
    }
    return nullptr;
}

std::unique_ptr<AccountStore> AccountStore::openAt(const QString &path, OpenFailure &failure)
{
    createPrivately(path);
    // A fresh connection name for every attempt keeps stores, and a retry, from colliding on one
    // Qt connection name.
    const QString connection = "sorvane-accounts-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The store exists before the connection is added. On a failed attempt the unique_ptr destroys
    // it, and its destructor closes and removes that connection.
    std::unique_ptr<AccountStore> store(new AccountStore(path, connection));
    auto fail = [&](const QSqlError &error) {
        failure = isDamage(error) ? OpenFailure::Damaged : OpenFailure::Other;
        return nullptr;
    };
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        if (!db.open())
            return fail(db.lastError());
        QSqlQuery q(db);
        // CREATE TABLE IF NOT EXISTS does nothing on an existing file and creates the table on a
        // new one. Its error still tells a damaged file from others.
        if (!q.exec(kSchema))
            return fail(q.lastError());
        // Damage deeper in the file shows only when the pages are read.
        if (!q.exec(QStringLiteral("PRAGMA quick_check")))
            return fail(q.lastError());
        // A sound file answers with a single row reading "ok". No row, or any other text, counts
        // as damage.
        if (!q.next() || q.value(0).toString() != QLatin1String("ok")) {
            failure = OpenFailure::Damaged;
            return nullptr;
        }
    }
    // A failed read of the rows after a passing check is also treated as damage, so open moves the
    // file aside and retries.
    if (!store->loadAll()) {
        failure = OpenFailure::Damaged;
        return nullptr;
    }
    return store;
}

// Rows are read in id order. Each entry's saved copy equals its record, so save skips it until
// something changes.
bool AccountStore::loadAll()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT id, %1 FROM accounts ORDER BY id").arg(kColumns)))
        return false;
    while (q.next()) {
        auto a = std::make_shared<Account>();
        a->email = q.value(1).toString();
        a->name = q.value(2).toString();
        a->username = q.value(3).toString();
        a->bio = q.value(4).toString();
        a->passwordHash = q.value(5).toString();
        a->salt = q.value(6).toString();
        // Only SQL NULL leaves the Apple id absent. A stored empty string becomes a present, empty
        // id.
        if (!q.value(7).isNull())
            a->appleUserID = q.value(7).toString();
        a->provider = q.value(8).toString();
        a->joinedAt = QDateTime::fromMSecsSinceEpoch(q.value(9).toLongLong(), Qt::UTC);
        a->avatarURL = q.value(10).toString();
        // The values are copied into the saved slot here, so later changes made through the shared
        // record show up as differences.
        m_entries.append(Entry{a, q.value(0).toLongLong(), *a});
    }
    return true;
}

AccountRef AccountStore::fetchByEmail(const QString &email) const
{
    assertOwnThread(m_owner);
    // This is a linear, case-sensitive scan. It returns the store's own shared record, so a
    // caller's changes are what the next save writes.
    for (const Entry &e : m_entries)
        if (e.record->email == email)
            return e.record;
    return nullptr;
}

AccountRef AccountStore::fetchByAppleUserID(const QString &appleUserID) const
{
    assertOwnThread(m_owner);
    for (const Entry &e : m_entries)
        if (e.record->appleUserID && *e.record->appleUserID == appleUserID)
            return e.record;
    return nullptr;
}

bool AccountStore::fetchByUsername(const QString &username) const
{
    assertOwnThread(m_owner);
    // Reports only whether some record, saved or not, uses exactly this username.
    for (const Entry &e : m_entries)
        if (e.record->username == username)
            return true;
    return false;
}

void AccountStore::insert(const AccountRef &account)
{
    assertOwnThread(m_owner);
    // A null ref is ignored, and the very same record already held is a no-op.
    if (!account)
        return;
    for (Entry &e : m_entries) {
        if (e.record == account)
            return;
        if (e.record->email == account->email) {
            // The unique e-mail turns the insert into an update of the record already held.
            e.record = account;
            return;
        }
    }
    // Row id 0 and no saved copy mark the entry for an INSERT at the next save.
    m_entries.append(Entry{account, 0, std::nullopt});
}

namespace {
std::function<bool()> &saveFaultHook()
{
    // A function-local static, so one hook applies to every store in the process.
    static std::function<bool()> hook;
    return hook;
}
} // namespace

void AccountStore::setSaveFaultHook(std::function<bool()> refuse) { saveFaultHook() = std::move(refuse); }

std::optional<AccountStore::Error> AccountStore::save()
{
    assertOwnThread(m_owner);
    // The hook is checked before the database is touched, so a refusal leaves both the file and
    // the entries unchanged.
    if (saveFaultHook() && saveFaultHook()())
        return Error{"Refused by the test's fault hook"};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen())
        return Error{"The account database is closed"};

    // The results are only collected during the loop and applied to the entries after the commit,
    // so a rollback leaves m_entries as if save never ran and the next save writes the same rows
    // again.
    QList<qsizetype> written;
    QHash<qsizetype, qint64> newRowIds;
    if (!db.transaction())
        return Error{db.lastError().text()};
    auto fail = [&](const QSqlQuery &q) {
        const QString message = q.lastError().text();
        // The whole transaction is rolled back, so rows already written in this save are undone as
        // well.
        db.rollback();
        log::write("[AccountStore] Save failed: " + message);
        return Error{message};
    };

    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        // A new entry has no saved copy and is always written.
        if (e.saved && e.saved->sameValues(*e.record))
            continue;
        QSqlQuery q(db);
        // A known row is updated by its id, so a changed e-mail is written into the same row.
        if (e.rowId > 0) {
            q.prepare("UPDATE accounts SET email = ?, name = ?, username = ?, bio = ?, password_hash = ?, salt = ?, "
                      "apple_user_id = ?, provider = ?, joined_at = ?, avatar_url = ? WHERE id = ?");
            bindValues(q, *e.record);
            q.addBindValue(e.rowId);
            if (!q.exec())
                return fail(q);
        } else {
            // A row with this e-mail written by someone else since the store was opened is
            // overwritten too: the e-mail stays unique.
            q.prepare(QStringLiteral("INSERT INTO accounts (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                     "ON CONFLICT(email) DO UPDATE SET name = excluded.name, "
                                     "username = excluded.username, bio = excluded.bio, "
                                     "password_hash = excluded.password_hash, salt = excluded.salt, "
                                     "apple_user_id = excluded.apple_user_id, provider = excluded.provider, "
                                     "joined_at = excluded.joined_at, avatar_url = excluded.avatar_url")
                          .arg(kColumns));
            bindValues(q, *e.record);
            if (!q.exec())
                return fail(q);
            // The id is looked up by the unique e-mail, which finds the row whether the statement
            // inserted it or updated an existing one.
            QSqlQuery idQuery(db);
            idQuery.prepare("SELECT id FROM accounts WHERE email = ?");
            idQuery.addBindValue(e.record->email);
            // A failed lookup, or one that returns no row, fails the save like a failed write.
            if (!idQuery.exec() || !idQuery.next())
                return fail(idQuery);
            newRowIds.insert(i, idQuery.value(0).toLongLong());
        }
        written.append(i);
    }
    // The entries are left untouched, so their unsaved values remain to be written later.
    if (!db.commit()) {
        const QString message = db.lastError().text();
        db.rollback();
        log::write("[AccountStore] Save failed: " + message);
        return Error{message};
    }
    // For example, with entry 0 unchanged, entry 1 changed at row 5 and entry 2 new, written is
    // {1, 2}. After the commit, entry 2 takes its looked-up id, and both entries take copies of
    // their current values.
    for (qsizetype i : written) {
        Entry &e = m_entries[i];
        if (newRowIds.contains(i))
            e.rowId = newRowIds.value(i);
        e.saved = *e.record;
    }
    return std::nullopt;
}

} // namespace sorvane
