#pragma once

// The screen video's steps, for the journeys that record one. Main thread.

#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "video/kept_videos.h"
#include "video/video_capture.h"
#include "video_probe.h"

namespace sorv::test {

// Waits until the video being recorded holds `fragments` whole fragments (a key frame each, a
// second apart) in its capture file on disk; false when none records or it never got there.
inline bool waitForCapturedFragments(JourneyApp& app, int fragments)
{
    const VideoCapture& video = app.root().videoCapture();
    if (!video.owner())
        return false;
    const QString capture = KeptVideos::capturePath(video.keptFolder(), *video.owner());
    return app.waitFor([&] { return wholeFragments(capture) >= fragments; });
}

} // namespace sorv::test
