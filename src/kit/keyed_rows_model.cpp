/*
 * Turns a new list of maps into remove, move, insert and change signals, matching rows by the
 * value under one key. A first pass drops rows whose identity is gone; a second walks the new list
 * and makes each position right in turn. Every edit of the stored rows sits between its begin and
 * end call, as Qt's models require, so views stay in step.
 */
#include "kit/keyed_rows_model.h"

#include <QSet>

namespace sorv {

KeyedRowsModel::KeyedRowsModel(QString key, QObject* parent) : QAbstractListModel(parent), key_(std::move(key)) {}

QVariantMap KeyedRowsModel::get(int index) const
{
    return index >= 0 && index < count() ? rows_[index].toMap() : QVariantMap();
}

QString KeyedRowsModel::identityAt(int index) const
{
    return identity(get(index)).toString();
}

QVariant KeyedRowsModel::identity(const QVariant& row) const
{
    return row.toMap().value(key_);
}

int KeyedRowsModel::indexOf(const QVariant& id, int from) const
{
    for (int i = from; i < count(); ++i)
        if (identity(rows_[i]) == id)
            return i;
    return -1;
}

void KeyedRowsModel::setRows(const QVariantList& rows)
{
    const int before = count();
    QSet<QString> kept;
    for (const QVariant& row : rows)
        kept.insert(identity(row).toString());
    // The set is smaller than the list when two rows share an identity as text; two rows without
    // the key do, since both read as empty.
    if (kept.size() != rows.size()) {
        // Identities that repeat can't be followed row by row.
        beginResetModel();
        rows_ = rows;
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }
    // Gone rows first, from the bottom so the indexes above stay put.
    for (int i = count() - 1; i >= 0; --i) {
        if (kept.contains(identity(rows_[i]).toString()))
            continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    // Then row by row: the i-th new row is moved up from further down, inserted, or kept.
    for (int i = 0; i < rows.size(); ++i) {
        const QVariant id = identity(rows[i]);
        // Rows before i are already settled, so the search starts at i. From A, B, C to C, A, D: B
        // was removed above, C moves from 1 to 0, A stays, D is inserted at 2.
        const int at = indexOf(id, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(i, rows[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // Here at is greater than i, so the move is always upwards and i is the row it lands
            // before.
            beginMoveRows({}, at, at, {}, i);
            rows_.move(at, i);
            endMoveRows();
        }
        if (rows_[i] != rows[i]) {
            rows_[i] = rows[i];
            emit dataChanged(index(i), index(i), {RowRole});
        }
    }
    if (count() != before)
        emit countChanged();
}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const
{
    if (role != RowRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return rows_[index.row()];
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    return {{RowRole, "modelData"}};
}

} // namespace sorv
