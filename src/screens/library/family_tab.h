#pragma once

// The family tab: the recordings the family's other apps registered, filtered by owner, each
// playable in the list preview, opened (imported the first time, under the entry's own
// identifier or as the user's own copy) or copied as a new sketch. Imports go through the
// library's one import pipeline. The rows follow the registry, the filter, the running import
// and the store's sketches. Main thread only.

#include "kit/keyed_rows_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

namespace sorv {

class ImportPipeline;
class PellimarShared;
class PreviewPlayer;
class SorvStore;
struct SorvRecording;
struct SuiteEntry;

class FamilyTab : public QObject {
    Q_OBJECT
    // The visible entries in registry order: {id, title, owner, color, tags: [{tag, color}],
    // waveform, duration}; `id` is the entry's upper-case identifier (the import job's key).
    Q_PROPERTY(sorv::KeyedRowsModel* rows READ rowsModel CONSTANT)
    Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY rowsChanged)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY filterChanged)
    // [{owner, label, checked}] in menu order.
    Q_PROPERTY(QVariantList filterOptions READ filterOptions NOTIFY filterChanged)

public:
    struct Services {
        SorvStore& store;
        PellimarShared* suite; // null: no family group
        PreviewPlayer& preview;
        ImportPipeline& pipeline;
        std::function<void(const SorvRecording&)> open; // opens the sketch on the recording screen
        std::function<void()> softImpact; // optional
    };

    explicit FamilyTab(Services services, QObject* parent = nullptr);

    KeyedRowsModel* rowsModel() { return &rows_; }
    const QVariantList& rows() const { return rows_.rows(); }
    QString emptyDescription() const { return emptyDescription_; }
    QString filterLabel() const;
    QVariantList filterOptions() const;
    const QSet<QString>& filter() const { return filter_; }

    // The row's play button: plays the entry's shared file, or stops it when it plays.
    Q_INVOKABLE void play(const QString& id);
    // A tap on the row: opens the entry's sketch, importing it the first time. Nothing while an
    // import runs.
    Q_INVOKABLE void open(const QString& id);
    // "Copy as Sorv": always one more sketch of the entry.
    Q_INVOKABLE void copy(const QString& id);
    Q_INVOKABLE void toggleFilter(const QString& owner);

signals:
    void rowsChanged(); // the rows or the empty description
    void filterChanged();

private:
    void rebuild();
    const SuiteEntry* entry(const QString& id) const;
    void haptic();

    Services services_;
    QSet<QString> filter_;
    KeyedRowsModel rows_{QStringLiteral("id")};
    QString emptyDescription_;
};

} // namespace sorv
