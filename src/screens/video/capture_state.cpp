/*
 * Copies the capture's current values into a plain VideoState, which does not follow later
 * changes; call it again for a new reading.
 */
#include "screens/video/capture_state.h"

#include "video/video_capture.h"

namespace sorv {

VideoState videoState(const VideoCapture& capture)
{
    VideoState state;
    state.isProcessing = capture.isProcessing();
    state.savingToFolder = capture.savingToVideosFolder();
    state.progress = capture.progress();
    state.owner = capture.owner();
    // With no notice, the state's own notice stays empty; the kept entry below works the same way.
    if (const auto& n = capture.notice())
        state.notice = VideoState::Notice{n->saved, n->line, n->opensSettings};
    state.noticeCovered = capture.noticeCovered();
    if (const auto& k = capture.kept())
        state.kept = VideoState::Kept{k->owner, k->cropped};
    state.lastError = capture.lastError();
    return state;
}

} // namespace sorv
