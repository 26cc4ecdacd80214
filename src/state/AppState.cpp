/*
 * Holds the listener's app state (onboarding, genres, searches, library lists, listening streak
 * and session) and keeps most of it in the settings store through a PersistWriter. Construction
 * installs the cloud mirror, loads the stored values, opens the account store, restores the
 * session and loads the cloud records. Loading takes a decode started on a worker thread when it
 * read the same store file, and reads synchronously otherwise. Decoding is tolerant: lists are
 * read entry by entry, unreadable entries are dropped and logged, and a value that is unreadable
 * as a whole, or longer than the app writes, takes its default. Most setters update memory and the
 * id-count lookups, hand the writer a write keyed by the settings key, emit a change signal and,
 * for mirrored values, call syncToCloud.
 */
#include "state/AppState.h"

#include "platform/clock/Clock.h"
#include "platform/haptics/Haptics.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"
#include "services/NotificationManager.h"
#include "state/CloudMirror.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace sorvane {
namespace {

QString keyText(const char *key) { return QString::fromLatin1(key); }

// ---- Stored forms ----

template <typename T>
QByteArray encodeRecords(const QList<T> &items)
{
    return json::compactWithEscapedSlashes(QJsonDocument(toJsonArray(items)));
}

QByteArray encodeStrings(const QStringList &items)
{
    return json::compactWithEscapedSlashes(QJsonDocument(QJsonArray::fromStringList(items)));
}

// A key that is stored but not readable as its type (or out of range) is logged once here.
template <typename T>
std::optional<T> storedValue(const SettingsStore &store, std::optional<T> value, const char *key)
{
    // An absent key stays silent. Only a key that is present but gives no value is logged.
    if (!value && store.contains(keyText(key)))
        log::write(QStringLiteral("[AppState] Unreadable %1; using its default").arg(keyText(key)));
    return value;
}

// The stored JSON array under `key`, or nothing (absent, not bytes, not a JSON array).
std::optional<QJsonArray> storedArray(const SettingsStore &store, const char *key)
{
    const auto bytes = storedValue(store, store.bytesValue(keyText(key)), key);
    if (!bytes)
        return std::nullopt;
    const auto doc = json::parse(*bytes);
    if (!doc || !doc->isArray()) {
        log::write(QStringLiteral("[AppState] Unreadable %1; using its default").arg(keyText(key)));
        return std::nullopt;
    }
    return doc->array();
}

void logDropped(qsizetype dropped, const char *key)
{
    if (dropped > 0)
        log::write(QStringLiteral("[AppState] Skipped %1 unreadable entries of %2").arg(dropped).arg(keyText(key)));
}

// Element by element: one bad entry must not cost the listener the rest of the list (which
// the next change would then overwrite). A list with nothing readable takes its default.
template <typename T, typename Decode>
std::optional<QList<T>> loadEach(const SettingsStore &store, const char *key, Decode decode)
{
    // For example, [good, bad, good] gives two items and logs one skip. [bad, bad] takes the
    // default. [] stays an empty list, because nothing was dropped.
    const auto array = storedArray(store, key);
    if (!array)
        return std::nullopt;
    QList<T> out;
    out.reserve(array->size());
    qsizetype dropped = 0;
    for (const QJsonValue &element : *array) {
        if (auto item = decode(element))
            out.append(std::move(*item));
        else
            ++dropped;
    }
    logDropped(dropped, key);
    if (out.isEmpty() && dropped > 0)
        return std::nullopt;
    return out;
}

template <typename T>
std::optional<QList<T>> loadRecords(const SettingsStore &store, const char *key)
{
    const auto array = storedArray(store, key);
    if (!array)
        return std::nullopt;
    int dropped = 0;
    // A nothing from readEach, or an empty list with dropped entries, takes the default instead.
    auto list = readEach<T>(*array, &dropped);
    logDropped(dropped, key);
    if (!list || (list->isEmpty() && dropped > 0))
        return std::nullopt;
    return list;
}

std::optional<QStringList> loadStrings(const SettingsStore &store, const char *key)
{
    // Only JSON strings are kept; numbers, objects and the like are dropped.
    auto list = loadEach<QString>(store, key, [](const QJsonValue &v) -> std::optional<QString> {
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    });
    if (!list)
        return std::nullopt;
    return QStringList(*list);
}

// A playlist keeps its readable songs when some of them cannot be read.
std::optional<Playlist> decodePlaylist(const QJsonValue &value)
{
    // The whole playlist is tried first. When that fails and it has a songs array, the playlist is
    // tried again with only the songs Song::fromJson reads. If it still fails, the entry is
    // dropped.
    if (auto whole = Playlist::fromJson(value))
        return whole;
    if (!value.isObject() || !value.toObject().value("songs").isArray())
        return std::nullopt;
    QJsonObject object = value.toObject();
    QJsonArray readable;
    for (const QJsonValue &song : object.value("songs").toArray())
        if (Song::fromJson(song))
            readable.append(song);
    object.insert("songs", readable);
    auto playlist = Playlist::fromJson(object);
    if (playlist)
        log::write(QStringLiteral("[AppState] Skipped unreadable songs of playlist %1").arg(playlist->idText()));
    return playlist;
}

Playlist newLikedSongs()
{
    Playlist p;
    p.name = QString::fromLatin1(AppState::kLikedSongsName);
    p.isLikedSongs = true;
    return p;
}

template <typename K, typename T, typename Id>
QHash<K, int> countIds(const QList<T> &items, Id id)
{
    // These are counts, not sets: a duplicate id maps to 2 or more, which lets toggleLike remove
    // one copy without forgetting the like.
    QHash<K, int> counts;
    counts.reserve(items.size());
    for (const T &item : items)
        ++counts[id(item)];
    return counts;
}

QHash<qint64, int> albumIdsOf(const QList<AlbumItem> &albums)
{
    return countIds<qint64>(albums, [](const AlbumItem &a) { return a.id; });
}

QHash<qint64, int> artistIdsOf(const QList<ArtistItem> &artists)
{
    return countIds<qint64>(artists, [](const ArtistItem &a) { return a.id; });
}

QHash<QString, int> songIdsOf(const QList<Song> &songs)
{
    return countIds<QString>(songs, [](const Song &s) { return s.id; });
}

// The first playlist with isLikedSongs, or -1.
qsizetype likedIndexOf(const QList<Playlist> &playlists)
{
    for (qsizetype i = 0; i < playlists.size(); ++i)
        if (playlists.at(i).isLikedSongs)
            return i;
    return -1;
}

// The song ids of the playlist at `likedIndex` (none for -1).
QHash<QString, int> likedIdsOf(const QList<Playlist> &playlists, qsizetype likedIndex)
{
    return likedIndex < 0 ? QHash<QString, int>() : songIdsOf(playlists.at(likedIndex).songs);
}

// Seconds since 1970 as the store keeps them; nothing for 0, below, or beyond any date.
std::optional<QDateTime> momentFromSeconds(double seconds)
{
    constexpr double kLatest = 253402300799.0; // 9999-12-31T23:59:59Z
    // Non-finite, zero, negative and too-late values all give nothing, so a stored 0 means no
    // date. For example, 1.5 rounds to 1500 ms.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > kLatest)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

// A stored list longer than the app ever writes is not the app's: it takes its default.
template <typename List>
std::optional<List> withinCap(std::optional<List> list, qsizetype cap, const char *key)
{
    // An over-long list is not shortened. The whole value is dropped, so the caller's default
    // applies.
    if (list && list->size() > cap) {
        log::write(QStringLiteral("[AppState] Stored %1 holds %2 entries, more than %3; using its default")
                       .arg(keyText(key)).arg(list->size()).arg(cap));
        return std::nullopt;
    }
    return list;
}

} // namespace

// ---------------------------------------------------------------------------------------------

AppState::AppState(const QString &accountStorePath, QObject *parent)
    : QObject(parent),
      m_recentlyPlayed(new RecordList<Song>(this)),
      m_playlists(new RecordList<Playlist>(this)),
      m_savedAlbums(new RecordList<AlbumItem>(this)),
      m_followedArtists(new RecordList<ArtistItem>(this)),
      m_downloadedSongs(new RecordList<Song>(this)),
      m_writer(new PersistWriter(this))
{
    // load needs the store read before the account store opens. restoreSession needs m_accounts,
    // which can be null when the open failed, and is followed by loadCloudRecords.
    installCloudMirror();
    load();
    m_accounts = AccountStore::open(accountStorePath.isEmpty() ? AccountStore::defaultPath() : accountStorePath);
    restoreSession();
    loadCloudRecords();
    // Without an application instance nothing flushes on quit. The destructor still flushes.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppState::flushPending);
}

AppState::~AppState() { flushPending(); }

void AppState::flushPending() { m_writer->flush(); }

// Everything load() reads from the store, decoded; made on any thread.
struct StoredValues {
    // load compares this with the shared store's path to tell whether the preload read the same
    // file.
    QString storePath;
    bool onboarded = false;
    QStringList genres;
    QStringList recentSearches;
    QList<Song> recentlyPlayed;
    QList<Playlist> playlists;
    QList<AlbumItem> savedAlbums;
    QList<ArtistItem> followedArtists;
    QList<Song> downloadedSongs;
    qint64 streak = 0;
    std::optional<QDateTime> lastListened;
    // The lookups the state keeps beside the lists, built with them off the main thread.
    qsizetype likedIndex = -1;
    QHash<QString, int> likedIds;
    QHash<qint64, int> albumIds;
    QHash<qint64, int> artistIds;
    QHash<QString, int> downloadIds;
    StoredFallbacks fellBack;
};

namespace {

StoredValues readStored(const SettingsStore &store)
{
    StoredValues v;
    v.storePath = store.filePath();
    // A missing or unreadable flag means not onboarded.
    v.onboarded = storedValue(store, store.boolValue(keyText(AppState::kOnboardedKey)), AppState::kOnboardedKey).value_or(false);
    v.genres = loadStrings(store, AppState::kGenresKey).value_or(QStringList());
    v.recentSearches = withinCap(loadStrings(store, AppState::kRecentSearchesKey), AppState::kRecentSearchesMax,
                                 AppState::kRecentSearchesKey).value_or(QStringList());
    // Each mirrored value notes whether it took its default.
    auto orDefault = [](auto value, bool &fellBack, auto fallback) {
        fellBack = !value;
        return value ? std::move(*value) : std::move(fallback);
    };
    StoredFallbacks &fell = v.fellBack;
    v.recentlyPlayed = orDefault(withinCap(loadRecords<Song>(store, AppState::kRecentlyPlayedKey),
                                           AppState::kRecentlyPlayedMax, AppState::kRecentlyPlayedKey),
                                 fell.recentlyPlayed, QList<Song>());
    // The default liked-songs playlist is not stored until the list is next assigned.
    v.playlists = orDefault(loadEach<Playlist>(store, AppState::kPlaylistsKey, decodePlaylist), fell.playlists,
                            QList<Playlist>{newLikedSongs()});
    v.savedAlbums = orDefault(loadRecords<AlbumItem>(store, AppState::kSavedAlbumsKey), fell.savedAlbums, QList<AlbumItem>());
    v.followedArtists = orDefault(loadRecords<ArtistItem>(store, AppState::kFollowedArtistsKey), fell.followedArtists,
                                  QList<ArtistItem>());
    // Downloads take an empty list when unreadable and record no fallback flag.
    v.downloadedSongs = loadRecords<Song>(store, AppState::kDownloadedSongsKey).value_or(QList<Song>());
    auto streak = storedValue(store, store.intValue(keyText(AppState::kStreakKey)), AppState::kStreakKey);
    // A negative count is treated like an unreadable one: it becomes 0, and fell.streak is set.
    if (streak && *streak < 0) {
        log::write(QStringLiteral("[AppState] Stored %1 of %2 is below 0; using 0").arg(keyText(AppState::kStreakKey)).arg(*streak));
        streak.reset();
    }
    v.streak = orDefault(streak, fell.streak, qint64(0));
    // A missing key reads as 0, which momentFromSeconds turns into no date, so fell.lastListened
    // is set.
    v.lastListened = momentFromSeconds(
        storedValue(store, store.doubleValue(keyText(AppState::kLastListenedKey)), AppState::kLastListenedKey).value_or(0));
    fell.lastListened = !v.lastListened;
    // The lookups are built here so that a preload builds them on the worker thread too.
    v.likedIndex = likedIndexOf(v.playlists);
    v.likedIds = likedIdsOf(v.playlists, v.likedIndex);
    v.albumIds = albumIdsOf(v.savedAlbums);
    v.artistIds = artistIdsOf(v.followedArtists);
    v.downloadIds = songIdsOf(v.downloadedSongs);
    return v;
}

// The decode preloadStoredValues() started, taken by the next AppState on the same store.
QFuture<StoredValues> &preloaded()
{
    // A function-local static shared by every AppState in the process.
    static QFuture<StoredValues> future;
    return future;
}

} // namespace

void AppState::preloadStoredValues()
{
    // The shared store is made here, on the calling thread; the worker opens the same file,
    // whose contents all stores of the process share.
    const QString path = SettingsStore::shared().filePath();
    // The lambda copies only the path. The worker opens its own SettingsStore on that file, so no
    // store object crosses threads.
    preloaded() = QtConcurrent::run([path] { return readStored(SettingsStore(path)); });
}

void AppState::load()
{
    // Exchanging leaves the static empty, so a later AppState cannot take the same result twice.
    QFuture<StoredValues> future = std::exchange(preloaded(), QFuture<StoredValues>());
    const SettingsStore &store = SettingsStore::shared();
    if (future.isValid()) {
        // takeResult waits for the worker if it is still running.
        StoredValues stored = future.takeResult();
        // A store swapped in since the preload started is read afresh.
        if (stored.storePath == store.filePath()) {
            // On a path mismatch the preloaded values are discarded and the current store is read
            // synchronously below.
            apply(std::move(stored));
            return;
        }
    }
    apply(readStored(store));
}

void AppState::apply(StoredValues stored)
{
    m_onboarded = stored.onboarded;
    m_genres = std::move(stored.genres);
    m_recentSearches = std::move(stored.recentSearches);
    m_recentlyPlayed->assign(stored.recentlyPlayed);
    m_playlistList = std::move(stored.playlists);
    // m_playlistList is the authoritative list. The model rows are always assigned from it.
    m_playlists->assign(m_playlistList);
    m_likedIndex = stored.likedIndex;
    m_likedIds = std::move(stored.likedIds);
    m_savedAlbums->assign(stored.savedAlbums);
    m_albumIds = std::move(stored.albumIds);
    m_followedArtists->assign(stored.followedArtists);
    m_artistIds = std::move(stored.artistIds);
    m_downloadedSongs->assign(stored.downloadedSongs);
    m_downloadIds = std::move(stored.downloadIds);
    m_streak = stored.streak;
    m_lastListened = stored.lastListened;
    m_fellBack = stored.fellBack;
}

void AppState::restoreSession()
{
    const auto email = SettingsStore::shared().stringValue(keyText(kSessionKey));
    // The session key holds the signed-in account's e-mail.
    if (!email || !m_accounts)
        return;
    const AccountRef account = m_accounts->fetchByEmail(*email);
    if (!account)
        return; // the key stays: the account may come back with the database
    // setUser runs while m_loggedIn is still false, so its syncToCloud returns early and restoring
    // pushes nothing to the mirror.
    setUser(account->profile());
    setLoggedIn(true);
}

template <typename Change>
void AppState::withProfileSetupWatch(Change change)
{
    const bool before = needsProfileSetup();
    change();
    // Signals only when the combined answer differs from before the change.
    if (needsProfileSetup() != before)
        emit needsProfileSetupChanged();
}

// ---- Published values ----

void AppState::setHasCompletedOnboarding(bool value)
{
    const bool changed = m_onboarded != value;
    m_onboarded = value;
    const QString key = keyText(kOnboardedKey);
    // The write is issued even when the value is unchanged; only the signal depends on a change.
    m_writer->write(key, [key, value](SettingsStore &s) { s.setBool(key, value); });
    if (changed)
        emit hasCompletedOnboardingChanged();
}

void AppState::setLoggedIn(bool value)
{
    // Setting the same value emits nothing.
    if (m_loggedIn == value)
        return;
    bool readChanged = false;
    withProfileSetupWatch([&] {
        m_loggedIn = value;
        readChanged = assignCloudUnread();
    });
    // Signal order is needsProfileSetupChanged (when it changed), then cloudReadChanged, then
    // isLoggedInChanged.
    if (readChanged)
        emit cloudReadChanged();
    emit isLoggedInChanged();
}

void AppState::setUser(const UserProfile &profile)
{
    withProfileSetupWatch([&] { m_user = profile; });
    // userChanged is emitted on every call, even when the profile is equal to the old one.
    emit userChanged();
    syncToCloud();
}

void AppState::setSelectedGenres(const QStringList &genres)
{
    m_genres = genres;
    const QString key = keyText(kGenresKey);
    // The lambda captures a copy, so the write stores the list as it was at this call.
    m_writer->write(key, [key, genres](SettingsStore &s) { s.setBytes(key, encodeStrings(genres)); });
    emit selectedGenresChanged();
}

void AppState::setRecentSearches(const QStringList &searches)
{
    m_recentSearches = searches;
    const QString key = keyText(kRecentSearchesKey);
    m_writer->write(key, [key, searches](SettingsStore &s) { s.setBytes(key, encodeStrings(searches)); });
    emit recentSearchesChanged();
}

void AppState::setRecentlyPlayed(const QList<Song> &songs)
{
    m_recentlyPlayed->assign(songs);
    const QString key = keyText(kRecentlyPlayedKey);
    m_writer->write(key, [key, songs](SettingsStore &s) { s.setBytes(key, encodeRecords(songs)); });
    emit recentlyPlayedChanged();
    syncToCloud();
}

void AppState::setPlaylists(const QList<Playlist> &playlists)
{
    m_playlistList = playlists;
    // A list from outside can move or change the liked-songs playlist, so the lookups are rebuilt.
    playlistsAssigned(true);
}

void AppState::reindexPlaylists()
{
    m_likedIndex = likedIndexOf(m_playlistList);
    m_likedIds = likedIdsOf(m_playlistList, m_likedIndex);
}

// Every change of `playlists` ends here: model rows, stored form, mirror. `reindex` is false
// when the caller already kept the liked-song ids up to date.
void AppState::playlistsAssigned(bool reindex)
{
    if (reindex)
        reindexPlaylists();
    m_playlists->assign(m_playlistList);
    const QString key = keyText(kPlaylistsKey);
    // The snapshot is captured now, so later edits to m_playlistList do not reach this write.
    m_writer->write(key, [key, snapshot = m_playlistList](SettingsStore &s) { s.setBytes(key, encodeRecords(snapshot)); });
    emit playlistsChanged();
    syncToCloud();
}

void AppState::setSavedAlbums(const QList<AlbumItem> &albums)
{
    m_savedAlbums->assign(albums);
    m_albumIds = albumIdsOf(albums);
    const QString key = keyText(kSavedAlbumsKey);
    m_writer->write(key, [key, albums](SettingsStore &s) { s.setBytes(key, encodeRecords(albums)); });
    emit savedAlbumsChanged();
    syncToCloud();
}

void AppState::setFollowedArtists(const QList<ArtistItem> &artists)
{
    m_followedArtists->assign(artists);
    m_artistIds = artistIdsOf(artists);
    const QString key = keyText(kFollowedArtistsKey);
    m_writer->write(key, [key, artists](SettingsStore &s) { s.setBytes(key, encodeRecords(artists)); });
    emit followedArtistsChanged();
    syncToCloud();
}

void AppState::setDownloadedSongs(const QList<Song> &songs)
{
    m_downloadedSongs->assign(songs);
    m_downloadIds = songIdsOf(songs);
    const QString key = keyText(kDownloadedSongsKey);
    m_writer->write(key, [key, songs](SettingsStore &s) { s.setBytes(key, encodeRecords(songs)); });
    emit downloadedSongsChanged();
}

void AppState::setListeningStreak(qint64 days)
{
    const bool changed = m_streak != days;
    m_streak = days;
    const QString key = keyText(kStreakKey);
    m_writer->write(key, [key, days](SettingsStore &s) { s.setInt(key, days); });
    if (changed)
        emit listeningStreakChanged();
    syncToCloud();
}

void AppState::setLastListenedDate(const std::optional<QDateTime> &moment)
{
    // An invalid moment is treated as no date.
    const std::optional<QDateTime> value = (moment && moment->isValid()) ? moment : std::nullopt;
    const bool changed = m_lastListened != value;
    m_lastListened = value;
    const QString key = keyText(kLastListenedKey);
    if (value) {
        // The milliseconds become fractional seconds, so 1500 ms is stored as 1.5, the form
        // momentFromSeconds reads back.
        const double seconds = double(value->toMSecsSinceEpoch()) / 1000.0;
        m_writer->write(key, [key, seconds](SettingsStore &s) { s.setDouble(key, seconds); });
    } else {
        // Leaving the old number would bring the old date back at the next start.
        m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
    }
    if (changed)
        emit lastListenedDateChanged();
    syncToCloud();
}

void AppState::setPendingVerification(const std::optional<PendingSignup> &pending)
{
    // The pending sign-up lives in memory only and is never written to the store.
    const bool changed = m_pending != pending;
    m_pending = pending;
    if (changed)
        emit pendingVerificationChanged();
}

QVariant AppState::pendingVerificationVariant() const
{
    return m_pending ? QVariant::fromValue(*m_pending) : QVariant();
}

void AppState::setPendingVerificationVariant(const QVariant &value)
{
    // An invalid or null variant clears the pending sign-up. A variant of any other type is
    // ignored.
    if (!value.isValid() || value.isNull()) {
        setPendingVerification(std::nullopt);
        return;
    }
    if (value.metaType() == QMetaType::fromType<PendingSignup>())
        setPendingVerification(value.value<PendingSignup>());
}

void AppState::assignSavedAlbums(const QVariantList &albums)
{
    // Variants of any other type are dropped silently.
    QList<AlbumItem> list;
    for (const QVariant &v : albums)
        if (v.metaType() == QMetaType::fromType<AlbumItem>())
            list.append(v.value<AlbumItem>());
    setSavedAlbums(list);
}

void AppState::assignFollowedArtists(const QVariantList &artists)
{
    QList<ArtistItem> list;
    for (const QVariant &v : artists)
        if (v.metaType() == QMetaType::fromType<ArtistItem>())
            list.append(v.value<ArtistItem>());
    setFollowedArtists(list);
}

// ---- Library ----

bool AppState::isDownloaded(const Song &song) const { return m_downloadIds.contains(song.id); }

void AppState::addDownload(const Song &song)
{
    if (isDownloaded(song))
        return;
    QList<Song> next = downloadedSongs();
    next.append(song);
    setDownloadedSongs(next);
}

void AppState::removeDownload(const Song &song)
{
    QList<Song> next = downloadedSongs();
    // Every song with this id is removed, including duplicates.
    next.removeIf([&](const Song &s) { return s.id == song.id; });
    setDownloadedSongs(next);
}

Playlist AppState::likedPlaylist() const
{
    // Without a liked-songs playlist this returns a fresh one that is not stored.
    return m_likedIndex >= 0 ? m_playlistList.at(m_likedIndex) : newLikedSongs();
}

bool AppState::isLiked(const Song &song) const { return m_likedIds.contains(song.id); }

void AppState::toggleLike(const Song &song)
{
    Haptics::medium();
    // The haptic still plays when there is no liked-songs playlist to change.
    if (m_likedIndex < 0)
        return;
    QList<Song> &songs = m_playlistList[m_likedIndex].songs;
    auto count = m_likedIds.find(song.id);
    if (count != m_likedIds.end()) {
        // Only the first copy is removed. For example, a song held twice goes from count 2 to 1
        // and still counts as liked.
        const auto first = std::find_if(songs.cbegin(), songs.cend(), [&](const Song &s) { return s.id == song.id; });
        songs.remove(first - songs.cbegin());
        if (--count.value() == 0)
            m_likedIds.erase(count);
    } else {
        // A new like goes to the top of the playlist.
        songs.prepend(song);
        m_likedIds.insert(song.id, 1);
    }
    // The ids were kept current above, so no reindex is needed.
    playlistsAssigned(false);
}

bool AppState::isAlbumSaved(const AlbumItem &album) const { return m_albumIds.contains(album.id); }

void AppState::toggleSaveAlbum(const AlbumItem &album)
{
    QList<AlbumItem> next = savedAlbums();
    // Unsaving removes every album with the id; saving puts the album first.
    if (isAlbumSaved(album))
        next.removeIf([&](const AlbumItem &a) { return a.id == album.id; });
    else
        next.prepend(album);
    setSavedAlbums(next);
}

bool AppState::isFollowing(qint64 artistId) const { return m_artistIds.contains(artistId); }

void AppState::toggleFollow(const ArtistItem &artist)
{
    QList<ArtistItem> next = followedArtists();
    if (isFollowing(artist.id))
        next.removeIf([&](const ArtistItem &a) { return a.id == artist.id; });
    else
        next.prepend(artist);
    setFollowedArtists(next);
}

void AppState::createPlaylist(const QString &name)
{
    // A name that is empty after cleaning creates nothing.
    const QString cleaned = cleanText(name, kPlaylistNameMax);
    if (cleaned.isEmpty())
        return;
    Playlist p;
    p.name = cleaned;
    m_playlistList.append(p);
    playlistsAssigned(false); // the liked-songs playlist and its ids are unchanged
}

void AppState::renamePlaylist(const QString &playlistId, const QString &name)
{
    const QUuid id = QUuid::fromString(playlistId);
    if (id.isNull() && playlistId.size() != 36)
        return;
    renamePlaylist(id, name);
}

void AppState::renamePlaylist(const QUuid &playlistId, const QString &name)
{
    const QString cleaned = cleanText(name, kPlaylistNameMax);
    if (cleaned.isEmpty())
        return;
    // Only the first playlist with this id is renamed. An unknown id, or a name that cleans to
    // empty, changes nothing.
    for (qsizetype i = 0; i < m_playlistList.size(); ++i) {
        if (m_playlistList.at(i).id == playlistId) {
            m_playlistList[i].name = cleaned;
            playlistsAssigned(false);
            return;
        }
    }
}

void AppState::addSong(const Song &song, const QString &playlistId)
{
    const QUuid id = QUuid::fromString(playlistId);
    if (id.isNull() && playlistId.size() != 36)
        return;
    addSong(song, id);
}

void AppState::addSong(const Song &song, const QUuid &playlistId)
{
    for (qsizetype i = 0; i < m_playlistList.size(); ++i) {
        if (m_playlistList.at(i).id != playlistId)
            continue;
        const QList<Song> &songs = m_playlistList.at(i).songs;
        // The liked-songs playlist is checked through its id counts; any other playlist by a
        // linear scan.
        const bool held = i == m_likedIndex
            ? m_likedIds.contains(song.id)
            : std::any_of(songs.cbegin(), songs.cend(), [&](const Song &s) { return s.id == song.id; });
        if (held)
            return;
        // Songs are added at the end here, unlike toggleLike, which puts them at the top.
        m_playlistList[i].songs.append(song);
        if (i == m_likedIndex)
            ++m_likedIds[song.id];
        playlistsAssigned(false);
        return;
    }
}

void AppState::addRecentSearch(const QString &term)
{
    const QString cleaned = cleanText(term, kSearchTermMax);
    if (cleaned.isEmpty())
        return;
    // For example, ["Rock", "jazz"] plus "JAZZ" gives ["JAZZ", "Rock"]: the new term comes first
    // and case-insensitive duplicates are dropped before the cap.
    QStringList next{cleaned};
    for (const QString &entry : std::as_const(m_recentSearches))
        if (entry.compare(cleaned, Qt::CaseInsensitive) != 0)
            next.append(entry);
    setRecentSearches(next.mid(0, kRecentSearchesMax));
}

void AppState::removeRecentSearch(const QString &term)
{
    QStringList next = m_recentSearches;
    // Removal matches the exact, case-sensitive text.
    next.removeAll(term);
    setRecentSearches(next);
}

void AppState::recordPlay(const Song &song)
{
    // The streak and its day go together: a count without its day would count the day again.
    const PersistWriter::Step step(m_writer);
    updateStreak();
    // The reminders are refreshed after updateStreak, so they carry the new count.
    NotificationManager::shared().refreshStreakReminders(m_streak);
    QList<Song> next{song};
    // The played song moves to the front, its older copy is dropped, and the list stops at
    // kRecentlyPlayedMax.
    for (const Song &s : recentlyPlayed()) {
        if (next.size() >= kRecentlyPlayedMax)
            break;
        if (s.id != song.id)
            next.append(s);
    }
    setRecentlyPlayed(next);
}

void AppState::updateStreak()
{
    if (m_lastListened) {
        const QDate today = Clock::today();
        const QDate lastDay = Clock::dateOf(*m_lastListened);
        // A second play on the same day changes neither the count nor the stored date.
        if (lastDay == today)
            return;
        // Calendar days in the listener's zone: a 23- or 25-hour day is still one day.
        setListeningStreak(lastDay == today.addDays(-1) ? m_streak + 1 : 1);
    } else {
        setListeningStreak(1);
    }
    setLastListenedDate(Clock::now());
}

// ---- Session and mirror ----

void AppState::saveSession(const QString &email)
{
    const QString key = keyText(kSessionKey);
    m_writer->write(key, [key, email](SettingsStore &s) { s.setString(key, email); });
}

void AppState::forgetSession()
{
    const QString key = keyText(kSessionKey);
    m_writer->write(key, [key](SettingsStore &s) { s.remove(key); });
}

void AppState::setMirror(Mirror mirror) { m_mirror = std::move(mirror); }

void AppState::syncToCloud()
{
    // Nothing is pushed while logged out or before a mirror is set.
    if (!m_loggedIn || !m_mirror)
        return;
    m_mirror(cloudSnapshot());
}

// ---- Cleaning and validation ----

QString AppState::sanitized(const QString &text)
{
    // Control, format, unassigned and lone-surrogate characters are dropped, while valid surrogate
    // pairs are kept whole. For example, "a", a zero-width space, then "b" gives "ab".
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t cp = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        switch (QChar::category(cp)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Other_Surrogate:
            break;
        default:
            out.append(text.constData() + i, units);
        }
        // Skips the low half of a pair already appended.
        i += units - 1;
    }
    return out;
}

