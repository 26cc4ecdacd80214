/*
 * Hands a record list to views: the "item" role returns the whole record, and each role above it
 * reads one property of the record's gadget. The subclass supplies the list, its size and the
 * gadget's meta-object.
 */
#include "state/RecordListModel.h"

namespace sorvane {

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    if (role == ItemRole)
        return itemAt(index.row());
    const QMetaObject &meta = recordMetaObject();
    // Property roles start at ItemRole + 1, so ItemRole + 3 reads property 2. This is the same
    // numbering roleNames() builds.
    const int property = role - ItemRole - 1;
    if (property < 0 || property >= meta.propertyCount())
        return {};
    return meta.property(property).readOnGadget(gadgetAt(index.row()));
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names{{ItemRole, "item"}};
    const QMetaObject &meta = recordMetaObject();
    for (int i = 0; i < meta.propertyCount(); ++i)
        names.insert(ItemRole + 1 + i, meta.property(i).name());
    return names;
}

QVariant RecordListModel::get(int row) const
{
    if (row < 0 || row >= size())
        return {};
    return itemAt(row);
}

} // namespace sorvane
