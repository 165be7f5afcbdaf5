#pragma once

// The crop's arithmetic: from a rectangle in window points to whole, even video pixels, and the
// frame rate of the cropped video. Pure functions; any thread.

#include "video/video_capture.h"

#include <QRectF>

#include <variant>

namespace sorv {

// The picture to keep, in pixels of the recording: origin and an even size, inside the frame.
struct VideoCropRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const VideoCropRect&) const = default;
};

// Scales `request` (points) onto a recording of naturalWidth × naturalHeight pixels, each axis by
// its own factor; takes the smallest whole-pixel rectangle that holds it (origin down, far edges
// up), keeps the part inside the frame, and makes width and height even. Fails with
// exportFailed for a rectangle or window size that isn't finite, or nothing left to keep.
std::variant<VideoCropRect, CaptureError> videoCropRect(const VideoCropRequest& request, int naturalWidth,
                                                        int naturalHeight);

// The nominal frame rate rounded to the nearest whole number (halves away from zero), at least 24.
int videoCropFrameRate(double nominalFrameRate);

} // namespace sorv
