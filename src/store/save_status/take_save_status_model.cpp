/*
 * Holds the status row for one sketch and signals the view when it changes. The sketch id, the
 * recording flag and the saver's state all feed refresh(), which derives the row afresh and keeps
 * the old one if nothing visible differs. activate() answers a tap from the held row alone.
 */
#include "store/save_status/take_save_status_model.h"

#include "store/save_status/saver_state.h"

namespace sorv {

namespace {

bool sameRow(const StatusRow& a, const StatusRow& b)
{
    return a.kind == b.kind && a.text == b.text && a.accessibleName == b.accessibleName && a.tint == b.tint &&
        a.fraction == b.fraction && a.enabled == b.enabled && a.entry.id == b.entry.id;
}

} // namespace

TakeSaveStatusModel::TakeSaveStatusModel(TakeSaver* saver, QObject* parent) : QObject(parent), saver_(saver)
{
    followSaver(saver, this, &TakeSaveStatusModel::refresh);
    refresh();
}

void TakeSaveStatusModel::setSketchID(const QUuid& id)
{
    if (sketchID_ == id)
        return;
    sketchID_ = id;
    emit inputsChanged();
    refresh();
}

void TakeSaveStatusModel::setRecording(bool recording)
{
    if (recording_ == recording)
        return;
    recording_ = recording;
    emit inputsChanged();
    refresh();
}

QString TakeSaveStatusModel::kind() const
{
    switch (row_.kind) {
    case StatusRow::Kind::saving:
        return QStringLiteral("saving");
    case StatusRow::Kind::lost:
        return QStringLiteral("lost");
    case StatusRow::Kind::unsaved:
        return QStringLiteral("unsaved");
    case StatusRow::Kind::none:
        break;
    }
    return QStringLiteral("none");
}

void TakeSaveStatusModel::activate()
{
    // A disabled unsaved row swallows the tap, so no retry is requested during a recording; saving
    // and empty rows emit nothing either.
    if (row_.kind == StatusRow::Kind::unsaved && row_.enabled)
        emit retryRequested(row_.entry.id);
    else if (row_.kind == StatusRow::Kind::lost)
        emit lostAcknowledged(row_.entry.id);
}

void TakeSaveStatusModel::refresh()
{
    const StatusRow row = saver_ ? statusRow(saverState(*saver_), sketchID_, recording_) : StatusRow{};
    if (sameRow(row, row_))
        return;
    // Stored before the signal, because slots read the new values back through the getters.
    row_ = row;
    emit rowChanged();
}

} // namespace sorv
