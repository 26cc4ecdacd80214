/*
 * Tests the account record and its SQLite-backed AccountStore: password hashing against fixed
 * digests, salt shape and uniqueness, the profile view of a record, and the store's open, insert,
 * save and fetch cycle. Each store test gets its own database path in a not-yet-existing folder.
 * Most tests write through one store, drop it and open the same file again, so every value checked
 * has been read back from disk. rowsWithEmail counts rows through a separate connection, so the
 * count does not depend on the store's own view. Later tests cover replacement by email, failure
 * to open, independent stores, recovery from a damaged file and file permissions.
 */
#include "state/Account.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <sys/stat.h>

using namespace sorvane;

namespace {

// A new UUID folder on every call keeps tests from sharing a database, and because the folder does
// not exist yet, AccountStore::open has to create it; its mode is checked to be 0700 further down.
QString freshDbPath()
{
    return test::tempRoot() + "/accounts-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
}

// The record has an empty username, bio, hash and salt and no appleUserID. The join time carries a
// millisecond part (123), so a round trip that dropped sub-second precision would show.
AccountRef makeAccount(const QString &email, const QString &provider = "email")
{
    return std::make_shared<Account>(email, "Name", "", "", "", "", std::nullopt, provider,
                                     QDateTime::fromMSecsSinceEpoch(1718000000123, Qt::UTC));
}

// Returns -1 when the file cannot be opened or the query fails, so a broken probe is never
// mistaken for zero rows.
int rowsWithEmail(const QString &path, const QString &email)
{
    // A fresh connection name per call keeps this probe from reusing or clashing with the
    // connection the store itself holds.
    const QString connection = "probe-" + QUuid::createUuid().toString();
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT COUNT(*) FROM accounts WHERE email = ?");
            q.addBindValue(email);
            if (q.exec() && q.next())
                count = q.value(0).toInt();
        }
    }
    // The inner block ends first so that db and q are destroyed before the connection is removed;
    // Qt warns about removing a connection that still has live handles.
    QSqlDatabase::removeDatabase(connection);
    return count;
}

} // namespace

// Each case turns the password and salt into UTF-8 and expects the lowercase hex digest exactly,
// including an empty salt and an empty password. The two "abc" rows differ only by salt, so a salt
// that was silently ignored would fail the second one.
TEST(AccountHash, KnownVectors)
{
    struct Case { const char *password; const char *salt; const char *hex; };
    const Case cases[] = {
        {"abc", "", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abc", "xy", "fab7f1603f1362d63dfb30b94e012e29a9247ac5bca85cd211c24f816d635acd"},
        // UTF-8 of the text, salt first, the salt taken as text (not decoded)
        {"p\u00E4ssw\u00F6rd\U0001F3B5", "s9", "3d2afdbfc1530947d02659fa191ce7cff112ee4a8cde5954b719bd681b09c09c"},
        {"", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Account::hashPassword(QString::fromUtf8(c.password), QString::fromUtf8(c.salt)), c.hex) << c.password;
}

TEST(AccountHash, PasswordIsUsedExactlyAsTyped)
{
    // A leading space and a change of case give different digests, so the hash does no trimming or
    // case folding.
    EXPECT_NE(Account::hashPassword(" abc", ""), Account::hashPassword("abc", ""));
    EXPECT_NE(Account::hashPassword("ABC", ""), Account::hashPassword("abc", ""));
}

// Sixteen bytes encode to 24 Base64 characters. Five full 3-byte groups give 20 characters, and
// the last lone byte gives 2 more plus "==" padding, hence the pattern of 22 characters followed
// by "==".
TEST(AccountSalt, SixteenRandomBytesInPaddedBase64)
{
    static const QRegularExpression shape("^[A-Za-z0-9+/]{22}==$");
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString salt = Account::makeSalt();
        EXPECT_TRUE(shape.match(salt).hasMatch()) << salt.toStdString();
        // The decoded length is checked as well as the shape, so a salt of another length that
        // happened to fit the pattern would still fail.
        EXPECT_EQ(QByteArray::fromBase64(salt.toLatin1()).size(), 16);
        seen.insert(salt);
    }
    // Any repeat among the 50 draws would shrink the set below 50.
    EXPECT_EQ(seen.size(), 50);
}

TEST(AccountRecord, FreshRecordAndProfile)
{
    // The avatar URL is not a constructor argument, so a new record starts with it empty.
    const AccountRef a = makeAccount("g@example.com", "google");
    EXPECT_EQ(a->avatarURL, "");
    EXPECT_FALSE(a->appleUserID.has_value());
    // profile() carries over only the record's own values: email and name are set and the rest
    // stay empty, because makeAccount passes empty username and bio.
    const UserProfile p = a->profile();
    EXPECT_EQ(p.email, "g@example.com");
    EXPECT_EQ(p.name, "Name");
    EXPECT_TRUE(p.username.isEmpty());
    EXPECT_TRUE(p.bio.isEmpty());
    EXPECT_TRUE(p.avatarURL.isEmpty());
}

class AccountStoreTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for every test, so each test gets its own database file.
    QString path = freshDbPath();
};

