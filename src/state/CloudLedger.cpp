/*
 * Keeps, for each listener, what the device last knew of the backend's users and libraries rows,
 * and whether each still needs writing. A CloudSnapshot is split into a UserRow and a LibraryRow.
 * Columns named in a row's unreadable set are never compared and take the device's values. Foreign
 * elements are kept unless a device record has the same id. differs() compares the device's values
 * against a stored RowReference. encode and decode turn a ListenerRecord into compact JSON, with
 * the aside snapshot stored as both rows' columns in one object.
 */
#include "state/CloudLedger.h"

#include "platform/json/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace sorvane {

// Two asides are equal on streak, last-listened date and list columns only; their profiles are not
// compared.
bool ListenerRecord::operator==(const ListenerRecord &other) const
{
    auto sameAside = [](const std::optional<CloudSnapshot> &a, const std::optional<CloudSnapshot> &b) {
        if (a.has_value() != b.has_value())
            return false;
        if (!a)
            return true;
        bool same = a->listeningStreak == b->listeningStreak && a->lastListenedDate == b->lastListenedDate;
        backend::forEachListColumn([&](const auto &, auto listOf) { same = same && listOf(*a) == listOf(*b); });
        return same;
    };
    return users == other.users && libraries == other.libraries && owesUsers == other.owesUsers
        && owesLibraries == other.owesLibraries && sameAside(aside, other.aside);
}

namespace ledger {
namespace {

// An element's id as text, for telling whether a record of the device has the same one.
QString idKey(const QJsonValue &element)
{
    // String ids are lowercased, so "AB" and "ab" match. Numbers use 17 significant digits, so 3
    // gives "3" and distinct doubles keep distinct keys. A missing or other id gives an empty key.
    const QJsonValue id = element.toObject().value(QLatin1String("id"));
    if (id.isString())
        return id.toString().toLower();
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 17);
    return {};
}

// The foreign elements of a column that no record of the device stands in for: one id is
// one record, and the device's (which the listener sees and edits) is the one written.
template <typename T>
QJsonArray unsuperseded(const QJsonArray &foreign, const QList<T> &items)
{
    if (foreign.isEmpty())
        return foreign;
    QSet<QString> held;
    held.reserve(items.size());
    for (const T &item : items)
        held.insert(idKey(item.toJson()));
    QJsonArray out;
    for (const QJsonValue &element : foreign) {
        const QString id = idKey(element);
        // An element with no id is always kept, since no device record can stand for it. For
        // example, foreign ids 1 and 2 against a device item with id 2 keep only element 1.
        if (id.isEmpty() || !held.contains(id))
            out.append(element);
    }
    return out;
}

} // namespace

UserRow usersOf(const CloudSnapshot &s, const QSet<QString> &unreadable)
{
    return UserRow{s.profile.name, s.profile.username, s.profile.bio, s.listeningStreak, s.lastListenedDate,
                   s.profile.avatarURL, unreadable};
}

LibraryRow libraryOf(const CloudSnapshot &s, const QSet<QString> &unreadable, const QHash<QString, QJsonArray> &foreign)
{
    LibraryRow out;
    out.unreadable = unreadable;
    backend::forEachListColumn([&]<typename T>(const backend::columns::List<T> &column, auto listOf) {
        // An unreadable column stays absent from the row, and its foreign elements are not kept
        // either.
        if (unreadable.contains(column.name))
            return;
        const QList<T> &items = listOf(s);
        out.*column.row = items;
        if (const QJsonArray kept = unsuperseded(foreign.value(column.name), items); !kept.isEmpty())
            out.foreign.insert(column.name, kept);
    });
    // A playlist's songs that could not be decoded stay with it while the device has it.
    if (out.playlists) {
        // Only when the playlists column was readable. Songs are kept under the key of each
        // playlist the device still holds, so songs of playlists it no longer has are dropped.
        for (const Playlist &p : s.playlists) {
            const QString key = LibraryRow::songsKey(p.idText());
            if (const auto songs = foreign.constFind(key); songs != foreign.cend() && !songs->isEmpty())
                out.foreign.insert(key, *songs);
        }
    }
    return out;
}

