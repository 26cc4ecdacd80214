#pragma once

#include "model/Records.h"
#include "state/AppState.h"
#include "state/RecordListModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

class PlayerController;

// The library screen's state and logic: the stored grid/list choice, the filter, the sort
// order with the three sorted lists it gives, the new-playlist confirmation and the seeding
// of an empty library with a few albums and artists of the listener's first genres.
class LibraryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool isGrid READ isGrid WRITE setIsGrid NOTIFY isGridChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY sortChanged)
    Q_PROPERTY(bool isSeeding READ isSeeding NOTIFY isSeedingChanged)
    // The last seeding could not reach the catalogue and stored nothing.
    Q_PROPERTY(bool seedFailed READ seedFailed NOTIFY seedFailedChanged)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(QStringList sortOrders READ sortOrders CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *sortedPlaylists READ sortedPlaylistsModel CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *sortedArtists READ sortedArtistsModel CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *sortedAlbums READ sortedAlbumsModel CONSTANT)

public:
    static constexpr auto kGridKey = "sorvane.libraryGrid";

    explicit LibraryViewModel(QObject *parent = nullptr);
    ~LibraryViewModel() override;

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    bool isGrid() const { return m_isGrid; }
    void setIsGrid(bool grid);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QString sort() const { return m_sort; }
    void setSort(const QString &sort);
    bool isSeeding() const { return m_seeding; }
    bool seedFailed() const { return m_seedFailed; }
    QStringList filters() const;
    QStringList sortOrders() const;

    const QList<Playlist> &sortedPlaylists() const { return m_playlists->items(); }
    const QList<ArtistItem> &sortedArtists() const { return m_artists->items(); }
    const QList<AlbumItem> &sortedAlbums() const { return m_albums->items(); }
    RecordListModel *sortedPlaylistsModel() const { return m_playlists; }
    RecordListModel *sortedArtistsModel() const { return m_artists; }
    RecordListModel *sortedAlbumsModel() const { return m_albums; }

    // "Create" of the new-playlist alert: creates a playlist unless the trimmed name is empty.
    Q_INVOKABLE void confirmNewPlaylist(const QString &typedName);

    // Plays the downloaded song at `row` with the whole downloaded list as the queue.
    Q_INVOKABLE void playDownloaded(QObject *player, int row) const;

    // Run on every appearance of the screen: when saved albums and followed artists are both
    // empty, the backend's library is not unread and no seeding runs, searches the catalogue
    // for the first genres one request after another and stores what it found. A search that
    // cannot reach the catalogue ends the seeding with nothing stored (seedFailed), so the
    // library seeds in full next time.
    Q_INVOKABLE void seedLibrary();
    // The screen went away, or the backend's library could not be read: the pending search is
    // dropped and nothing gathered is stored.
    Q_INVOKABLE void cancelSeeding();
    // Stores the gathered lists into whichever library list is still empty; ends the seeding.
    void applySeed(const QList<AlbumItem> &albums, const QList<ArtistItem> &artists);

signals:
    void appStateChanged();
    void isGridChanged();
    void filterChanged();
    void sortChanged();
    void isSeedingChanged();
    void seedFailedChanged();

private:
    void resortPlaylists();
    void resortArtists();
    void resortAlbums();
    void setSeeding(bool seeding);
    void setSeedFailed(bool failed);
    void failSeeding();
    void runSeedStep();

    QPointer<AppState> m_state;
    bool m_isGrid = true;
    QString m_filter;
    QString m_sort;
    bool m_seeding = false;
    bool m_seedFailed = false;
    RecordList<Playlist> *m_playlists;
    RecordList<ArtistItem> *m_artists;
    RecordList<AlbumItem> *m_albums;

    // The seeding under way: its genres, the next request (two per genre: albums, then
    // artists), what came back so far, and the owner of its pending request.
    struct Seed {
        QStringList genres;
        int step = 0;
        QList<AlbumItem> albums;
        QList<ArtistItem> artists;
    };
    Seed m_seed;
    QObject *m_seedRequests = nullptr;
};

} // namespace sorvane
