#pragma once

// The crop of a finished capture: the window's visible area is cut out of the recording and
// re-encoded (H.264, libx264 "veryfast", CRF 20, a key frame every second) at a steady frame
// rate of at least 24; the sound is copied as it is, unless it decodes past full scale, when it is
// encoded again within it (video/sound_within_full_scale.h). Runs on the caller's thread (the
// capture's worker). Built into the media module (platform/media/media_module.h); the app reaches it
// through the entry below.

#include "video/video_capture.h"

namespace sorv {

// Writes "sorv-video-<UUID>.mp4" into `outputFolder`. `progress` (0 to 1) is called at most every
// 0.1 s. Fails with exportFailed ("no video track", the arithmetic's refusals, the encoder's
// text), or with the media library's own text when the recording can't be read. A failed crop
// leaves no output behind.
VideoCropOutcome cropVideo(const QString& rawPath, const VideoCropRequest& request, const QString& outputFolder,
                           const std::function<void(double)>& progress);

// The media module's entry that runs cropVideo.
inline constexpr const char* kCropVideoEntry = "sorv_media_crop_video";
using CropVideoEntry = VideoCropOutcome(const QString& rawPath, const VideoCropRequest& request,
                                        const QString& outputFolder, const std::function<void(double)>& progress);

} // namespace sorv