UserRow withDeviceValues(UserRow read, const UserRow &device)
{
    const QSet<QString> &bad = read.unreadable;
    // Each profile text column the backend could not read takes the device's value, so writing the
    // row back does not replace it with what was read.
    for (const backend::columns::Text &column : backend::columns::profile)
        if (bad.contains(column.name))
            read.*column.row = device.*column.row;
    if (bad.contains(backend::columns::streak)) {
        // The streak and the last-listened day belong to the one streak column, so both come from
        // the device together.
        read.streak = device.streak;
        read.lastListened = device.lastListened;
    }
    return read;
}

LibraryRow withDeviceValues(LibraryRow read, const CloudSnapshot &device)
{
    backend::forEachListColumn([&](const auto &column, auto listOf) {
        if (read.unreadable.contains(column.name))
            read.*column.row = listOf(device);
    });
    return read;
}

bool differs(const CloudSnapshot &device, const RowReference<UserRow> &reference)
{
    // An unknown reference always counts as differing, so the row is treated as needing a write.
    if (reference.kind == RowReference<UserRow>::Kind::Unknown)
        return true;
    const UserRow &r = reference.row;
    const QSet<QString> &skip = r.unreadable;
    const auto &profile = backend::columns::profile;
    const bool textDiffers = std::any_of(std::begin(profile), std::end(profile), [&](const backend::columns::Text &c) {
        return !skip.contains(c.name) && device.profile.*c.profile != r.*c.row;
    });
    // The day travels as milliseconds: compare what would be written.
    auto ms = [](const std::optional<QDateTime> &d) { return d ? std::optional(d->toMSecsSinceEpoch()) : std::nullopt; };
    const bool streakDiffers = !skip.contains(backend::columns::streak)
        && (device.listeningStreak != r.streak || ms(device.lastListenedDate) != ms(r.lastListened));
    return textDiffers || streakDiffers;
}

bool differs(const CloudSnapshot &device, const RowReference<LibraryRow> &reference)
{
    if (reference.kind == RowReference<LibraryRow>::Kind::Unknown)
        return true;
    // A copy, because its lists are normalized below before the comparison.
    LibraryRow r = reference.row;
    // A column that cannot be read is not compared; one the row lacks is empty.
    backend::forEachListColumn([&](const auto &column, auto) {
        auto &list = r.*column.row;
        if (r.unreadable.contains(column.name))
            list.reset();
        else if (!list)
            list.emplace();
    });
    // The device's row is built with the reference's unreadable set and foreign elements, so only
    // the readable lists can differ. For example, a reference without a playlists column equals a
    // device that has no playlists.
    return libraryOf(device, r.unreadable, r.foreign) != r;
}

void applyDeviceWide(CloudSnapshot &into, const std::optional<UserRow> &users, const std::optional<LibraryRow> &library)
{
    // Values read from an unreadable streak column are not applied.
    if (users && !users->unreadable.contains(backend::columns::streak)) {
        into.listeningStreak = users->streak;
        into.lastListenedDate = users->lastListened;
    }
    if (!library)
        return;
    backend::forEachListColumn([&](const auto &column, auto listOf) {
        // Only list columns the row holds replace the snapshot's; absent ones leave the snapshot's
        // lists as they are.
        if (const auto &list = (*library).*column.row)
            listOf(into) = *list;
    });
}

// ---- Stored forms ----

