#pragma once

#include "model/Records.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Songs the catalogue finds for a typed term, for the interim search tab. Only the newest
// search's answer is kept: an older one arriving late is dropped.
class SongSearchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(int limit MEMBER m_limit NOTIFY limitChanged)
public:
    enum Role { SongRole = Qt::UserRole + 1, IdRole, TitleRole, ArtistRole, ArtworkRole };

    explicit SongSearchModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_songs.size()); }
    bool isSearching() const { return m_isSearching; }
    const QList<Song> &songs() const { return m_songs; }

    // A blank term clears the results without asking the catalogue.
    Q_INVOKABLE void search(const QString &term);
    Q_INVOKABLE sorvane::Song at(int row) const;
    // Every result, in order: the queue for a song played from the list.
    Q_INVOKABLE QList<sorvane::Song> all() const { return m_songs; }

signals:
    void countChanged();
    void isSearchingChanged();
    void limitChanged();

private:
    void setResults(QList<Song> songs);
    void setSearching(bool searching);

    QList<Song> m_songs;
    bool m_isSearching = false;
    int m_limit = 25;
    quint64 m_serial = 0;
};

} // namespace sorvane
