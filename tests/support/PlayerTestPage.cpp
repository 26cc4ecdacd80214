/*
 * Builds test songs and the player rig: songs take their titles, artists and albums from their id,
 * and the rig wires a fake page and a held-request resolver into a PlayerController, recording its
 * haptics and played song ids. playLoaded runs the usual order: play, answer the resolver's newest
 * request, then post a page state.
 */
#include "PlayerTestPage.h"

namespace sorvane::test {

Song testSong(const QString &id, qint64 duration)
{
    // Delegates to the full overload and adds an album, so id "3" gives "Title 3", "Artist 3" and
    // "Album 3".
    Song s = testSong(id, QStringLiteral("Title ") + id, QStringLiteral("Artist ") + id, duration);
    s.album = QStringLiteral("Album ") + id;
    return s;
}

Song testSong(const QString &id, const QString &title, const QString &artist, qint64 duration)
{
    Song s;
    s.id = id;
    s.title = title;
    s.artist = artist;
    s.duration = duration;
    return s;
}

QList<Song> testSongs(int n, const QString &prefix)
{
    QList<Song> songs;
    songs.reserve(n);
    // Numbering starts at 1, so testSongs(2) gives "s1" and "s2"; zero or a negative n gives an
    // empty list.
    for (int i = 1; i <= n; ++i)
        songs.append(testSong(prefix + QString::number(i)));
    return songs;
}

QStringList ids(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &s : songs)
        out.append(s.id);
    return out;
}

PlayerRig::PlayerRig(const QString &mprisServiceName)
{
    page = new PlayerTestPage;
    PlayerOptions options;
    options.page = page;
    options.resolver = resolver.function();
    options.mprisServiceName = mprisServiceName;
    player = std::make_unique<PlayerController>(options);
    player->haptics = [this](PlayerController::Haptic h) { haptics.append(h); };
    player->onPlayed = [this](const Song &s) { played.append(s.id); };
}

PlayerRig::~PlayerRig() = default;

void PlayerRig::playLoaded(const Song &song, const std::optional<QList<Song>> &queue, bool pushHistory)
{
    player->play(song, queue, pushHistory);
    // answerLast takes the newest request, so this must follow play, which queues it.
    resolver.answerLast({QStringLiteral("v-") + song.id});
    page->state(1);
}

QStringList PlayerRig::takeScripts()
{
    QStringList out = page->scripts;
    page->scripts.clear();
    return out;
}

} // namespace sorvane::test