TEST_F(AccountStoreTest, EveryAttributeSurvivesReopening)
{
    {
        auto store = AccountStore::open(path);
        ASSERT_TRUE(store);
        // Every field is set to a value that could trip a round trip: a newline in the bio, a
        // query string in the URL, a set appleUserID and a millisecond timestamp.
        auto a = std::make_shared<Account>("a@example.com", "Ann", "ann_1", "Hi\nthere", Account::hashPassword("pw", "s"),
                                           "s", QString("apple.001"), "apple",
                                           QDateTime::fromMSecsSinceEpoch(1718000000123, Qt::UTC));
        a->avatarURL = "https://cdn.example.com/a.jpg?v=1";
        store->insert(a);
        store->insert(makeAccount("b@example.com"));
        // save() returns an optional error, and an empty optional means the write succeeded.
        EXPECT_FALSE(store->save().has_value());
    }
    // The first store was destroyed when its block closed, so everything below comes from the
    // file.
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    const AccountRef a = store->fetchByEmail("a@example.com");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "Ann");
    EXPECT_EQ(a->username, "ann_1");
    EXPECT_EQ(a->bio, "Hi\nthere");
    EXPECT_EQ(a->passwordHash, Account::hashPassword("pw", "s"));
    EXPECT_EQ(a->salt, "s");
    EXPECT_EQ(a->appleUserID, std::optional<QString>("apple.001"));
    EXPECT_EQ(a->provider, "apple");
    EXPECT_EQ(a->joinedAt.toMSecsSinceEpoch(), 1718000000123);
    EXPECT_EQ(a->avatarURL, "https://cdn.example.com/a.jpg?v=1");
    const AccountRef b = store->fetchByEmail("b@example.com");
    ASSERT_TRUE(b);
    // The second record never had an appleUserID, and it must come back as absent rather than as
    // an empty string.
    EXPECT_FALSE(b->appleUserID.has_value());
}

TEST_F(AccountStoreTest, LookupsAreExactAndSkipAbsentValues)
{
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    auto withApple = makeAccount("x@example.com");
    withApple->appleUserID = "uid.1";
    withApple->username = "taken";
    store->insert(withApple);
    store->insert(makeAccount("y@example.com"));
    ASSERT_FALSE(store->save());

    // The lookup returns the very object that was inserted, not an equal copy.
    EXPECT_EQ(store->fetchByEmail("x@example.com"), withApple);
    // Email lookup is case-sensitive: changing one letter's case finds nothing.
    EXPECT_FALSE(store->fetchByEmail("X@example.com"));
    EXPECT_EQ(store->fetchByAppleUserID("uid.1"), withApple);
    EXPECT_FALSE(store->fetchByAppleUserID(""));
    EXPECT_TRUE(store->fetchByUsername("taken"));
    // Username lookup is case-sensitive as well.
    EXPECT_FALSE(store->fetchByUsername("Taken"));
}

TEST_F(AccountStoreTest, ChangesThroughAFetchedRecordBecomeDurableOnSave)
{
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    store->insert(makeAccount("c@example.com"));
    // Seen before it is saved, as the same record.
    const AccountRef fetched = store->fetchByEmail("c@example.com");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(store->fetchByEmail("c@example.com"), fetched);
    ASSERT_FALSE(store->save());

    // The change is made on the shared object only, and the store sees it without a second insert.
    fetched->username = "cee";
    // The username index follows the in-memory object even before the next save.
    EXPECT_TRUE(store->fetchByUsername("cee"));
    ASSERT_FALSE(store->save());
    fetched->bio = "never saved";
    // The store is dropped without saving, so the bio change must not reach the file.
    store.reset();

    auto reopened = AccountStore::open(path);
    ASSERT_TRUE(reopened);
    const AccountRef again = reopened->fetchByEmail("c@example.com");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->username, "cee");
    // Only the saved username survives; the unsaved bio comes back empty.
    EXPECT_EQ(again->bio, "");
}

