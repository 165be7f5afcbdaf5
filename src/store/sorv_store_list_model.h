#pragma once

// The store's sketch list as a list model for the library's views: one row per sketch, newest
// first as the store holds them. Main thread.

#include <QAbstractListModel>
#include <QPointer>

namespace sorv {

class SorvStore;

class SorvStoreListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DisplayNameRole,
        DurationTextRole,
        CreatedAtRole,
        WaveformRole,
    };

    explicit SorvStoreListModel(SorvStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<SorvStore> store_;
};

} // namespace sorv
