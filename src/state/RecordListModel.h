#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>

namespace sorvane {

// A read-only list model over a list of records (Song, AlbumItem, ArtistItem, Playlist).
// Roles: "item" (the whole record) and one role per property of the record's gadget
// (model.name, model.songs, ...). `count` follows the rows.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    Q_INVOKABLE QVariant get(int row) const;

signals:
    void countChanged();

protected:
    virtual const QMetaObject &recordMetaObject() const = 0;
    virtual QVariant itemAt(int row) const = 0;
    virtual const void *gadgetAt(int row) const = 0;
    virtual int size() const = 0;
};

// The typed model. AppState hands it every new list; assign() reports only the rows that
// differ (common head and tail are kept), so a like touches one row of the playlists.
template <typename T>
class RecordList final : public RecordListModel {
public:
    using RecordListModel::RecordListModel;

    const QList<T> &items() const { return m_items; }

    void assign(QList<T> next) // by value: callers may pass items() itself
    {
        const qsizetype oldSize = m_items.size();
        const qsizetype newSize = next.size();
        qsizetype head = 0;
        while (head < oldSize && head < newSize && m_items.at(head) == next.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < oldSize - head && tail < newSize - head
               && m_items.at(oldSize - 1 - tail) == next.at(newSize - 1 - tail))
            ++tail;
        const qsizetype oldMiddle = oldSize - head - tail;
        const qsizetype newMiddle = newSize - head - tail;

        if (oldMiddle == newMiddle) {
            m_items = next;
            if (oldMiddle > 0)
                emit dataChanged(index(int(head)), index(int(head + oldMiddle - 1)));
            return;
        }
        if (oldMiddle > 0) {
            beginRemoveRows(QModelIndex(), int(head), int(head + oldMiddle - 1));
            m_items.remove(head, oldMiddle);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows(QModelIndex(), int(head), int(head + newMiddle - 1));
            m_items = next;
            endInsertRows();
        } else {
            m_items = next;
        }
        emit countChanged();
    }

protected:
    const QMetaObject &recordMetaObject() const override { return T::staticMetaObject; }
    QVariant itemAt(int row) const override { return QVariant::fromValue(m_items.at(row)); }
    const void *gadgetAt(int row) const override { return &m_items.at(row); }
    int size() const override { return int(m_items.size()); }

private:
    QList<T> m_items;
};

} // namespace sorvane