TEST_F(AccountStoreTest, InsertOfAStoredEmailReplacesItsValues)
{
    {
        auto store = AccountStore::open(path);
        ASSERT_TRUE(store);
        auto first = makeAccount("d@example.com");
        first->salt = "old-salt";
        first->passwordHash = Account::hashPassword("first-pw", "old-salt");
        first->avatarURL = "https://cdn.example.com/d.jpg";
        first->username = "dee";
        store->insert(first);
        ASSERT_FALSE(store->save());
    }
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    const QString salt = Account::makeSalt();
    // The second record has the same email but no username and no avatar, and a different salt,
    // hash and join time.
    auto second = std::make_shared<Account>("d@example.com", "Second", "", "", Account::hashPassword("second-pw", salt),
                                            salt, std::nullopt, "email",
                                            QDateTime::fromMSecsSinceEpoch(1720000000000, Qt::UTC));
    store->insert(second);
    // The in-memory lookup switches to the new object at once.
    EXPECT_EQ(store->fetchByEmail("d@example.com"), second);
    ASSERT_FALSE(store->save());
    store.reset();

    // The independent connection sees exactly one row, so the insert replaced the old row instead
    // of adding a second.
    EXPECT_EQ(rowsWithEmail(path, "d@example.com"), 1);
    auto reopened = AccountStore::open(path);
    ASSERT_TRUE(reopened);
    const AccountRef stored = reopened->fetchByEmail("d@example.com");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Second");
    // The old username and avatar are cleared rather than merged into the new record.
    EXPECT_EQ(stored->username, "");
    EXPECT_EQ(stored->salt, salt);
    EXPECT_EQ(stored->passwordHash, Account::hashPassword("second-pw", salt));
    EXPECT_EQ(stored->avatarURL, "");
    EXPECT_EQ(stored->joinedAt.toMSecsSinceEpoch(), 1720000000000);
}

TEST_F(AccountStoreTest, TwoUnsavedInsertsOfOneEmailLeaveOneRow)
{
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    // Both inserts happen before any save: the later record wins and only one row is written.
    store->insert(makeAccount("e@example.com"));
    auto later = makeAccount("e@example.com");
    later->name = "Later";
    store->insert(later);
    ASSERT_FALSE(store->save());
    EXPECT_EQ(rowsWithEmail(path, "e@example.com"), 1);
    EXPECT_EQ(store->fetchByEmail("e@example.com")->name, "Later");
}

TEST_F(AccountStoreTest, OpeningFailsWhereNoDatabaseCanLive)
{
    // A directory sits where the database file should be, so opening has to fail and give a null
    // store rather than throw.
    QDir().mkpath(path); // a folder where the file should be
    EXPECT_FALSE(AccountStore::open(path));
    // An empty path also gives a null store.
    EXPECT_FALSE(AccountStore::open(QString()));
}

TEST_F(AccountStoreTest, TwoStoresOpenAtOnceUseTheirOwnConnections)
{
    // The two stores use different files. A record saved in one must not show up in the other, so
    // each keeps its own connection.
    auto one = AccountStore::open(path);
    auto two = AccountStore::open(freshDbPath());
    ASSERT_TRUE(one && two);
    one->insert(makeAccount("f@example.com"));
    ASSERT_FALSE(one->save());
    EXPECT_FALSE(two->fetchByEmail("f@example.com"));
}

// A store whose file is no longer a database is moved aside, byte for byte, under a name with a
// damaged- suffix. A new empty store takes its place, and exactly one log line tagged
// "[AccountStore] " reports it.
TEST_F(AccountStoreTest, ADamagedStoreIsMovedAsideAndANewOneStarts)
{
    {
        auto store = AccountStore::open(path);
        ASSERT_TRUE(store);
        store->insert(makeAccount("old@example.com"));
        ASSERT_FALSE(store->save());
    }
    QByteArray damaged;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Garbage over the header and the first page: no longer a database.
        file.seek(0);
        file.write(QByteArray(4096, '\x5a'));
        file.seek(0);
        // The whole file is read back, so the comparison with the moved copy covers every byte,
        // not just the overwritten page.
        damaged = file.readAll();
    }
    test::LogRecorder logs;
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->wasDamaged());
    ASSERT_EQ(logs.lines.size(), 1);
    EXPECT_TRUE(logs.lines.first().startsWith("[AccountStore] ")) << logs.lines.first().toStdString();
    // The old record is gone because the new store starts empty.
    EXPECT_FALSE(store->fetchByEmail("old@example.com"));
    store->insert(makeAccount("new@example.com"));
    EXPECT_FALSE(store->save());

    // Exactly one aside file is expected, so repeated moves or stray copies would fail here.
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"accounts.sqlite.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    // The new store, opened again, is whole.
    store.reset();
    store = AccountStore::open(path);
    ASSERT_TRUE(store);
    // Opening the replacement again is a normal open and does not report damage.
    EXPECT_FALSE(store->wasDamaged());
    EXPECT_TRUE(store->fetchByEmail("new@example.com"));
}

TEST_F(AccountStoreTest, TheStoreIsTheOwnersOnly)
{
    auto store = AccountStore::open(path);
    ASSERT_TRUE(store);
    store->insert(makeAccount("p@example.com"));
    ASSERT_FALSE(store->save());
    auto mode = [](const QString &p) {
        // The struct starts zeroed, so if stat fails the mode reads as 0 and the check fails
        // instead of passing by accident.
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        // Masking with 0777 keeps only the permission bits and drops the file-type bits.
        return st.st_mode & 0777;
    };
    // The database file is readable and writable by its owner only, and its folder is open to the
    // owner only.
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(QFileInfo(path).absolutePath()), 0700u);
}
