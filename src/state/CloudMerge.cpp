#include "state/CloudMerge.h"

#include "platform/clock/Clock.h"

#include <QHash>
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
QList<T> mergeById(const std::optional<QList<T>> &base, const QList<T> &local, const QList<T> &remote);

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
QList<T> mergeById(const std::optional<QList<T>> &base, const QList<T> &local, const QList<T> &remote)
{
    using Id = decltype(idOf(std::declval<T>()));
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
        if (baseAt.contains(id))
            continue; // removed at the backend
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
std::optional<QList<T>> mergeColumn(const std::optional<CloudSnapshot> &base, QList<T> CloudSnapshot::*list,
                                    const CloudSnapshot &local, const std::optional<QList<T>> &remote)
{
    if (!remote)
        return std::nullopt;
    return mergeById(base ? std::optional((*base).*list) : std::nullopt, local.*list, *remote);
}

// Takes the device's value when the backend's cannot be read or the device changed it.
QString mergeField(const QSet<QString> &unreadable, const char *column, const std::optional<QString> &base,
                   const QString &local, const QString &remote)
{
    if (unreadable.contains(QLatin1String(column)))
        return local;
    if (!base)
        return local.isEmpty() ? remote : local; // a value never set here changes nothing
    return *base == local ? remote : local;
}

} // namespace

UserRow mergeUsers(const std::optional<CloudSnapshot> &base, const CloudSnapshot &local, const UserRow &remote)
{
    const QSet<QString> &bad = remote.unreadable;
    auto field = [&](const char *column, QString UserProfile::*member, const QString &remoteValue) {
        return mergeField(bad, column, base ? std::optional(base->profile.*member) : std::nullopt, local.profile.*member,
                          remoteValue);
    };
    UserRow out;
    out.name = field("name", &UserProfile::name, remote.name);
    out.username = field("username", &UserProfile::username, remote.username);
    out.bio = field("bio", &UserProfile::bio, remote.bio);
    out.avatarURL = field("avatar_url", &UserProfile::avatarURL, remote.avatarURL);

    out.streak = remote.streak;
    out.lastListened = remote.lastListened;
    const bool remoteUnreadable = bad.contains(QStringLiteral("streak")) || bad.contains(QStringLiteral("last_listened"));
    const bool playedHere = !base || base->lastListenedDate != local.lastListenedDate;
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

LibraryRow mergeLibrary(const std::optional<CloudSnapshot> &base, const CloudSnapshot &local, const LibraryRow &remote)
{
    LibraryRow out = remote;
    out.recentlyPlayed = mergeColumn(base, &CloudSnapshot::recentlyPlayed, local, remote.recentlyPlayed);
    if (out.recentlyPlayed && out.recentlyPlayed->size() > AppState::kRecentlyPlayedMax)
        out.recentlyPlayed->resize(AppState::kRecentlyPlayedMax);
    out.savedAlbums = mergeColumn(base, &CloudSnapshot::savedAlbums, local, remote.savedAlbums);
    out.followedArtists = mergeColumn(base, &CloudSnapshot::followedArtists, local, remote.followedArtists);
    if (remote.playlists) {
        CloudSnapshot mine = local;
        std::optional<CloudSnapshot> before = base;
        if (const qsizetype at = likedIndex(*remote.playlists); at >= 0) {
            const QUuid likedId = remote.playlists->at(at).id;
            mine.playlists = withLikedId(mine.playlists, likedId);
            if (before)
                before->playlists = withLikedId(before->playlists, likedId);
        }
        out.playlists = mergeColumn(before, &CloudSnapshot::playlists, mine, remote.playlists);
    }
    return out;
}

} // namespace sorvane::cloudmerge
