#pragma once

#include "BrowseScreenModel.h"

#include <QUrl>
#include <QUuid>

namespace sorvane {

// Loads that belong to a screen being shown: appear() starts one (again on every showing),
// disappear() cancels it. A cancelled load writes nothing, so a list already on screen stays
// and the next showing loads afresh. A load that could not reach the catalogue keeps the
// lists it failed to fetch and says so (loadFailed); retry() loads again, showing the
// spinner meanwhile.
class DetailLoadModel : public BrowseScreenModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
public:
    using BrowseScreenModel::BrowseScreenModel;

    bool isLoading() const { return m_isLoading; }
    bool loadFailed() const { return m_loadFailed; }
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // "Try again" after a failed load.
    Q_INVOKABLE void retry();

signals:
    void isLoadingChanged();
    void loadFailedChanged();

protected:
    // Starts the catalogue requests with `owner`; their completions die with it.
    virtual void startLoad(const QObject *owner) = 0;
    // Ends the load; `failed` when any of its requests could not reach the catalogue.
    void finishLoading(bool failed);

private:
    void setLoading(bool loading);

    bool m_isLoading = true;
    bool m_loadFailed = false;
    QObject *m_loadOwner = nullptr;
};

// The album screen: the album's songs, numbered, under the hero.
class AlbumDetailModel : public DetailLoadModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AlbumItem album READ album WRITE setAlbum NOTIFY albumChanged)
    Q_PROPERTY(sorvane::RecordListModel *tracks READ tracks CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY albumChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY albumChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY tracksChanged)
    Q_PROPERTY(bool isSaved READ isSaved NOTIFY isSavedChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY albumChanged)
public:
    explicit AlbumDetailModel(QObject *parent = nullptr);

    const AlbumItem &album() const { return m_album; }
    void setAlbum(const AlbumItem &album);
    RecordListModel *tracks() const { return m_tracks; }
    const QList<Song> &trackList() const { return m_tracks->items(); }
    QString subtitle() const;
    QString artworkKey() const;
    QString summary() const;
    bool isSaved() const;
    // Chart albums whose id did not read all carry 0: saving one would stand for all of them.
    bool canSave() const { return m_album.id != 0; }

    Q_INVOKABLE void playAt(int row);
    Q_INVOKABLE void toggleSave();
    Q_INVOKABLE void share();

signals:
    void albumChanged();
    void tracksChanged();
    void isSavedChanged();

protected:
    void startLoad(const QObject *owner) override;
    void stateAttached() override;

private:
    AlbumItem m_album;
    RecordList<Song> *m_tracks;
};

// The artist screen: portrait, follow and play, the five most popular songs and the albums.
class ArtistDetailModel : public DetailLoadModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::ArtistItem artist READ artist WRITE setArtist NOTIFY artistChanged)
    Q_PROPERTY(sorvane::RecordListModel *popular READ popular CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *popularShown READ popularShown CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *albums READ albums CONSTANT)
    Q_PROPERTY(QString artistKey READ artistKey NOTIFY artistChanged)
    Q_PROPERTY(QString initials READ initialsText NOTIFY artistChanged)
    Q_PROPERTY(bool isVerified READ isVerified NOTIFY artistChanged)
    Q_PROPERTY(QString genreLine READ genreLine NOTIFY artistChanged)
    Q_PROPERTY(QUrl portraitURL READ portraitURL NOTIFY popularChanged)
    Q_PROPERTY(bool isFollowing READ isFollowing NOTIFY isFollowingChanged)
public:
    static constexpr int kShownSongs = 5;

    explicit ArtistDetailModel(QObject *parent = nullptr);

    const ArtistItem &artist() const { return m_artist; }
    void setArtist(const ArtistItem &artist);
    RecordListModel *popular() const { return m_popular; }
    RecordListModel *popularShown() const { return m_popularShown; }
    RecordListModel *albums() const { return m_albums; }
    const QList<Song> &popularList() const { return m_popular->items(); }
    const QList<AlbumItem> &albumList() const { return m_albums->items(); }
    QString artistKey() const;
    QString initialsText() const;
    bool isVerified() const;
    QString genreLine() const;
    QUrl portraitURL() const;
    bool isFollowing() const;

    // The round play button: the first popular song, all of them as the queue.
    Q_INVOKABLE void playTop();
    Q_INVOKABLE void playAt(int row);
    Q_INVOKABLE void toggleFollow();

signals:
    void artistChanged();
    void popularChanged();
    void albumsChanged();
    void isFollowingChanged();

protected:
    void startLoad(const QObject *owner) override;
    void stateAttached() override;

private:
    void setPopular(const QList<Song> &songs);

    ArtistItem m_artist;
    RecordList<Song> *m_popular;
    RecordList<Song> *m_popularShown;
    RecordList<AlbumItem> *m_albums;
};

// The mix screen: a catalogue search for the mix's term.
class MixDetailModel : public DetailLoadModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::Mix mix READ mix WRITE setMix NOTIFY mixChanged)
    Q_PROPERTY(sorvane::RecordListModel *tracks READ tracks CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY mixChanged)
    Q_PROPERTY(QUrl heroArtworkURL READ heroArtworkURL NOTIFY viewChanged)
public:
    static constexpr int kSearchLimit = 20;

    explicit MixDetailModel(QObject *parent = nullptr);

    const Mix &mix() const { return m_mix; }
    void setMix(const Mix &mix);
    RecordListModel *tracks() const { return m_tracks; }
    const QList<Song> &trackList() const { return m_tracks->items(); }
    QString subtitle() const;
    QString artworkKey() const;
    QUrl heroArtworkURL() const;

    Q_INVOKABLE void playAt(int row);
    Q_INVOKABLE void share();

signals:
    void mixChanged();
    void viewChanged();

protected:
    void startLoad(const QObject *owner) override;

private:
    Mix m_mix;
    RecordList<Song> *m_tracks;
};

// The playlist screen: one of the listener's playlists, looked up in the state by id every
// time the playlists change, so renames, likes and additions anywhere show at once.
class PlaylistDetailModel : public BrowseScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
    Q_PROPERTY(QString name READ name NOTIFY playlistChanged)
    Q_PROPERTY(bool isLikedSongs READ isLikedSongs NOTIFY playlistChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY playlistChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY playlistChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY playlistChanged)
    Q_PROPERTY(QUrl heroArtworkURL READ heroArtworkURL NOTIFY playlistChanged)
    Q_PROPERTY(sorvane::RecordListModel *songs READ songs CONSTANT)
public:
    explicit PlaylistDetailModel(QObject *parent = nullptr);

    QString playlistId() const;
    void setPlaylistId(const QString &id);
    void setPlaylistUuid(const QUuid &id);
    const Playlist &playlist() const { return m_playlist; }
    QString name() const { return m_playlist.name; }
    bool isLikedSongs() const { return m_playlist.isLikedSongs; }
    bool exists() const { return m_exists; }
    QString summary() const { return m_playlist.summaryLine(); }
    QString artworkKey() const;
    QUrl heroArtworkURL() const;
    RecordListModel *songs() const { return m_songs; }

    Q_INVOKABLE void playAt(int row);
    // As typed; the state cleans it and ignores an empty name.
    Q_INVOKABLE void rename(const QString &name);
    Q_INVOKABLE void addSong(const sorvane::Song &song);
    Q_INVOKABLE void share();

signals:
    void playlistIdChanged();
    void playlistChanged();

protected:
    void stateAttached() override;

private:
    void refresh();

    QUuid m_id;
    Playlist m_playlist;
    bool m_exists = false;
    RecordList<Song> *m_songs;
};

} // namespace sorvane
