/*
 * Shows the store's recordings to Qt views as a read-only list without keeping a copy: row n is
 * element n of recordings() at the time of the call. The store's change signal is answered with a
 * full model reset, so views drop their indexes and ask for the count and values again.
 */
#include "store/sorv_store_list_model.h"

#include "store/sorv_store.h"

#include <QVariantList>

namespace sorv {

SorvStoreListModel::SorvStoreListModel(SorvStore& store, QObject* parent) : QAbstractListModel(parent), store_(&store)
{
    // Every store operation is one change of the whole list; a reset mirrors it.
    connect(&store, &SorvStore::recordingsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int SorvStoreListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and the rows of a flat list have no children.
    if (parent.isValid() || !store_)
        return 0;
    return static_cast<int>(store_->recordings().size());
}

QVariant SorvStoreListModel::data(const QModelIndex& index, int role) const
{
    if (!store_ || !index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const SorvRecording& r = store_->recordings()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return uuidText(r.id);
    case Qt::DisplayRole:
    case DisplayNameRole:
        return r.displayName();
    case NameRole:
        return r.name;
    case DurationTextRole:
        return r.durationText();
    case CreatedAtRole:
        return r.createdAt.toQDateTime();
    // Builds a new list with one QVariant per peak on each call, so reading this role costs more
    // than the others.
    case WaveformRole: {
        QVariantList values;
        values.reserve(static_cast<qsizetype>(r.waveform.size()));
        for (float v : r.waveform)
            values.append(v);
        return values;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> SorvStoreListModel::roleNames() const
{
    return {{IdRole, "sketchId"},
            {NameRole, "name"},
            {DisplayNameRole, "displayName"},
            {DurationTextRole, "durationText"},
            {CreatedAtRole, "createdAt"},
            {WaveformRole, "waveform"}};
}

} // namespace sorv
