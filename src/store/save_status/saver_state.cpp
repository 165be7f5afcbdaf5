/*
 * Copies what the views need out of the saver into a plain value: the take being saved, the
 * unsaved and lost ones, and the ids that count as having a tape.
 */
#include "store/save_status/saver_state.h"

namespace sorv {

SaverState saverState(const TakeSaver& saver)
{
    SaverState state;
    if (const auto saving = saver.saving())
        state.saving = SaverState::Saving{saving->id, saving->label, saving->fraction};
    for (auto it = saver.unsaved().begin(); it != saver.unsaved().end(); ++it) {
        state.unsaved.push_back({it.key(), it->label, it->reason});
        state.withTape.insert(it.key());
    }
    for (auto it = saver.lost().begin(); it != saver.lost().end(); ++it)
        state.lost.push_back({it.key(), it->label, it->reason});
    // Lost takes add no id to withTape; flights do, unless dropped.
    for (const auto& [generation, flight] : saver.flights())
        if (!flight.dropped)
            state.withTape.insert(flight.id);
    return state;
}

} // namespace sorv
