#pragma once

#include "services/BackendRows.h"
#include "state/CloudSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace sorvane {

// What one of a listener's backend rows is known, or taken, to hold.
//
// - Unknown: nothing was ever read or written here.
// - Assumed: never read; the values the device held when the listener took it over stand in
//   for the row, so that what the listener changes from then on is told apart from what was
//   there before (which the backend's row replaces when it is read).
// - Missing: a read found no row; `row` is what the device held then, so that the listener's
//   changes since can be told (the next sign-in writes them; until then the row waits for a
//   change, as for a listener new to the backend).
// - Known: the row as last read, or as last written and accepted.
template <typename Row>
struct RowReference {
    enum class Kind { Unknown, Assumed, Missing, Known };
    Kind kind = Kind::Unknown;
    Row row; // all but Unknown

    bool operator==(const RowReference &) const = default;
    bool known() const { return kind == Kind::Known; }
    // What the device's changes are counted from; none: every local value counts as a change.
    std::optional<Row> base() const
    {
        return kind == Kind::Assumed || kind == Kind::Known ? std::optional<Row>(row) : std::nullopt;
    }
    // The listener's values it holds (the row, or what the device held when a read found none).
    std::optional<Row> values() const { return kind == Kind::Unknown ? std::nullopt : std::optional<Row>(row); }
    static RowReference assumed(Row row) { return {Kind::Assumed, std::move(row)}; }
    static RowReference missing(Row deviceThen) { return {Kind::Missing, std::move(deviceThen)}; }
    static RowReference of(Row row) { return {Kind::Known, std::move(row)}; }
};

// Everything this device keeps about one listener's backend rows. Stored per listener, and
// written in the same commit as the values it describes (PersistWriter::Step), so it outlives
// a restart, a crash and another listener's sign-in.
struct ListenerRecord {
    RowReference<UserRow> users;
    RowReference<LibraryRow> libraries;
    // A read of the row failed and none has succeeded since.
    bool owesUsers = false;
    bool owesLibraries = false;
    // The listener's device-wide values (lists, streak, last day) with changes the backend
    // never confirmed, put aside when another listener's took the device.
    std::optional<CloudSnapshot> aside;

    bool operator==(const ListenerRecord &) const;
    bool isEmpty() const { return *this == ListenerRecord(); }
};

namespace ledger {

// The rows as the device holds them: what a push would write, without the columns the
// reference names unreadable, and with the reference's foreign elements.
UserRow usersOf(const CloudSnapshot &snapshot, const QSet<QString> &unreadable = {});
LibraryRow libraryOf(const CloudSnapshot &snapshot, const QSet<QString> &unreadable = {},
                     const QHash<QString, QJsonArray> &foreign = {});

// A row read, with the device's values in the columns this version cannot read: those stay
// the backend's, and the device's values there are what the listener's changes to them are
// counted from.
UserRow withDeviceValues(UserRow read, const UserRow &device);
LibraryRow withDeviceValues(LibraryRow read, const CloudSnapshot &device);

// Whether the device's values differ from the reference's row (columns this version cannot
// read aside; a column the row lacks reads as empty); an Unknown reference always differs.
// Only a Known row that does not differ spares a write.
bool differs(const CloudSnapshot &device, const RowReference<UserRow> &reference);
bool differs(const CloudSnapshot &device, const RowReference<LibraryRow> &reference);

// Puts the rows' device-wide values into `into`: the lists, the streak and the last day, which
// the device holds for one listener at a time (the profile lives in each account). A column a
// row lacks, or cannot read, leaves `into`'s value.
void applyDeviceWide(CloudSnapshot &into, const std::optional<UserRow> &users, const std::optional<LibraryRow> &library);

// Stored forms.
QByteArray encode(const QString &email, const ListenerRecord &record);
// The e-mail and the record; absent when the bytes are no record.
std::optional<std::pair<QString, ListenerRecord>> decode(const QByteArray &bytes);

} // namespace ledger
} // namespace sorvane
