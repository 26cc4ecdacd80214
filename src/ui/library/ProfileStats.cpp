/*
 * Turns names, song lengths, streak days and playlists into the text and lists the profile screen
 * shows, and ProfileViewModel serves them from an AppState. The view model relays the state's
 * user, recently-played and streak signals as its own change notifications, so QML rereads the
 * derived properties. It also rebuilds the public playlist list on every playlist change. While no
 * state is set, every accessor gives an empty or zero value.
 */
#include "ProfileStats.h"

#include <QTextBoundaryFinder>

namespace sorvane {
namespace ProfileStats {

QString avatarInitial(const QString &name)
{
    // An empty name returns the bullet before the boundary finder runs.
    if (name.isEmpty())
        return QStringLiteral("\u2022");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // From the start, the next grapheme boundary ends the first user-perceived character. An "E"
    // plus a combining accent counts as one, so both code units are kept; with no boundary found,
    // the whole name is used.
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

qint64 listenedMinutes(const QList<Song> &songs)
{
    qint64 seconds = 0;
    for (const Song &song : songs)
        seconds += song.duration;
    // Seconds are summed in 64 bits and then truncated: songs of 150, 200 and 100 seconds make 450
    // s, which is 7 minutes.
    return seconds > 0 ? seconds / 60 : 0;
}

QString listenedTimeText(qint64 minutes)
{
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    // Hours are truncated too: 125 minutes gives "2 hours".
    return QStringLiteral("%1 hours").arg(minutes / 60);
}

QString streakTitle(qint64 days) { return QStringLiteral("%1-day listening streak").arg(days); }

QList<Playlist> publicPlaylists(const QList<Playlist> &playlists)
{
    QList<Playlist> out;
    for (const Playlist &p : playlists)
        if (!p.isLikedSongs)
            out.append(p);
    return out;
}

// The field is padded with '0' to width 2 but never cut: position 0 gives "01", position 99 gives
// "100".
QString tileNumber(int position) { return QStringLiteral("%1").arg(position + 1, 2, 10, QChar(u'0')); }

} // namespace ProfileStats

ProfileViewModel::ProfileViewModel(QObject *parent)
    : QObject(parent)
    , m_public(new RecordList<Playlist>(this))
{
}

void ProfileViewModel::setAppState(AppState *state)
{
    // The same state again changes nothing and emits nothing.
    if (m_state == state)
        return;
    // This drops every connection from the old state to this model, so its signals stop driving
    // this one.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &AppState::userChanged, this, &ProfileViewModel::userChanged);
        connect(m_state, &AppState::recentlyPlayedChanged, this, &ProfileViewModel::listeningChanged);
        connect(m_state, &AppState::listeningStreakChanged, this, &ProfileViewModel::streakChanged);
        connect(m_state, &AppState::playlistsChanged, this, &ProfileViewModel::refreshPlaylists);
    }
    // This also runs when the state is set to null, so the list empties and QML rereads every
    // value.
    refreshPlaylists();
    emit appStateChanged();
    emit userChanged();
    emit listeningChanged();
    emit streakChanged();
}

QString ProfileViewModel::initial() const { return ProfileStats::avatarInitial(m_state ? m_state->user().name : QString()); }

// With no state, the handle is just "@".
QString ProfileViewModel::handle() const { return u'@' + (m_state ? m_state->user().username : QString()); }

qint64 ProfileViewModel::listenedMinutes() const
{
    return m_state ? ProfileStats::listenedMinutes(m_state->recentlyPlayed()) : 0;
}

QString ProfileViewModel::streakTitle() const { return ProfileStats::streakTitle(m_state ? m_state->listeningStreak() : 0); }

void ProfileViewModel::refreshPlaylists()
{
    m_public->assign(m_state ? ProfileStats::publicPlaylists(m_state->playlists()) : QList<Playlist>());
}

} // namespace sorvane
