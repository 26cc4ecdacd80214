#include "state/CloudMerge.h"

#include "platform/clock/Clock.h"
#include "state/AppState.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QSet>

namespace sorvane::cloudmerge {
namespace {

template <typename T>
auto idOf(const T &item)
{
    return item.id;
}

// A record both sides hold and the device changed (or added without a base): the device's.
template <typename T>
T mergeItem(const T *, const T &local, const T &)
{
    return local;
}

template <typename T>
using IdOf = decltype(idOf(std::declval<T>()));

template <typename T>
QList<T> mergeById(const std::optional<QList<T>> &base, const QList<T> &local, const QList<T> &remote,
                   const QSet<IdOf<T>> &heldForeign = {});

// The ids of elements the backend holds in a form this version cannot decode.
QString idFrom(const QJsonValue &v, QString *) { return v.toString(); }
QUuid idFrom(const QJsonValue &v, QUuid *) { return QUuid::fromString(v.toString()); }
qint64 idFrom(const QJsonValue &v, qint64 *) { return v.toInteger(); }

template <typename T>
QSet<IdOf<T>> foreignIds(const QJsonArray &foreign)
{
    QSet<IdOf<T>> out;
    for (const QJsonValue &element : foreign)
        if (const QJsonValue id = element.toObject().value(QLatin1String("id")); !id.isUndefined())
            out.insert(idFrom(id, static_cast<IdOf<T> *>(nullptr)));
    return out;
}

template <>
Playlist mergeItem(const Playlist *base, const Playlist &local, const Playlist &remote)
{
    Playlist out = remote;
    if (!base || base->name != local.name)
        out.name = local.name;
    out.songs = mergeById(base ? std::optional(base->songs) : std::nullopt, local.songs, remote.songs);
    return out;
}

template <typename T>
QList<T> mergeById(const std::optional<QList<T>> &base, const QList<T> &local, const QList<T> &remote,
                   const QSet<IdOf<T>> &heldForeign)
{
    using Id = IdOf<T>;
    QHash<Id, qsizetype> baseAt;
    baseAt.reserve(base ? base->size() : 0);
    if (base)
        for (qsizetype i = 0; i < base->size(); ++i)
            baseAt.insert(idOf(base->at(i)), i);
    QHash<Id, qsizetype> localAt;
    localAt.reserve(local.size());
    for (qsizetype i = 0; i < local.size(); ++i)
        localAt.insert(idOf(local[i]), i);

    QList<T> kept;
    kept.reserve(remote.size() + local.size());
    QSet<Id> keptIds;
    keptIds.reserve(remote.size());
    for (const T &r : remote) {
        const Id id = idOf(r);
        const auto l = localAt.constFind(id);
        const auto b = baseAt.constFind(id);
        if (l == localAt.cend()) {
            if (b != baseAt.cend())
                continue; // removed on the device
            kept.append(r);
        } else {
            const T &mine = local[*l];
            const T *before = b == baseAt.cend() ? nullptr : &base->at(*b);
            kept.append(before && *before == mine ? r : mergeItem(before, mine, r));
        }
        keptIds.insert(id);
    }

    // What the device added goes where the listener put it: first when nothing of the
    // device's precedes it (a song just played), else after the record it follows on the
    // device and after whatever the backend added there (a playlist made during the outage
    // comes after the backend's).
    QHash<Id, QList<T>> after;
    QList<T> front;
    std::optional<Id> anchor;
    for (const T &l : local) {
        const Id id = idOf(l);
        if (keptIds.contains(id)) {
            anchor = id;
            continue;
        }
        // Removed at the backend, unless the device changed it since: a change is never lost
        // to a removal.
        if (const auto b = baseAt.constFind(id); b != baseAt.cend() && !heldForeign.contains(id) && base->at(*b) == l)
            continue;
        (anchor ? after[*anchor] : front).append(l);
    }
    QList<T> out = front;
    out.reserve(kept.size() + local.size());
    QList<T> pending;
    for (const T &k : std::as_const(kept)) {
        const Id id = idOf(k);
        if (localAt.contains(id)) {
            out.append(std::exchange(pending, {}));
            if (const auto added = after.constFind(id); added != after.cend())
                pending = *added;
        }
        out.append(k);
    }
    out.append(pending);
    return out;
}

qsizetype likedIndex(const QList<Playlist> &playlists)
{
    for (qsizetype i = 0; i < playlists.size(); ++i)
        if (playlists[i].isLikedSongs)
            return i;
    return -1;
}

// Gives the liked-songs playlist of `playlists` the id `id`, so that both sides' liked songs
// merge as one playlist.
QList<Playlist> withLikedId(QList<Playlist> playlists, const QUuid &id)
{
    const qsizetype at = likedIndex(playlists);
    if (at >= 0)
        playlists[at].id = id;
    return playlists;
}

template <typename T>
std::optional<QList<T>> mergeColumn(const std::optional<LibraryRow> &base, const backend::columns::List<T> &column,
                                    const QList<T> &local, const LibraryRow &remote)
{
    const std::optional<QList<T>> &theirs = remote.*column.row;
    if (!theirs)
        return std::nullopt;
    const std::optional<QList<T>> before = base ? (*base).*column.row : std::nullopt;
    return mergeById(before, local, *theirs, foreignIds<T>(remote.foreign.value(column.name)));
}

// Takes the device's value when the backend's cannot be read or the device changed it.
QString mergeField(const QSet<QString> &unreadable, QLatin1String column, const std::optional<QString> &base,
                   const QString &local, const QString &remote)
{
    if (unreadable.contains(column))
        return local;
    if (!base)
        return local.isEmpty() ? remote : local; // a value never set here changes nothing
    return *base == local ? remote : local;
}

// The liked-songs playlist's id at the backend, decoded or not.
std::optional<QUuid> likedIdOf(const LibraryRow &remote)
{
    if (const qsizetype at = likedIndex(*remote.playlists); at >= 0)
        return remote.playlists->at(at).id;
    for (const QJsonValue &element : remote.foreign.value(backend::columns::playlists.name)) {
        const QJsonObject o = element.toObject();
        const QUuid id = QUuid::fromString(o.value(QLatin1String("id")).toString());
        if (o.value(QLatin1String("isLikedSongs")).toBool() && !id.isNull())
            return id;
    }
    return std::nullopt;
}

// The liked-songs playlists of both sides are one playlist, whatever their ids.
std::optional<QList<Playlist>> mergeColumn(const std::optional<LibraryRow> &base,
                                           const backend::columns::List<Playlist> &column,
                                           const QList<Playlist> &local, const LibraryRow &remote)
{
    if (!remote.playlists)
        return std::nullopt;
    QList<Playlist> mine = local;
    std::optional<LibraryRow> before = base;
    if (const std::optional<QUuid> likedId = likedIdOf(remote)) {
        mine = withLikedId(mine, *likedId);
        if (before && before->playlists)
            before->playlists = withLikedId(*before->playlists, *likedId);
    }
    return mergeColumn<Playlist>(before, column, mine, remote);
}

} // namespace

UserRow mergeUsers(const std::optional<UserRow> &base, const CloudSnapshot &local, const UserRow &remote)
{
    const QSet<QString> &bad = remote.unreadable;
    UserRow out;
    for (const backend::columns::Text &column : backend::columns::profile)
        out.*column.row = mergeField(bad, column.name, base ? std::optional((*base).*column.row) : std::nullopt,
                                     local.profile.*column.profile, remote.*column.row);

    out.streak = remote.streak;
    out.lastListened = remote.lastListened;
    const bool remoteUnreadable = bad.contains(backend::columns::streak) || bad.contains(backend::columns::lastListened);
    const bool playedHere = !base || base->lastListened != local.lastListenedDate;
    if (remoteUnreadable || (playedHere && local.lastListenedDate && !remote.lastListened)) {
        out.streak = local.listeningStreak;
        out.lastListened = local.lastListenedDate;
    } else if (playedHere && local.lastListenedDate) {
        const QDate mine = Clock::dateOf(*local.lastListenedDate);
        const QDate theirs = Clock::dateOf(*remote.lastListened);
        if (mine == theirs) {
            out.streak = std::max(local.listeningStreak, remote.streak);
            out.lastListened = std::max(*local.lastListenedDate, *remote.lastListened);
        } else if (mine > theirs) {
            // The device's run of days, ending on its last day; the backend's run continues
            // into it when its last day is the day before the run began, or within it.
            const QDate runStart = mine.addDays(-std::max<qint64>(local.listeningStreak - 1, 0));
            out.streak = theirs >= runStart.addDays(-1) ? remote.streak + theirs.daysTo(mine) : local.listeningStreak;
            out.lastListened = local.lastListenedDate;
        }
    }
    return out;
}

LibraryRow mergeLibrary(const std::optional<LibraryRow> &base, const CloudSnapshot &local, const LibraryRow &remote)
{
    LibraryRow out = remote;
    backend::forEachListColumn([&](const auto &column, auto listOf) {
        out.*column.row = mergeColumn(base, column, listOf(local), remote);
    });
    if (out.recentlyPlayed && out.recentlyPlayed->size() > AppState::kRecentlyPlayedMax)
        out.recentlyPlayed->resize(AppState::kRecentlyPlayedMax);
    return out;
}

} // namespace sorvane::cloudmerge
