/*
 * Mirrors the store's recordings into rows_ and tells views of each difference as a Qt row
 * operation. On recordingsChanged, follow() first removes rows whose id has gone, then walks the
 * store's list from the top, so that after step i rows 0 to i match it, and last trims what is
 * left over. The helpers change rows_ between a begin and an end call, or just before dataChanged,
 * so rowCount() and data(), which read rows_ and not the store, agree with what views were told.
 */
#include "store/sketches/sorv_store_list_model.h"

#include "store/sketches/sorv_store.h"

#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <iterator>

namespace sorv {
namespace {

// The sketch as a row shows it.
SorvRecording shownInRow(SorvRecording recording)
{
    // The parameter is a copy, so dropping the spectral data here leaves the store's own recording
    // as it was.
    for (WaveformLayer& layer : recording.layerSnapshots)
        layer.spectral.reset();
    return recording;
}

} // namespace

SorvStoreListModel::SorvStoreListModel(SorvStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(&store)
{
    rows_.reserve(store.recordings().size());
    for (const SorvRecording& r : store.recordings())
        rows_.push_back(shownInRow(r));
    // Connected after the first fill, which needs no insert signals: no view can be attached to a
    // model still being constructed.
    connect(&store, &SorvStore::recordingsChanged, this, &SorvStoreListModel::follow);
}

void SorvStoreListModel::follow()
{
    if (!store_)
        return;
    const std::vector<SorvRecording>& next = store_->recordings();
    // With the gone rows out first, each row left has an id that the store still lists, so the
    // walk below needs only updates, moves and inserts.
    removeGone(next);
    // Rows above i already match the store; a row for next[i] is looked for only below them.
    auto shownBelow = [this](std::size_t i, const QUuid& id) {
        // Once the store's list is longer than the rows, i can pass their end; the min keeps the
        // start iterator valid, and the empty search then reads as "not shown".
        return std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(i, rows_.size())), rows_.end(),
                            [&](const SorvRecording& r) { return r.id == id; });
    };
    for (std::size_t i = 0; i < next.size(); ++i) {
        const int row = static_cast<int>(i);
        if (i < rows_.size() && rows_[i].id == next[i].id) {
            updateRow(row, next[i]);
            continue;
        }
        // Row i was just ruled out, so a match lies strictly below it and the move always goes up.
        // With rows A, B, C and the store at C, A, B, step 0 moves row 2 to row 0 and the later
        // steps find A and B in place.
        if (const auto found = shownBelow(i, next[i].id); found != rows_.end()) {
            moveRow(static_cast<int>(found - rows_.begin()), row);
            updateRow(row, next[i]);
            continue;
        }
        // A run of sketches new to the view goes in with one insert.
        std::size_t end = i + 1;
        // The run ends at the first sketch that already has a row. Rows A, C against D, E, A, C
        // give end = 2, so D and E go in together as rows 0 and 1.
        while (end < next.size() && shownBelow(i, next[end].id) == rows_.end())
            ++end;
        const auto first = next.begin() + static_cast<std::ptrdiff_t>(i);
        insertStoreRows(row, first, first + static_cast<std::ptrdiff_t>(end - i));
        // The loop's own ++i then lands on end, the first sketch after the run.
        i = end - 1;
    }
    // Only a list that held one identity twice can leave rows over.
    if (rows_.size() > next.size()) {
        // Rows A, A against a store holding one A: both pass removeGone, step 0 matches the first,
        // and row 1 is removed here.
        beginRemoveRows({}, static_cast<int>(next.size()), static_cast<int>(rows_.size()) - 1);
        rows_.resize(next.size());
        endRemoveRows();
    }
}

void SorvStoreListModel::removeGone(const std::vector<SorvRecording>& next)
{
    QSet<QUuid> kept;
    for (const SorvRecording& r : next)
        kept.insert(r.id);
    // Bottom up, one remove per run of adjacent gone rows.
    int last = static_cast<int>(rows_.size()) - 1;
    // Signed on purpose: last becomes -1 when the run reaches the top or there are no rows, and
    // that ends the loop.
    while (last >= 0) {
        if (kept.contains(rows_[static_cast<std::size_t>(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept.contains(rows_[static_cast<std::size_t>(first - 1)].id))
            --first;
        beginRemoveRows({}, first, last);
        // Going upwards, an erase shifts only rows already looked at, so the smaller indices still
        // to be checked stay right.
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void SorvStoreListModel::insertStoreRows(int row, std::vector<SorvRecording>::const_iterator first,
                                    std::vector<SorvRecording>::const_iterator last)
{
    // Qt takes an inclusive last row: three sketches at row 2 are announced as 2 to 4. The range
    // must not be empty.
    beginInsertRows({}, row, row + static_cast<int>(last - first) - 1);
    std::vector<SorvRecording> shown;
    shown.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it)
        shown.push_back(shownInRow(*it));
    rows_.insert(rows_.begin() + row, std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
    endInsertRows();
}

void SorvStoreListModel::moveRow(int from, int to)
{
    // Upwards only: rows above `to` already match the store.
    beginMoveRows({}, from, from, {}, to);
    // Takes one row out and shifts those between down by one: from 3 to 1, A, B, C, D becomes A,
    // D, B, C.
    std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
    endMoveRows();
}

void SorvStoreListModel::updateRow(int row, const SorvRecording& recording)
{
    SorvRecording& shown = rows_[static_cast<std::size_t>(row)];
    SorvRecording next = shownInRow(recording);
    // Compared in the stripped form, so a change to the spectral data alone does not repaint the
    // row.
    if (shown == next)
        return;
    shown = std::move(next);
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

int SorvStoreListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, and Qt asks for them with a valid parent.
    if (parent.isValid())
        return 0;
    return static_cast<int>(rows_.size());
}

QVariant SorvStoreListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const SorvRecording& r = rows_[static_cast<std::size_t>(index.row())];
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
    case WaveformRole: {
        QVariantList values;
        values.reserve(static_cast<qsizetype>(r.waveform.size()));
        for (float v : r.waveform)
            values.append(v);
        return values;
    }
    case RecordingRole:
        return QVariant::fromValue(r);
    case HasAudioRole:
        return r.lengthSamples != 0;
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
            {WaveformRole, "waveform"},
            {RecordingRole, "recording"},
            {HasAudioRole, "hasAudio"}};
}

} // namespace sorv
