#pragma once

#include "model/Records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace sorvane {

// One listener account kept on this device. Callers hold records by reference (AccountRef):
// a fetch hands out the store's own record, so a change made through it is what the next
// AccountStore::save makes durable.
struct Account {
    QString email;
    QString name;
    QString username;
    QString bio;
    QString passwordHash; // 64 lower-case hex digits, or empty without a local password
    QString salt;         // empty without a local password
    std::optional<QString> appleUserID;
    QString provider;     // "email", "apple" or "google"
    QDateTime joinedAt;
    QString avatarURL;

    Account() = default;
    Account(QString email, QString name, QString username, QString bio, QString passwordHash, QString salt,
            std::optional<QString> appleUserID, QString provider, QDateTime joinedAt);

    UserProfile profile() const;
    // Takes the profile's fields the listener edits (all but the e-mail, which names the account).
    void setProfileFields(const UserProfile &profile);

    // SHA-256 of the UTF-8 bytes of salt + password, as lower-case hex.
    static QString hashPassword(const QString &password, const QString &salt);
    // 16 secure random bytes in padded base64 (24 characters).
    static QString makeSalt();

    // The same attribute values (not the same record).
    bool sameValues(const Account &other) const;
};

using AccountRef = std::shared_ptr<Account>;

// The device's accounts in one SQLite file. Every call belongs on the thread that opened the
// store (the main thread); the background sign-in flows hop there first. The whole table is
// small and is held in memory, so fetches also see records that were inserted or changed but
// not saved yet, and the same account is always the same AccountRef.
class AccountStore {
public:
    struct Error {
        QString message;
    };

    // The store at `path` (created when missing, owner-only), or nothing when it cannot be
    // opened. A damaged file is moved aside (kept, logged) and a new one is started.
    static std::unique_ptr<AccountStore> open(const QString &path = defaultPath());
    // <XDG data>/Sorvane/accounts.sqlite
    static QString defaultPath();

    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    AccountRef fetchByEmail(const QString &email) const;
    AccountRef fetchByAppleUserID(const QString &appleUserID) const;
    bool fetchByUsername(const QString &username) const;

    // Joins the store at the next save. A record whose e-mail is already held takes that
    // record's place: the save then writes the new values into the existing row.
    void insert(const AccountRef &account);

    // Writes every new or changed record in one transaction; on failure nothing is written
    // and the records keep their values in memory.
    std::optional<Error> save();
    // Test seam: asked at the start of every save; while it answers true the save fails and
    // writes nothing, as when the process died before it.
    static void setSaveFaultHook(std::function<bool()> refuse);

    QString path() const { return m_path; }
    // The file found at the path was damaged: it was moved aside and this store started empty.
    bool wasDamaged() const { return m_wasDamaged; }

private:
    explicit AccountStore(QString path, QString connection);
    enum class OpenFailure { None, Damaged, Other };
    // One attempt; `failure` tells a damaged file from other failures.
    static std::unique_ptr<AccountStore> openAt(const QString &path, OpenFailure &failure);
    bool loadAll();

    struct Entry {
        AccountRef record;
        qint64 rowId = 0;            // 0 until the first save
        std::optional<Account> saved; // the values last written, nothing for a new record
    };

    QString m_path;
    QString m_connection;
    QThread *m_owner = nullptr;
    bool m_wasDamaged = false;
    QList<Entry> m_entries; // in row order, new records last
};

} // namespace sorvane
