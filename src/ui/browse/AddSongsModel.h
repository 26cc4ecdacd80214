#pragma once

#include "model/Records.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The add-songs sheet's state: the typed query, a catalogue search 300 ms after the last
// keystroke, its results, and the songs picked since the sheet opened. A pick only reports the
// song (`picked`); whoever opened the sheet decides what adding means. Destroying the model
// (closing the sheet) drops a search still waiting or running.
class AddSongsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The newest search could not reach the catalogue; it shows no rows, like an empty one.
    Q_PROPERTY(bool searchFailed READ searchFailed NOTIFY searchFailedChanged)
public:
    enum Role { SongRole = Qt::UserRole + 1, SongIdRole, TitleRole, ArtistRole, ArtworkRole, IsAddedRole };

    static constexpr int searchLimit = 20;
    static constexpr int debounceMs = 300;

    explicit AddSongsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);

    const QList<Song> &results() const { return m_results; }
    bool isAdded(const QString &songId) const { return m_addedIDs.contains(songId); }
    bool searchPending() const { return m_debounce.isActive() || m_inFlight; }
    bool searchFailed() const { return m_failed; }

    // Hands the song of this row over and marks it; every tap counts, marked or not.
    Q_INVOKABLE void pick(int row);
    // "Try again" after a failed search: searches the query again at once.
    Q_INVOKABLE void retry();

    // Outer spaces and tabs removed; line breaks and inner blanks stay.
    static QString trimmedQuery(const QString &query);
    // Length as the listener sees it: one per user-perceived character.
    static int visibleLength(const QString &text);

signals:
    void queryChanged();
    void countChanged();
    void searchFailedChanged();
    void picked(const sorvane::Song &song);

private:
    void startSearch();
    void setResults(QList<Song> songs);
    void setFailed(bool failed);

    QString m_query;
    QList<Song> m_results;
    QSet<QString> m_addedIDs;
    QTimer m_debounce;
    // Each change of the query cancels what came before; an answer for an older serial is dropped.
    quint64 m_serial = 0;
    bool m_inFlight = false;
    bool m_failed = false;
};

} // namespace sorvane
