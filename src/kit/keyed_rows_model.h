#pragma once

// The rows of a list a view scrolls, each a map with an identity under one key (say "id"). A new
// list is applied row by row: rows whose identity is gone are removed, new ones inserted, ones
// that moved are moved and ones whose values changed are announced as changed, so a view keeps
// its delegates, its scroll position and its animations (never a reset for one row; only a list
// whose identities repeat is applied as a reset). A delegate
// reads its row as `modelData` (the whole map). Main thread only.

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace sorv {

class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1 };

    explicit KeyedRowsModel(QString key, QObject* parent = nullptr);

    int count() const { return int(rows_.size()); }
    const QVariantList& rows() const { return rows_; }
    // The row at `index`; an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int index) const;
    // The identity of the row at `index`, as text; empty outside the list.
    Q_INVOKABLE QString identityAt(int index) const;
    // Applies `rows` (maps with distinct identities) as removals, moves, insertions and changes.
    void setRows(const QVariantList& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QVariant identity(const QVariant& row) const;
    int indexOf(const QVariant& id, int from) const;

    QString key_;
    QVariantList rows_;
};

} // namespace sorv
