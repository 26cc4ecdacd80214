#pragma once

#include "BrowseScreenModel.h"

#include <QTimer>
#include <QVariantList>

namespace sorvane {

// The search screen. Every change of the query cancels the search before it; a non-blank
// trimmed query is searched 300 ms after the last change, songs, artists and albums side by
// side, and the three lists are applied together only if no newer change came meanwhile.
class SearchModel : public BrowseScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString trimmedQuery READ trimmedQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isFieldFocused READ isFieldFocused WRITE setIsFieldFocused NOTIFY viewChanged)
    Q_PROPERTY(QString filter READ filter WRITE selectFilter NOTIFY viewChanged)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY viewChanged)
    Q_PROPERTY(sorvane::RecordListModel *songs READ songs CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *shownSongs READ shownSongs CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *artists READ artists CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *albums READ albums CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *matchingPlaylists READ matchingPlaylists CONSTANT)
    Q_PROPERTY(Content content READ content NOTIFY viewChanged)
    Q_PROPERTY(ResultsState resultsState READ resultsState NOTIFY viewChanged)
    Q_PROPERTY(bool showSongs READ showSongs NOTIFY viewChanged)
    Q_PROPERTY(bool showArtists READ showArtists NOTIFY viewChanged)
    Q_PROPERTY(bool showAlbums READ showAlbums NOTIFY viewChanged)
    Q_PROPERTY(bool showPlaylists READ showPlaylists NOTIFY viewChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY queryChanged)
    Q_PROPERTY(QString failedText READ failedText CONSTANT)
    Q_PROPERTY(QVariantList browseGenres READ browseGenres CONSTANT)
public:
    enum Content { Browse, Recents, Results };
    Q_ENUM(Content)
    // Failed: the catalogue could not be asked (no answer, or one that does not read).
    enum ResultsState { Spinner, NoResults, Sections, Failed };
    Q_ENUM(ResultsState)

    static constexpr int kDebounceMs = 300;
    static constexpr int kSongLimit = 20;
    static constexpr int kArtistLimit = 8;
    static constexpr int kAlbumLimit = 12;

    explicit SearchModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString trimmedQuery() const;
    bool isFieldFocused() const { return m_focused; }
    void setIsFieldFocused(bool focused);
    QString filter() const { return m_filter; }
    static QStringList filters();
    bool isSearching() const { return m_isSearching; }
    RecordListModel *songs() const { return m_songs; }
    RecordListModel *shownSongs() const { return m_shownSongs; }
    RecordListModel *artists() const { return m_artists; }
    RecordListModel *albums() const { return m_albums; }
    RecordListModel *matchingPlaylists() const { return m_playlists; }
    const QList<Song> &songList() const { return m_songs->items(); }
    const QList<ArtistItem> &artistList() const { return m_artists->items(); }
    const QList<AlbumItem> &albumList() const { return m_albums->items(); }
    const QList<Playlist> &playlistList() const { return m_playlists->items(); }
    Content content() const;
    ResultsState resultsState() const;
    bool showSongs() const;
    bool showArtists() const;
    bool showAlbums() const;
    bool showPlaylists() const;
    QString noResultsText() const;
    static QString failedText() { return QStringLiteral("Couldn't reach the catalogue"); }
    // [{name, tile, glyph}] of the browse grid.
    static QVariantList browseGenres();

    Q_INVOKABLE void selectFilter(const QString &label);
    // Searches the current query again at once (the failure's "Try again").
    Q_INVOKABLE void retry();
    // The field's return key: records the trimmed query (the state ignores a blank one).
    Q_INVOKABLE void submitSearch();
    // A song row's tap: records the trimmed query, then plays the song with all song results
    // as the queue.
    Q_INVOKABLE void playResult(int row);
    Q_INVOKABLE void selectGenre(const QString &name);
    Q_INVOKABLE void useRecentSearch(const QString &term);
    Q_INVOKABLE void removeRecentSearch(const QString &term);
    Q_INVOKABLE void clearRecentSearches();

signals:
    void queryChanged();
    void viewChanged();

protected:
    void stateAttached() override;

private:
    void queryDidChange();
    void runSearch();
    void cancelSearch();
    void updateShownSongs();
    void updatePlaylists();

    QString m_query;
    bool m_focused = false;
    QString m_filter = QStringLiteral("All");
    bool m_isSearching = false;
    bool m_failed = false;
    RecordList<Song> *m_songs;
    RecordList<Song> *m_shownSongs;
    RecordList<ArtistItem> *m_artists;
    RecordList<AlbumItem> *m_albums;
    RecordList<Playlist> *m_playlists;

    // The search waiting or running; a newer change bumps the serial and deletes the owner,
    // which aborts its requests and drops their completions.
    QTimer m_debounce;
    QString m_pendingTerm;
    QObject *m_searchOwner = nullptr;
    quint64 m_serial = 0;
};

} // namespace sorvane
