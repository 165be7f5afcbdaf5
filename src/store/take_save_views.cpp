/*
 * Turns the take saver's signals into a status row and a pull-out tab for views to bind to. Each
 * model hooks its refresh to the saver; a refresh takes a new snapshot with saverState, derives
 * the row or tab from it and signals only when a compared field differs. Changed inputs (sketch,
 * recording, showWork, notice) run through the same refresh, so what a model holds is derived in
 * one place. Taps leave as signals carrying a sketch id, for the owner to act on.
 */
#include "store/take_save_views.h"

#include "store/take_saver.h"

namespace sorv {

SaverState saverState(const TakeSaver& saver)
{
    SaverState state;
    if (const auto saving = saver.saving())
        state.saving = SaverState::Saving{saving->id, saving->label, saving->fraction};
    // An unsaved take goes into two places: the list of unsaved entries, and withTape, which also
    // collects the takes still in flight below. A lost take gets no withTape entry from its own
    // loop.
    for (auto it = saver.unsaved().begin(); it != saver.unsaved().end(); ++it) {
        state.unsaved.push_back({it.key(), it->label, it->reason});
        state.withTape.insert(it.key());
    }
    for (auto it = saver.lost().begin(); it != saver.lost().end(); ++it)
        state.lost.push_back({it.key(), it->label, it->reason});
    // Flights are keyed by generation, so one sketch may have several. Each is judged alone: with
    // one dropped and one live flight, the sketch is still in withTape.
    for (const auto& [generation, flight] : saver.flights())
        if (!flight.dropped)
            state.withTape.insert(flight.id);
    return state;
}

namespace {

// The model is the receiver of each connection, so Qt ends them when either side is destroyed. A
// null saver connects nothing.
template <typename Model>
void follow(TakeSaver* saver, Model* model, void (Model::*refresh)())
{
    if (!saver)
        return;
    QObject::connect(saver, &TakeSaver::flightsChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::savingChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::progressChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::unsavedChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::lostChanged, model, refresh);
}

// Decides whether rowChanged is emitted, so a field added to StatusRow for the views must be
// compared here too. Of the entry only the id counts: a difference elsewhere in it keeps the old
// row.
bool sameRow(const StatusRow& a, const StatusRow& b)
{
    return a.kind == b.kind && a.text == b.text && a.accessibleName == b.accessibleName && a.tint == b.tint &&
        a.fraction == b.fraction && a.enabled == b.enabled && a.entry.id == b.entry.id;
}

bool sameTab(const PulloutTab& a, const PulloutTab& b)
{
    return a.kind == b.kind && a.kicker == b.kicker && a.line == b.line && a.accessibleName == b.accessibleName &&
        a.tint == b.tint && a.showsBar == b.showsBar && a.fraction == b.fraction && a.target == b.target;
}

} // namespace

TakeSaveStatusModel::TakeSaveStatusModel(TakeSaver* saver, QObject* parent) : QObject(parent), saver_(saver)
{
    follow(saver, this, &TakeSaveStatusModel::refresh);
    refresh();
}

void TakeSaveStatusModel::setSketchID(const QUuid& id)
{
    if (sketchID_ == id)
        return;
    sketchID_ = id;
    // Emitted before the refresh, so a directly connected handler that reads the row here still
    // gets the one for the previous sketch.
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
    // The enabled flag holds back the retry alone; a lost row can be acknowledged whatever the
    // flag says.
    if (row_.kind == StatusRow::Kind::unsaved && row_.enabled)
        emit retryRequested(row_.entry.id);
    else if (row_.kind == StatusRow::Kind::lost)
        emit lostAcknowledged(row_.entry.id);
}

void TakeSaveStatusModel::refresh()
{
    // The QPointer reads as null once the saver is destroyed, and the default row then stands in
    // for it.
    const StatusRow row = saver_ ? statusRow(saverState(*saver_), sketchID_, recording_) : StatusRow{};
    if (sameRow(row, row_))
        return;
    // Stored before the signal, because handlers read the new values back through the getters.
    row_ = row;
    emit rowChanged();
}

TakeSavePulloutModel::TakeSavePulloutModel(TakeSaver* saver, QObject* parent) : QObject(parent), saver_(saver)
{
    follow(saver, this, &TakeSavePulloutModel::refresh);
    refresh();
}

void TakeSavePulloutModel::setShowWork(bool showWork)
{
    if (showWork_ == showWork)
        return;
    showWork_ = showWork;
    emit inputsChanged();
    refresh();
}

void TakeSavePulloutModel::setNotice(std::optional<PulloutNotice> notice)
{
    // No comparison is needed here: setting the same notice again derives an equal tab, and
    // refresh then stays silent.
    notice_ = std::move(notice);
    refresh();
}

void TakeSavePulloutModel::setNotice(const QUuid& id, const QString& label, const QString& kicker)
{
    setNotice(PulloutNotice{id, label, kicker});
}

QString TakeSavePulloutModel::kind() const
{
    switch (tab_.kind) {
    case PulloutTab::Kind::saving:
        return QStringLiteral("saving");
    case PulloutTab::Kind::unsaved:
        return QStringLiteral("unsaved");
    case PulloutTab::Kind::notice:
        return QStringLiteral("notice");
    case PulloutTab::Kind::lost:
        return QStringLiteral("lost");
    case PulloutTab::Kind::none:
        break;
    }
    return QStringLiteral("none");
}

void TakeSavePulloutModel::activate()
{
    if (tab_.kind == PulloutTab::Kind::unsaved)
        emit retryRequested(tab_.target);
    else if (tab_.kind != PulloutTab::Kind::none)
        emit openRequested(tab_.target);
}

void TakeSavePulloutModel::refresh()
{
    const PulloutTab tab = saver_ ? pulloutTab(saverState(*saver_), notice_, showWork_) : PulloutTab{};
    if (sameTab(tab, tab_))
        return;
    tab_ = tab;
    emit tabChanged();
}

} // namespace sorv
