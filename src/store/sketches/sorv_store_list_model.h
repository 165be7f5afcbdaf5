#pragma once

// The store's sketch list as a list model for the library's views: one row per sketch, newest
// first as the store holds them. Rows follow the store by identity: a changed sketch is one
// dataChanged, a new one an insert, a deleted one a remove and a reordered one a move, so views
// keep their place and selection. A row holds the sketch as the library shows it: its takes without
// their spectral pictures, which only the open sketch draws. Main thread.

#include "store/model/sorv_recording.h"

#include <QAbstractListModel>
#include <QPointer>

#include <vector>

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
        RecordingRole, // the SorvRecording as the row shows it (no spectral pictures), for its painting
        HasAudioRole,  // the sketch has samples: its audio can be sent
    };

    explicit SorvStoreListModel(SorvStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Brings rows_ to the store's list one announced step at a time.
    void follow();
    void removeGone(const std::vector<SorvRecording>& next);
    void insertStoreRows(int row, std::vector<SorvRecording>::const_iterator first,
                    std::vector<SorvRecording>::const_iterator last);
    void moveRow(int from, int to);
    void updateRow(int row, const SorvRecording& recording);

    QPointer<SorvStore> store_;
    // What the views were last told, as they show it; the store has already moved on when it notifies.
    std::vector<SorvRecording> rows_;
};

} // namespace sorv
