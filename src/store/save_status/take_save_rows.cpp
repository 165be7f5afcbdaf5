/*
 * Picks, out of everything the saver reports, the single message each view shows, and builds its
 * texts. Both derivations are priority chains in which the first matching case wins, and their
 * orders differ: the status row puts the sketch's own loss before another sketch's failed save,
 * while the tab puts losses last, after a notice. When no case matches, the default value of kind
 * none is returned.
 */
#include "store/save_status/take_save_rows.h"

#include <algorithm>

namespace sorv {

namespace {

// The pointer aims into the given vector, so it holds only while that state lives unchanged;
// statusRow() copies the entry into the row before returning.
const SaverState::Entry* findEntry(const std::vector<SaverState::Entry>& entries, const QUuid& id)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

} // namespace

StatusRow statusRow(const SaverState& state, const QUuid& sketchID, bool recording)
{
    StatusRow row;
    // The sketch's own failed save comes first; without one, the first failed save of another
    // sketch stands in.
    const SaverState::Entry* mineUnsaved = findEntry(state.unsaved, sketchID);
    const SaverState::Entry* unsavedToShow = mineUnsaved ? mineUnsaved
        : state.unsaved.empty()                          ? nullptr
                                                         : &state.unsaved.front();
    // A sketch with both a failed save and a lost take shows the failed save, which can still be
    // retried. If sketch A is lost and only B is unsaved, A's row reports the loss and B waits.
    const SaverState::Entry* lostToShow = mineUnsaved ? nullptr : findEntry(state.lost, sketchID);

    if (state.saving) {
        row.kind = StatusRow::Kind::saving;
        row.text = state.saving->id == sketchID ? QStringLiteral("SAVING TAKE") : QStringLiteral("SAVING LAST SKETCH");
        row.fraction = state.saving->fraction;
    } else if (lostToShow) {
        row.kind = StatusRow::Kind::lost;
        row.tint = SaveTint::danger;
        row.entry = *lostToShow;
        row.text = QStringLiteral("TAKE LOST · ") + lostToShow->label + QStringLiteral(" — ") + lostToShow->reason +
            QStringLiteral(" · OK");
        row.accessibleName = QStringLiteral("Take lost, ") + lostToShow->label + QStringLiteral(", ") +
            lostToShow->reason + QStringLiteral(". OK");
    } else if (unsavedToShow) {
        // Compares addresses, not ids: when the sketch has no failed save of its own, mineUnsaved
        // is null while unsavedToShow is not, so the text names another sketch.
        const bool mine = unsavedToShow == mineUnsaved;
        row.kind = StatusRow::Kind::unsaved;
        row.tint = SaveTint::danger;
        row.entry = *unsavedToShow;
        row.enabled = !recording;
        row.text = (mine ? QStringLiteral("TAKE") : QStringLiteral("OTHER SKETCH")) +
            (QStringLiteral(" NOT SAVED — ") + unsavedToShow->reason + QStringLiteral(" · RETRY"));
        row.accessibleName = (mine ? QStringLiteral("Take") : QStringLiteral("Another sketch")) +
            (QStringLiteral(" not saved, ") + unsavedToShow->reason + QStringLiteral(". Retry"));
    }
    return row;
}

PulloutTab pulloutTab(const SaverState& state, const std::optional<PulloutNotice>& notice, bool showWork)
{
    PulloutTab tab;
    // With showWork false the saving, unsaved and lost cases all drop out, and only a notice can
    // appear.
    if (showWork && state.saving) {
        const auto& s = *state.saving;
        tab = {PulloutTab::Kind::saving,
               QStringLiteral("SAVING TAKE"),
               s.label,
               QStringLiteral("Saving take ") + s.label + QStringLiteral(" — open the sketch"),
               SaveTint::accent,
               true,
               s.fraction,
               s.id};
    } else if (showWork && !state.unsaved.empty()) {
        const auto& u = state.unsaved.front();
        tab = {PulloutTab::Kind::unsaved,
               QStringLiteral("NOT SAVED · RETRY"),
               u.label + QStringLiteral(" — ") + u.reason,
               QStringLiteral("Take not saved, ") + u.reason + QStringLiteral(" — retry"),
               SaveTint::danger,
               false,
               0.0,
               u.id};
    } else if (notice && !state.withTape.contains(notice->id)) {
        // A notice for a sketch listed in withTape is held back, so "SAVED" can't show while that
        // sketch still has a save running or failed.
        tab = {PulloutTab::Kind::notice,
               notice->kicker,
               notice->label,
               capitaliseWords(notice->kicker) + QStringLiteral(" ") + notice->label +
                   QStringLiteral(" — open the sketch"),
               SaveTint::accent,
               false,
               0.0,
               notice->id};
    } else if (showWork && !state.lost.empty()) {
        const auto& l = state.lost.front();
        tab = {PulloutTab::Kind::lost,
               QStringLiteral("TAKE LOST"),
               l.label + QStringLiteral(" — ") + l.reason,
               QStringLiteral("Take lost, ") + l.label + QStringLiteral(", ") + l.reason +
                   QStringLiteral(" — open the sketch"),
               SaveTint::danger,
               false,
               0.0,
               l.id};
    }
    return tab;
}

QString capitaliseWords(const QString& text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        // Only white space starts a new word, so the apostrophe in "DIDN'T" leaves the T small.
        // The first character after a space uses up the capital even if it isn't a letter: "(NEW)"
        // becomes "(new)".
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

} // namespace sorv
