#pragma once

#include "BrowseScreenModel.h"

#include <QTimer>

namespace sorvane {

// The home screen: greeting, jump back in, mixes, new releases and because-you-liked songs.
// The derived rows follow the state at once; the fetched ones load once per screen (appear)
// and again, reshuffled, on every pull to refresh.
class HomeModel : public BrowseScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString greeting READ greeting NOTIFY clockChanged)
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY clockChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY userChanged)
    Q_PROPERTY(QString becauseSeed READ becauseSeed NOTIFY genresChanged)
    Q_PROPERTY(QString becauseTitle READ becauseTitle NOTIFY genresChanged)
    Q_PROPERTY(sorvane::RecordListModel *jumpBackIn READ jumpBackIn CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *mixes READ mixes CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *newReleases READ newReleases CONSTANT)
    Q_PROPERTY(sorvane::RecordListModel *becauseRows READ becauseRows CONSTANT)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    // True once a because-you-liked search has come back, found something or not.
    Q_PROPERTY(bool becauseLoaded READ becauseLoaded NOTIFY becauseLoadedChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    // The newest load that finished could not reach or read the catalogue (the chart or a
    // search); what an earlier load found stays on screen.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    // A "Try again" load is running.
    Q_PROPERTY(bool isRetrying READ isRetrying NOTIFY isRetryingChanged)
public:
    static constexpr int kChartCount = 12;
    static constexpr int kBecauseLimit = 10;
    static constexpr int kFallbackLimit = 8;
    static constexpr int kJumpBackInShown = 8;
    static constexpr int kBecauseShown = 5;

    explicit HomeModel(QObject *parent = nullptr);

    QString greeting() const;
    QString dateLine() const;
    QString avatarLetter() const;
    QString becauseSeed() const;
    QString becauseTitle() const { return QStringLiteral("Because you liked ") + becauseSeed(); }
    RecordListModel *jumpBackIn() const { return m_jumpShown; }
    RecordListModel *mixes() const { return m_mixes; }
    RecordListModel *newReleases() const { return m_newReleases; }
    RecordListModel *becauseRows() const { return m_becauseShown; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool becauseLoaded() const { return m_becauseLoaded; }
    bool isRefreshing() const { return m_refreshes > 0; }
    bool loadFailed() const { return m_loadFailed; }
    bool isRetrying() const { return m_retries > 0; }

    // The songs behind the rows (the queue of a tap), all of them, not only those shown.
    const QList<Song> &jumpBackInSongs() const { return m_jumpAll; }
    const QList<Song> &becauseSongs() const { return m_becauseAll; }
    const QList<Song> &fallbackRecents() const { return m_fallback; }
    QList<Mix> mixList() const;
    const QList<AlbumItem> &newReleaseList() const;

    // First appearance: loads once for this screen.
    Q_INVOKABLE void appear();
    // Pull to refresh: loads again with shuffling, whatever has loaded before.
    Q_INVOKABLE void refresh();
    // "Try again" after a failed load: loads again, unshuffled.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void playJumpBackIn(int row);
    Q_INVOKABLE void playBecause(int row);
    // Re-reads the clock (a timer does it every minute).
    Q_INVOKABLE void tick() { emit clockChanged(); }

signals:
    void clockChanged();
    void userChanged();
    void genresChanged();
    void hasLoadedChanged();
    void becauseLoadedChanged();
    void isRefreshingChanged();
    void loadFailedChanged();
    void isRetryingChanged();

protected:
    void stateAttached() override;

private:
    enum class LoadKind { First, Refresh, Retry };
    void load(bool shuffle, LoadKind kind);
    void updateJumpBackIn();
    void updateMixes();
    void endLoad(LoadKind kind, bool failed);

    bool m_hasLoaded = false;
    bool m_becauseLoaded = false;
    int m_refreshes = 0;
    int m_retries = 0;
    bool m_loadFailed = false;
    QList<Song> m_jumpAll;
    QList<Song> m_becauseAll;
    QList<Song> m_fallback;
    RecordList<Song> *m_jumpShown;
    RecordList<Mix> *m_mixes;
    RecordList<AlbumItem> *m_newReleases;
    RecordList<Song> *m_becauseShown;
    QTimer m_clock;
};

} // namespace sorvane