namespace {

const char *kindName(int kind)
{
    // kindOf casts the index back to Kind, so this order has to follow the Kind enumerators.
    static const char *names[] = {"unknown", "assumed", "missing", "known"};
    return names[kind];
}

template <typename Row>
typename RowReference<Row>::Kind kindOf(const QJsonValue &value)
{
    using Kind = typename RowReference<Row>::Kind;
    for (int k = 0; k < 4; ++k)
        if (value.toString() == QLatin1String(kindName(k)))
            return Kind(k);
    // A missing or unrecognized kind reads back as Unknown, which differs() treats as a
    // difference.
    return Kind::Unknown;
}

QJsonArray sorted(const QSet<QString> &set)
{
    // Sorted so that the same set always encodes to the same text.
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return QJsonArray::fromStringList(list);
}

QSet<QString> setOf(const QJsonValue &value)
{
    QSet<QString> out;
    // Entries that are not strings are skipped.
    for (const QJsonValue &v : value.toArray())
        if (v.isString())
            out.insert(v.toString());
    return out;
}

// A row in the form the backend holds it, with its unreadable columns named.
QJsonObject usersRefToJson(const QString &email, const RowReference<UserRow> &ref)
{
    const QJsonObject row = backend::usersRow(email, ref.row);
    return {{"kind", kindName(int(ref.kind))}, {"row", row}, {"unreadable", sorted(ref.row.unreadable)}};
}

// A column the reference does not hold is left out, so that it reads back as absent.
QJsonObject libraryRefToJson(const QString &email, const RowReference<LibraryRow> &ref)
{
    const QJsonObject row = backend::librariesRow(email, ref.row);
    return {{"kind", kindName(int(ref.kind))}, {"row", row}, {"unreadable", sorted(ref.row.unreadable)}};
}

RowReference<UserRow> usersRefFromJson(const QJsonObject &o)
{
    RowReference<UserRow> ref{kindOf<UserRow>(o.value("kind")), UserRow::fromRow(o.value("row").toObject())};
    ref.row.unreadable = setOf(o.value("unreadable"));
    return ref;
}

RowReference<LibraryRow> libraryRefFromJson(const QJsonObject &o)
{
    RowReference<LibraryRow> ref{kindOf<LibraryRow>(o.value("kind")), LibraryRow::fromRow(o.value("row").toObject())};
    ref.row.unreadable = setOf(o.value("unreadable"));
    return ref;
}

// A listener's values put aside, as the two rows' columns in one object.
QJsonObject snapshotToJson(const CloudSnapshot &s)
{
    // The libraries columns are inserted first and the users columns on top, so a key in both rows
    // keeps the users value.
    QJsonObject out = backend::librariesRow(s.profile.email, libraryOf(s));
    const QJsonObject users = backend::usersRow(s.profile.email, usersOf(s));
    for (auto it = users.begin(); it != users.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

CloudSnapshot snapshotFromJson(const QString &email, const QJsonObject &o)
{
    const UserRow users = UserRow::fromRow(o);
    CloudSnapshot s;
    // The email comes from the record, not from the object.
    s.profile = {users.name, email, users.username, users.bio, users.avatarURL};
    s.listeningStreak = users.streak;
    s.lastListenedDate = users.lastListened;
    // With no users row, only the list columns present in the object are copied; the streak has
    // already been set above.
    applyDeviceWide(s, std::nullopt, LibraryRow::fromRow(o));
    return s;
}

} // namespace

QByteArray encode(const QString &email, const ListenerRecord &r)
{
    QJsonObject o{
        {"email", email},
        {"users", usersRefToJson(email, r.users)},
        {"libraries", libraryRefToJson(email, r.libraries)},
        {"owesUsers", r.owesUsers},
        {"owesLibraries", r.owesLibraries},
    };
    // The aside is written only when present; decode reads it back only when it is an object.
    if (r.aside)
        o.insert("aside", snapshotToJson(*r.aside));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<std::pair<QString, ListenerRecord>> decode(const QByteArray &bytes)
{
    const auto doc = json::parse(bytes);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const QJsonObject o = doc->object();
    const QString email = o.value("email").toString();
    // A record without an email, or without either row object, is refused whole.
    if (email.isEmpty() || !o.value("users").isObject() || !o.value("libraries").isObject())
        return std::nullopt;
    ListenerRecord r;
    r.users = usersRefFromJson(o.value("users").toObject());
    r.libraries = libraryRefFromJson(o.value("libraries").toObject());
    // A missing flag reads as false, so nothing is owed.
    r.owesUsers = o.value("owesUsers").toBool();
    r.owesLibraries = o.value("owesLibraries").toBool();
    if (o.value("aside").isObject())
        r.aside = snapshotFromJson(email, o.value("aside").toObject());
    // The lowercased email is the key, while the aside's profile keeps the email as stored.
    return std::pair(email.toLower(), std::move(r));
}

} // namespace ledger
} // namespace sorvane
