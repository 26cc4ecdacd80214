#pragma once

#include "model/Records.h"
#include "state/AppState.h"
#include "state/RecordListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

namespace ProfileStats {

// The first user-perceived character of a name, upper-cased; "•" for an empty name.
QString avatarInitial(const QString &name);
// Whole minutes of the songs' summed lengths, never below 0.
qint64 listenedMinutes(const QList<Song> &songs);
// "59 min" below an hour, whole hours after that ("1 hours", no singular form).
QString listenedTimeText(qint64 minutes);
// "3-day listening streak".
QString streakTitle(qint64 days);
// The playlists other than liked songs, in stored order.
QList<Playlist> publicPlaylists(const QList<Playlist> &playlists);
// The tile number of the playlist at 0-based `position`: "01", "02", ... "99", "100".
QString tileNumber(int position);

} // namespace ProfileStats

// What the profile screen derives from the state, recomputed whenever the values it comes
// from change.
class ProfileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY userChanged)
    Q_PROPERTY(QString handle READ handle NOTIFY userChanged)
    Q_PROPERTY(qint64 listenedMinutes READ listenedMinutes NOTIFY listeningChanged)
    Q_PROPERTY(QString listenedTimeText READ listenedTimeText NOTIFY listeningChanged)
    Q_PROPERTY(QString streakTitle READ streakTitle NOTIFY streakChanged)
    Q_PROPERTY(bool showsStreak READ showsStreak NOTIFY streakChanged)
    Q_PROPERTY(sorvane::RecordListModel *publicPlaylists READ publicPlaylistsModel CONSTANT)

public:
    explicit ProfileViewModel(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    QString initial() const;
    QString handle() const;
    qint64 listenedMinutes() const;
    QString listenedTimeText() const { return ProfileStats::listenedTimeText(listenedMinutes()); }
    QString streakTitle() const;
    bool showsStreak() const { return m_state && m_state->listeningStreak() >= 1; }
    const QList<Playlist> &publicPlaylists() const { return m_public->items(); }
    RecordListModel *publicPlaylistsModel() const { return m_public; }

signals:
    void appStateChanged();
    void userChanged();
    void listeningChanged();
    void streakChanged();

private:
    void refreshPlaylists();

    QPointer<AppState> m_state;
    RecordList<Playlist> *m_public;
};

} // namespace sorvane