QString AppState::cleanText(const QString &text, int maximum)
{
    const QString s = sanitized(text);
    qsizetype begin = 0;
    qsizetype end = s.size();
    // The trimming comes after sanitizing, so controls such as newlines are already gone and only
    // whitespace remains at the ends.
    while (begin < end && s.at(begin).isSpace())
        ++begin;
    while (end > begin && s.at(end - 1).isSpace())
        --end;
    const QString trimmed = s.mid(begin, end - begin);
    if (maximum <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype cut = 0;
    // The limit counts grapheme clusters, not UTF-16 units, so an emoji made of several code
    // points counts as one. A text shorter than the limit ends the loop with -1 and is returned
    // whole.
    for (int k = 0; k < maximum; ++k) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return trimmed;
        cut = next;
    }
    return trimmed.left(cut);
}

qsizetype AppState::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Counts grapheme clusters; an empty text gives 0.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

std::optional<QString> AppState::cleanEmail(const QString &text)
{
    // An over-long e-mail is rejected rather than cut: the text is cleaned without a limit and
    // then measured against kEmailMax.
    const QString whole = cleanText(text, std::numeric_limits<int>::max());
    if (characterCount(whole) > kEmailMax)
        return std::nullopt;
    return whole.toLower();
}

// Unlike an e-mail, a username is silently cut to kUsernameMax before it is lowercased.
QString AppState::cleanUsername(const QString &text) { return cleanText(text, kUsernameMax).toLower(); }

bool AppState::isValidEmail(const QString &cleanedEmail)
{
    // ASCII only. The \z anchor rejects a trailing newline, which $ would accept.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\z"));
    return pattern.match(cleanedEmail).hasMatch();
}

bool AppState::isValidUsername(const QString &cleanedUsername)
{
    // 3 to 24 characters from lower-case letters, digits, underscore and dot.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_.]{3,24}\\z"));
    return pattern.match(cleanedUsername).hasMatch();
}

// The length counts grapheme clusters, the same way the text limits do.
bool AppState::isStrongPassword(const QString &password) { return characterCount(password) >= kPasswordMin; }

} // namespace sorvane
